// The two passes of the native dump (see dump_plan.hpp).
#include "dump_plan.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <datetime.h>  // after Python.h

#include "../module/documents.hpp"
#include "../module/emitter_entry.hpp"
#include "implicit.hpp"

namespace ymod {
namespace {

// The serializer's anchoring pass stops at DepthGuard::kLimit levels; data
// that deep is left to the pipeline, which raises its RecursionError.
constexpr int kMaxDepth = DepthGuard::kLimit - 1;
// Tuples nested this deep as mapping keys are left to the pipeline too.
constexpr int kMaxKeyDepth = 64;

enum Tag : unsigned char { kStr, kInt, kFloat, kBool, kNull, kTimestamp, kBinary, kSeq, kMap, kSet, kTags };

struct TagInfo {
    PyObject* const* name;
    ScalarKind kind;  // what resolve_plain must answer for a plain implicit scalar of the tag
};

const TagInfo tag_info[kTags] = {
    {&names.tag_str, ScalarKind::str},         {&names.tag_int, ScalarKind::int_},
    {&names.tag_float, ScalarKind::float_},    {&names.tag_bool, ScalarKind::bool_},
    {&names.tag_null, ScalarKind::null},       {&names.tag_timestamp, ScalarKind::timestamp},
    {&names.tag_binary, ScalarKind::binary},   {&names.tag_seq, ScalarKind::str},
    {&names.tag_map, ScalarKind::str},         {&names.tag_set, ScalarKind::str},
};

// The tags' UTF-8 texts (the interned names' own buffers).
const char* tag_text[kTags];

// operator.itemgetter(0) and the keyword names ("key",) of list.sort.
PyObject* sort_key = nullptr;
PyObject* sort_kwnames = nullptr;

PyTypeObject* timezone_type = nullptr;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// base64.encodebytes: lines of 76 characters (57 bytes) each ending in a
// line feed, the last one shorter.
size_t base64_size(size_t n) { return (n + 2) / 3 * 4 + (n + 56) / 57; }

void base64_lines(const unsigned char* in, size_t n, char* out) {
    while (n) {
        size_t chunk = n < 57 ? n : 57;
        n -= chunk;
        for (; chunk >= 3; chunk -= 3, in += 3) {
            *out++ = kBase64[in[0] >> 2];
            *out++ = kBase64[((in[0] & 3) << 4) | (in[1] >> 4)];
            *out++ = kBase64[((in[1] & 15) << 2) | (in[2] >> 6)];
            *out++ = kBase64[in[2] & 63];
        }
        if (chunk == 1) {
            *out++ = kBase64[in[0] >> 2];
            *out++ = kBase64[(in[0] & 3) << 4];
            *out++ = '=';
            *out++ = '=';
            in += 1;
        } else if (chunk == 2) {
            *out++ = kBase64[in[0] >> 2];
            *out++ = kBase64[((in[0] & 3) << 4) | (in[1] >> 4)];
            *out++ = kBase64[(in[1] & 15) << 2];
            *out++ = '=';
            in += 2;
        }
        *out++ = '\n';
    }
}

// A zone the datetime C type answers for itself (no tzinfo method of a
// Python class is ever called).
bool plain_zone(PyObject* dt) {
    auto* d = reinterpret_cast<PyDateTime_DateTime*>(dt);
    return !d->hastzinfo || d->tzinfo == Py_None || Py_TYPE(d->tzinfo) == timezone_type;
}

// After a failed call: 0 (declined, the error cleared) when it raised
// `kind`, an error the pipeline raises itself at the same value; -1 (the
// error kept) for any other, such as running out of memory.
int declined_if(PyObject* kind) {
    if (!PyErr_ExceptionMatches(kind)) return -1;
    PyErr_Clear();
    return 0;
}

// The UTF-8 bytes of a str: 1; 0 when it has none (a lone surrogate: the
// pipeline raises the encoding error itself); -1 failed.
int str_utf8(PyObject* s, const char** text, Py_ssize_t* length) {
    *text = PyUnicode_AsUTF8AndSize(s, length);
    if (*text) return 1;
    return declined_if(PyExc_UnicodeEncodeError);
}

// A copy of `length` bytes and a NUL in memory libyaml frees (its own
// allocator is malloc); null when out of memory.
yaml_char_t* owned_copy(const char* text, size_t length) {
    auto* out = static_cast<yaml_char_t*>(std::malloc(length + 1));
    if (!out) return nullptr;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

}  // namespace

bool DumpPlan::text_before(const Pair& a, const Pair& b) {
    // UTF-8 byte order is code point order: str comparison's order.
    int c = std::memcmp(a.text, b.text, static_cast<size_t>(std::min(a.length, b.length)));
    return c < 0 || (c == 0 && a.length < b.length);
}

int init_dump_plan() {
    PyDateTime_IMPORT;
    if (!PyDateTimeAPI) return -1;
    timezone_type = Py_TYPE(PyDateTime_TimeZone_UTC);
    for (int i = 0; i < kTags; ++i) {
        tag_text[i] = PyUnicode_AsUTF8(*tag_info[i].name);
        if (!tag_text[i]) return -1;
    }
    if (!sort_key) {
        Ref op = Ref::steal(PyImport_Import(names.operator_));
        if (!op) return -1;
        Ref getter = read_attr(op.get(), names.itemgetter);
        if (!getter) return -1;
        PyObject* args[] = {consts.int_0};
        Ref key = Ref::steal(PyObject_Vectorcall(getter.get(), args, 1, nullptr));
        if (!key) return -1;
        Ref kwnames = Ref::steal(PyTuple_Pack(1, names.key));
        if (!kwnames) return -1;
        sort_key = key.release();
        sort_kwnames = kwnames.release();
    }
    return 0;
}

DumpPlan::~DumpPlan() {
    // The texts the second pass did not hand to libyaml.
    for (const Step& step : steps_) std::free(step.value);
    for (PyObject* o : held_) Py_DECREF(o);
}

int DumpPlan::scalar(const char* text, Py_ssize_t length, unsigned char tag, int node, bool literal) {
    if (length > INT_MAX) return 0;
    // Copied while the value is at hand, into the memory the event will
    // own: the second pass reads no Python object.
    yaml_char_t* value = owned_copy(text, static_cast<size_t>(length));
    if (!value) return no_memory();
    return scalar_owned(value, length, tag, node, literal);
}

int DumpPlan::scalar_owned(yaml_char_t* value, Py_ssize_t length, unsigned char tag, int node, bool literal) {
    Step step;
    step.value = value;
    step.length = static_cast<int>(length);
    step.node = node;
    step.op = kScalar;
    step.tag = tag;
    step.style = static_cast<unsigned char>(literal ? YAML_LITERAL_SCALAR_STYLE : settings_.style);
    bool plain, quoted = tag == kStr;
    if (settings_.mode == DumpMode::base) {
        plain = quoted;  // every text resolves to str
    } else {
        plain = resolve_plain(reinterpret_cast<const char*>(value), static_cast<size_t>(length)) ==
                tag_info[tag].kind;
    }
    step.flags = static_cast<unsigned char>((plain ? 1 : 0) | (quoted ? 2 : 0));
    try {
        steps_.push_back(step);
    } catch (...) {
        std::free(value);
        throw;
    }
    return literal || !settings_.style_plain ? 2 : 1;
}

int DumpPlan::key_allowed(PyObject* key, int depth) const {
    PyTypeObject* t = Py_TYPE(key);
    if (t == &PyUnicode_Type) return 1;
    if (t == &PyTuple_Type) {
        if (settings_.mode == DumpMode::full || depth > kMaxKeyDepth) return 0;
        for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(key); ++i) {
            if (!key_allowed(PyTuple_GET_ITEM(key, i), depth + 1)) return 0;
        }
        return 1;
    }
    if (settings_.mode == DumpMode::base) return 0;
    if (key == Py_None || t == &PyBool_Type || t == &PyLong_Type || t == &PyFloat_Type ||
        t == &PyBytes_Type || t == PyDateTimeAPI->DateType) {
        return 1;
    }
    return t == PyDateTimeAPI->DateTimeType && plain_zone(key);
}

// The pairs of a dict (or of dict.fromkeys(set)) in the order the
// representer writes them, pushed onto pairs_ (borrowed: from the mapping,
// or from a sorted list the plan holds). 1, 0 declined, -1 failed.
int DumpPlan::mapping_pairs(PyObject* o, bool is_set) {
    const size_t base = pairs_.size();
    bool all_str = true;
    auto add = [&](PyObject* key, PyObject* value) {
        if (all_str && Py_TYPE(key) != &PyUnicode_Type) all_str = false;
        pairs_.push_back(Pair{nullptr, 0, key, value});
    };
    if (is_set) {
        Ref iterator = Ref::steal(PyObject_GetIter(o));
        if (!iterator) return -1;
        for (;;) {
            Ref key = Ref::steal(PyIter_Next(iterator.get()));
            if (!key) {
                if (PyErr_Occurred()) return -1;
                break;
            }
            add(key.get(), Py_None);
        }
    } else {
        Py_ssize_t position = 0;
        PyObject *key, *value;
        while (PyDict_Next(o, &position, &key, &value)) add(key, value);
    }
    const auto first = pairs_.begin() + static_cast<std::ptrdiff_t>(base);
    const size_t count = pairs_.size() - base;
    if (!settings_.sort_keys || count < 2) return 1;
    if (all_str) {
        for (auto item = first; item != pairs_.end(); ++item) {
            int r = str_utf8(item->key, &item->text, &item->length);
            if (r <= 0) return r;
        }
        std::sort(first, pairs_.end(), text_before);
        return 1;
    }
    for (auto item = first; item != pairs_.end(); ++item) {
        if (!key_allowed(item->key, 0)) return 0;
    }
    // list(mapping.items()).sort(key=itemgetter(0)): the very sort the
    // representer runs, so keys that do not compare leave the same partly
    // sorted order.
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(count)));
    if (!list) return -1;
    for (size_t i = 0; i < count; ++i) {
        PyObject* pair = PyTuple_Pack(2, pairs_[base + i].key, pairs_[base + i].value);
        if (!pair) return -1;
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair);
    }
    PyObject* args[] = {list.get(), sort_key};
    Ref sorted = Ref::steal(
        PyObject_VectorcallMethod(names.sort, args, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, sort_kwnames));
    if (!sorted) {
        // Memory aside, whatever else the comparisons raise (a
        // RecursionError of deeply nested keys), the pipeline raises too.
        if (PyErr_ExceptionMatches(PyExc_MemoryError)) return -1;
        const bool unsortable = PyErr_ExceptionMatches(PyExc_TypeError);
        PyErr_Clear();
        if (!unsortable) return 0;
    }
    if (PyList_GET_SIZE(list.get()) != static_cast<Py_ssize_t>(count)) return 0;
    for (size_t i = 0; i < count; ++i) {
        PyObject* pair = PyList_GET_ITEM(list.get(), static_cast<Py_ssize_t>(i));
        pairs_[base + i].key = PyTuple_GET_ITEM(pair, 0);
        pairs_[base + i].value = PyTuple_GET_ITEM(pair, 1);
    }
    held_.push_back(list.release());
    return 1;
}

int DumpPlan::collection(PyObject* o, Op op, unsigned char tag, bool implicit, int node, int depth) {
    const size_t start = steps_.size();
    steps_.push_back(Step{nullptr, 0, node, op, tag, 0, static_cast<unsigned char>(implicit)});
    bool all_plain = true;
    if (op == kSequence) {
        const bool list = Py_TYPE(o) == &PyList_Type;
        for (Py_ssize_t i = 0;; ++i) {
            const Py_ssize_t size = list ? PyList_GET_SIZE(o) : PyTuple_GET_SIZE(o);
            if (i >= size) break;
            PyObject** items = list ? reinterpret_cast<PyListObject*>(o)->ob_item
                                    : reinterpret_cast<PyTupleObject*>(o)->ob_item;
            // The walk waits on each object's first cache line: ask for the
            // next item's while this one is visited.
            if (i + 1 < size) __builtin_prefetch(items[i + 1]);
            int r = visit(items[i], depth + 1);
            if (r <= 0) return r;
            if (r != 1) all_plain = false;
        }
    } else {
        // The pairs stay on pairs_ while the children push their own above
        // them (read by index: the vector may move as it grows).
        const size_t base = pairs_.size();
        int r = mapping_pairs(o, tag == kSet);
        if (r <= 0) return r;
        const size_t end = pairs_.size();
        for (size_t i = base; i < end; ++i) {
            if (i + 1 < end) {
                __builtin_prefetch(pairs_[i + 1].key);
                __builtin_prefetch(pairs_[i + 1].value);
            }
            r = visit(pairs_[i].key, depth + 1);
            if (r <= 0) return r;
            if (r != 1) all_plain = false;
            r = visit(pairs_[i].value, depth + 1);
            if (r <= 0) return r;
            if (r != 1) all_plain = false;
        }
        pairs_.resize(base);
    }
    const int flow = settings_.flow < 0 ? all_plain : settings_.flow;
    steps_[start].style = static_cast<unsigned char>(flow);
    steps_.push_back(Step{nullptr, 0, -1, op == kSequence ? kSequenceEnd : kMappingEnd, 0, 0, 0});
    return 2;
}

int DumpPlan::visit(PyObject* o, int depth) {
    if (depth > kMaxDepth || stack_nearly_full()) return 0;
    PyTypeObject* t = Py_TYPE(o);
    const DumpMode mode = settings_.mode;
    bool keyed;
    if (mode == DumpMode::base) {
        // BaseRepresenter writes these four and gives every object an
        // anchor when it is reached twice.
        if (t != &PyUnicode_Type && t != &PyList_Type && t != &PyTuple_Type && t != &PyDict_Type)
            return 0;
        keyed = true;
    } else {
        // SafeRepresenter.ignore_aliases: None, str, bytes, bool, int, float
        // and () are written in full at every occurrence.
        keyed = t == &PyList_Type || t == &PyDict_Type || t == &PySet_Type ||
                (t == &PyTuple_Type && PyTuple_GET_SIZE(o) != 0) || t == PyDateTimeAPI->DateType ||
                t == PyDateTimeAPI->DateTimeType;
    }
    int node = -1;
    // An object only its container refers to is reached once: it can never
    // need an anchor, and is not looked up.
    if (keyed && Py_REFCNT(o) > 1) {
        int index = seen_.find_or_insert(o, static_cast<int>(anchors_.size()));
        if (index >= 0) {
            if (anchors_[index] == 0) anchors_[index] = ++anchor_count_;
            steps_.push_back(Step{nullptr, 0, index, kAlias, 0, 0, 0});
            // The alias stands for the node of the object: a scalar (str,
            // date, datetime) is plain as any scalar of its style.
            const bool scalar_node = t == &PyUnicode_Type || t == PyDateTimeAPI->DateType ||
                                     t == PyDateTimeAPI->DateTimeType;
            return scalar_node && settings_.style_plain ? 1 : 2;
        }
        node = static_cast<int>(anchors_.size());
        anchors_.push_back(0);
    }

    if (t == &PyUnicode_Type) {
        const char* text;
        Py_ssize_t length;
        int r = str_utf8(o, &text, &length);
        if (r <= 0) return r;
        return scalar(text, length, kStr, node, false);
    }
    if (t == &PyList_Type) return collection(o, kSequence, kSeq, true, node, depth);
    if (t == &PyDict_Type) return collection(o, kMapping, kMap, true, node, depth);
    if (t == &PyTuple_Type) {
        // Representer writes tuples as python/tuple.
        if (mode == DumpMode::full) return 0;
        return collection(o, kSequence, kSeq, true, node, depth);
    }
    if (mode == DumpMode::base) return 0;
    if (o == Py_None) return scalar("null", 4, kNull, node, false);
    if (t == &PyBool_Type) {
        return o == Py_True ? scalar("true", 4, kBool, node, false)
                            : scalar("false", 5, kBool, node, false);
    }
    if (t == &PyLong_Type) {
        int overflow = 0;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (!overflow) {
            if (v == -1 && PyErr_Occurred()) return -1;
            char out[24];
            auto done = std::to_chars(out, out + sizeof out, v);
            return scalar(out, done.ptr - out, kInt, node, false);
        }
        // str(data): beyond the interpreter's digit limit it raises, and
        // the pipeline raises that itself.
        Ref text_object = Ref::steal(PyObject_Str(o));
        if (!text_object) return declined_if(PyExc_ValueError);
        const char* text;
        Py_ssize_t length;
        int r = str_utf8(text_object.get(), &text, &length);
        if (r <= 0) return r;
        return scalar(text, length, kInt, node, false);
    }
    if (t == &PyFloat_Type) {
        const double v = PyFloat_AS_DOUBLE(o);
        if (std::isnan(v)) return scalar(".nan", 4, kFloat, node, false);
        if (std::isinf(v)) {
            return v > 0 ? scalar(".inf", 4, kFloat, node, false)
                         : scalar("-.inf", 5, kFloat, node, false);
        }
        // repr(data).lower(), with ".0" put before an exponent that has no
        // dot in front of it.
        char* repr = PyOS_double_to_string(v, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
        if (!repr) return -1;
        const size_t n = std::strlen(repr);
        char out[64];
        if (n + 2 > sizeof out) {
            PyMem_Free(repr);
            return 0;
        }
        const char* e = std::strchr(repr, 'e');
        size_t length = n;
        if (e && !std::memchr(repr, '.', n)) {
            const size_t head = static_cast<size_t>(e - repr);
            std::memcpy(out, repr, head);
            std::memcpy(out + head, ".0", 2);
            std::memcpy(out + head + 2, e, n - head);
            length = n + 2;
        } else {
            std::memcpy(out, repr, n);
        }
        PyMem_Free(repr);
        for (size_t i = 0; i < length; ++i) {
            if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
        }
        return scalar(out, static_cast<Py_ssize_t>(length), kFloat, node, false);
    }
    if (t == &PyBytes_Type) {
        const size_t n = static_cast<size_t>(PyBytes_GET_SIZE(o));
        const size_t size = base64_size(n);
        if (size > INT_MAX) return 0;
        auto* out = static_cast<yaml_char_t*>(std::malloc(size + 1));
        if (!out) return no_memory();
        base64_lines(reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(o)), n,
                     reinterpret_cast<char*>(out));
        out[size] = '\0';
        return scalar_owned(out, static_cast<Py_ssize_t>(size), kBinary, node, true);
    }
    if (t == &PySet_Type) return collection(o, kMapping, kSet, false, node, depth);
    const bool date = t == PyDateTimeAPI->DateType;
    if (date || t == PyDateTimeAPI->DateTimeType) {
        Ref text_object;
        if (date) {
            text_object = Ref::steal(PyObject_CallMethodNoArgs(o, names.isoformat));
        } else {
            if (!plain_zone(o)) return 0;
            Ref offset = Ref::steal(PyObject_CallMethodNoArgs(o, names.utcoffset));
            if (!offset) return -1;
            if (offset.get() != Py_None &&
                (PyDateTime_DELTA_GET_SECONDS(offset.get()) % 60 ||
                 PyDateTime_DELTA_GET_MICROSECONDS(offset.get()))) {
                return 0;  // the pipeline raises: the zone has seconds
            }
            text_object = Ref::steal(PyObject_CallMethodOneArg(o, names.isoformat, names.space));
        }
        if (!text_object) return -1;
        const char* text;
        Py_ssize_t length;
        if (!PyUnicode_CheckExact(text_object.get())) return 0;
        int r = str_utf8(text_object.get(), &text, &length);
        if (r <= 0) return r;
        return scalar(text, length, kTimestamp, node, false);
    }
    return 0;
}

namespace {

// Holds the cyclic collector off for its lifetime, and leaves it as it
// was (also when the plan's own allocation fails and unwinds).
class CollectorPause {
public:
    CollectorPause() noexcept : collecting_(PyGC_Disable()) {}
    ~CollectorPause() {
        if (collecting_) PyGC_Enable();
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    int collecting_;
};

}  // namespace

Built DumpPlan::build(PyObject* data) {
    // Nothing below runs Python code but a finaliser the collector could
    // start at any allocation.
    CollectorPause pause;
    int r = visit(data, 1);
    if (r < 0) return Built::failed;
    return r == 0 ? Built::declined : Built::ok;
}

namespace {

// The event initialisers of libyaml check every text for UTF-8 and copy
// it; these texts are UTF-8 already (Python's own encoding, or ASCII), so
// the events are filled here with the copies alone. A zeroed event holds
// nothing to release; after a failed copy it is released as libyaml
// releases its own.
int node_event(yaml_event_t* event, yaml_event_type_t type, const char* anchor, size_t anchor_length,
               const char* tag, size_t tag_length) {
    std::memset(event, 0, sizeof *event);
    event->type = type;
    yaml_char_t* anchor_copy = anchor ? owned_copy(anchor, anchor_length) : nullptr;
    yaml_char_t* tag_copy = tag ? owned_copy(tag, tag_length) : nullptr;
    if ((anchor && !anchor_copy) || (tag && !tag_copy)) {
        std::free(anchor_copy);
        std::free(tag_copy);
        return no_memory();
    }
    switch (type) {
    case YAML_SCALAR_EVENT:
        event->data.scalar.anchor = anchor_copy;
        event->data.scalar.tag = tag_copy;
        break;
    case YAML_SEQUENCE_START_EVENT:
        event->data.sequence_start.anchor = anchor_copy;
        event->data.sequence_start.tag = tag_copy;
        break;
    case YAML_MAPPING_START_EVENT:
        event->data.mapping_start.anchor = anchor_copy;
        event->data.mapping_start.tag = tag_copy;
        break;
    default:
        event->data.alias.anchor = anchor_copy;
        break;
    }
    return 0;
}

}  // namespace

int DumpPlan::write(CEmitterObject* self) {
    if (emit_document_start(self) < 0) return -1;
    size_t tag_length[kTags];
    for (int i = 0; i < kTags; ++i) tag_length[i] = std::strlen(tag_text[i]);
    const bool canonical = self->emitter.canonical != 0;
    char anchor_buffer[16];
    size_t anchor_length = 0;
    auto anchor = [&](int node) -> const char* {
        if (node < 0 || anchors_[static_cast<size_t>(node)] == 0) return nullptr;
        // "id%03d", as the serializer names them.
        int number = anchors_[static_cast<size_t>(node)];
        char digits[12];
        auto done = std::to_chars(digits, digits + sizeof digits, number);
        size_t n = static_cast<size_t>(done.ptr - digits);
        char* p = anchor_buffer;
        *p++ = 'i';
        *p++ = 'd';
        for (size_t pad = n; pad < 3; ++pad) *p++ = '0';
        std::memcpy(p, digits, n);
        p += n;
        anchor_length = static_cast<size_t>(p - anchor_buffer);
        return anchor_buffer;
    };
    for (Step& step : steps_) {
        yaml_event_t event;
        // libyaml reads a node's tag only to write it: in canonical output,
        // or when no implicit flag is set (emitter.c analyses the tag under
        // exactly these conditions, and every later step looks at the
        // analysis alone). Any other event leaves it out, one copy less.
        const bool implicit = step.op == kScalar ? (step.flags & 3) != 0 : (step.flags & 1) != 0;
        const bool written = canonical || !implicit;
        const char* tag = written ? tag_text[step.tag] : nullptr;
        const size_t tag_size = written ? tag_length[step.tag] : 0;
        switch (step.op) {
        case kScalar: {
            const char* name = anchor(step.node);
            if (node_event(&event, YAML_SCALAR_EVENT, name, anchor_length, tag, tag_size) < 0) return -1;
            // The event owns the text from here on, whatever libyaml does.
            event.data.scalar.value = step.value;
            step.value = nullptr;
            event.data.scalar.length = static_cast<size_t>(step.length);
            event.data.scalar.plain_implicit = step.flags & 1;
            event.data.scalar.quoted_implicit = (step.flags >> 1) & 1;
            event.data.scalar.style = static_cast<yaml_scalar_style_t>(step.style);
            break;
        }
        case kSequence: {
            const char* name = anchor(step.node);
            if (node_event(&event, YAML_SEQUENCE_START_EVENT, name, anchor_length, tag, tag_size) < 0)
                return -1;
            event.data.sequence_start.implicit = step.flags & 1;
            event.data.sequence_start.style = step.style ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE;
            break;
        }
        case kMapping: {
            const char* name = anchor(step.node);
            if (node_event(&event, YAML_MAPPING_START_EVENT, name, anchor_length, tag, tag_size) < 0)
                return -1;
            event.data.mapping_start.implicit = step.flags & 1;
            event.data.mapping_start.style = step.style ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE;
            break;
        }
        case kSequenceEnd:
            yaml_sequence_end_event_initialize(&event);
            break;
        case kMappingEnd:
            yaml_mapping_end_event_initialize(&event);
            break;
        case kAlias: {
            const char* name = anchor(step.node);
            if (node_event(&event, YAML_ALIAS_EVENT, name, anchor_length, nullptr, 0) < 0) return -1;
            break;
        }
        }
        if (guarded_emit(self, &event) < 0) return -1;
    }
    return emit_document_end(self);
}

}  // namespace ymod
