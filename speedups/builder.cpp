#include "builder.hpp"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "implicit.hpp"
#include "scalars.hpp"

namespace ymod {
namespace {

// What a built node was, for the rules that depend on the node rather than
// on the object (merge keys and their sources).
enum class NodeKind : unsigned char {
    value,         // anything the rules below do not single out
    merge_key,     // a plain `<<`: a merge key wherever it is a mapping key
    mapping,       // a mapping built as a dict, complete
    sequence,      // a sequence built as a list, complete
    unfinished,    // an alias to a collection still being built
};

// A tag as the stock constructors see it.
enum class TagClass : unsigned char { open, str, scalar, seq, map, set, omap, pairs, other };

constexpr char kStandardPrefix[] = "tag:yaml.org,2002:";
constexpr size_t kStandardPrefixLength = sizeof kStandardPrefix - 1;

TagClass classify(const yaml_char_t* raw, ScalarKind* kind) {
    if (!raw) return TagClass::open;
    const char* tag = reinterpret_cast<const char*>(raw);
    if (tag[0] == '!' && tag[1] == '\0') return TagClass::open;
    if (std::strncmp(tag, kStandardPrefix, kStandardPrefixLength) != 0) return TagClass::other;
    const char* suffix = tag + kStandardPrefixLength;
    struct Row {
        const char* suffix;
        TagClass tag_class;
        ScalarKind kind;
    };
    static const Row rows[] = {
        {"str", TagClass::str, ScalarKind::str},
        {"int", TagClass::scalar, ScalarKind::int_},
        {"float", TagClass::scalar, ScalarKind::float_},
        {"bool", TagClass::scalar, ScalarKind::bool_},
        {"null", TagClass::scalar, ScalarKind::null},
        {"timestamp", TagClass::scalar, ScalarKind::timestamp},
        {"binary", TagClass::scalar, ScalarKind::binary},
        {"seq", TagClass::seq, ScalarKind::str},
        {"map", TagClass::map, ScalarKind::str},
        {"set", TagClass::set, ScalarKind::str},
        {"omap", TagClass::omap, ScalarKind::str},
        {"pairs", TagClass::pairs, ScalarKind::str},
    };
    for (const Row& row : rows) {
        if (std::strcmp(suffix, row.suffix) == 0) {
            *kind = row.kind;
            return row.tag_class;
        }
    }
    return TagClass::other;  // merge and value too: the pipeline's own rules
}

struct Anchor {
    PyObject* object;  // owned
    NodeKind kind;
    bool open;         // a collection whose end is not reached yet
};

class Builder {
public:
    Builder(EventSource& source, bool base) noexcept : source_(source), base_(base) {}
    ~Builder() {
        for (auto& entry : anchors_) Py_DECREF(entry.second.object);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // The current event begins a node (or is an alias). On `done` the
    // node's last event is current. `items`, when given, receives the kind
    // of each item of a sequence node.
    Outcome node(Ref& out, NodeKind& kind, std::vector<NodeKind>* items = nullptr);

private:
    Outcome scalar(Ref& out, NodeKind& kind);
    Outcome sequence(Ref& out, std::vector<NodeKind>* items);
    Outcome pairs(Ref& out);
    Outcome mapping(Ref& out);
    Outcome set(Ref& out);
    Outcome alias(Ref& out, NodeKind& kind);

    // Records the node's anchor (if any) for `object`; a repeated anchor
    // declines (the composer's error). `slot`, when given, receives the
    // record (null without an anchor), which stays where it is while the
    // table grows: finish() closes it once the collection is complete.
    Outcome remember(const yaml_char_t* anchor, PyObject* object, NodeKind kind, bool open,
                     Anchor** slot = nullptr);
    static void finish(Anchor* slot, NodeKind kind);

    // Key and value of the current mapping entry; the key's event is
    // current. `merge` tells whether the key is a merge key.
    Outcome key(Ref& out, bool& merge);

    Outcome step() { return source_.next(); }
    const yaml_event_t& event() const noexcept { return source_.event(); }

    EventSource& source_;
    bool base_;
    int depth_ = 0;
    std::unordered_map<std::string, Anchor> anchors_;
};

inline Outcome fail_if_not(bool ok) { return ok ? Outcome::done : Outcome::failed; }

// After a C API call on our own objects: a TypeError (an unhashable key)
// is the pipeline's to report, anything else propagates.
Outcome refused_key() {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
        PyErr_Clear();
        return Outcome::declined;
    }
    return Outcome::failed;
}

Outcome Builder::remember(const yaml_char_t* anchor, PyObject* object, NodeKind kind, bool open,
                          Anchor** slot) {
    if (slot) *slot = nullptr;
    if (!anchor) return Outcome::done;
    try {
        auto inserted = anchors_.try_emplace(reinterpret_cast<const char*>(anchor), Anchor{object, kind, open});
        if (!inserted.second) return Outcome::declined;
        if (slot) *slot = &inserted.first->second;
    } catch (const std::bad_alloc&) {
        no_memory();
        return Outcome::failed;
    }
    Py_INCREF(object);
    return Outcome::done;
}

void Builder::finish(Anchor* slot, NodeKind kind) {
    if (!slot) return;
    slot->kind = kind;
    slot->open = false;
}

Outcome Builder::alias(Ref& out, NodeKind& kind) {
    auto found = anchors_.find(reinterpret_cast<const char*>(event().data.alias.anchor));
    if (found == anchors_.end()) return Outcome::declined;  // undefined alias
    out = Ref::borrow(found->second.object);
    kind = found->second.open ? NodeKind::unfinished : found->second.kind;
    return Outcome::done;
}

Outcome Builder::node(Ref& out, NodeKind& kind, std::vector<NodeKind>* items) {
    DepthGuard depth(depth_);
    if (!depth.entered()) {
        // The composer stops at the same bound with its own RecursionError.
        PyErr_Clear();
        return Outcome::declined;
    }
    const yaml_event_t& e = event();
    ScalarKind scalar_kind = ScalarKind::str;
    switch (e.type) {
    case YAML_ALIAS_EVENT: return alias(out, kind);
    case YAML_SCALAR_EVENT: return scalar(out, kind);
    case YAML_SEQUENCE_START_EVENT: {
        const auto& s = e.data.sequence_start;
        TagClass tag = base_ ? TagClass::open : classify(s.tag, &scalar_kind);
        kind = NodeKind::value;
        if (tag == TagClass::omap || tag == TagClass::pairs) return pairs(out);
        if (tag != TagClass::open && tag != TagClass::seq) return Outcome::declined;
        Outcome o = sequence(out, items);
        if (o == Outcome::done) kind = NodeKind::sequence;
        return o;
    }
    case YAML_MAPPING_START_EVENT: {
        const auto& m = e.data.mapping_start;
        TagClass tag = base_ ? TagClass::open : classify(m.tag, &scalar_kind);
        kind = NodeKind::value;
        if (tag == TagClass::set) return set(out);
        if (tag != TagClass::open && tag != TagClass::map) return Outcome::declined;
        Outcome o = mapping(out);
        if (o == Outcome::done) kind = NodeKind::mapping;
        return o;
    }
    default: return Outcome::declined;  // no node begins here
    }
}

Outcome Builder::scalar(Ref& out, NodeKind& kind) {
    const auto& s = event().data.scalar;
    const char* text = reinterpret_cast<const char*>(s.value);
    kind = NodeKind::value;
    ScalarKind scalar_kind = ScalarKind::str;
    Converted converted = Converted::declined;
    if (base_) {
        converted = construct_matched(ScalarKind::str, text, s.length, out);
    } else {
        switch (classify(s.tag, &scalar_kind)) {
        case TagClass::open:
            // Resolved where libyaml calls the scalar plain-implicit: plain
            // and untagged, or tagged "!" (in any style); else a str.
            if (s.plain_implicit) scalar_kind = resolve_plain(text, s.length);
            if (scalar_kind == ScalarKind::merge || scalar_kind == ScalarKind::value) {
                // Outside a mapping key both markers are just their text.
                if (scalar_kind == ScalarKind::merge) kind = NodeKind::merge_key;
                scalar_kind = ScalarKind::str;
            }
            converted = construct_matched(scalar_kind, text, s.length, out);
            break;
        case TagClass::str:
            converted = construct_matched(ScalarKind::str, text, s.length, out);
            break;
        case TagClass::scalar:
            converted = construct_scalar(scalar_kind, text, s.length, out);
            break;
        default: return Outcome::declined;
        }
    }
    if (converted == Converted::failed) return Outcome::failed;
    if (converted == Converted::declined) return Outcome::declined;
    return remember(s.anchor, out.get(), kind, false);
}

Outcome Builder::sequence(Ref& out, std::vector<NodeKind>* items) {
    const yaml_char_t* anchor = event().data.sequence_start.anchor;  // valid until the next step
    Anchor* slot;
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return Outcome::failed;
    // An alias to a sequence is no merge source: what its items were is not
    // kept.
    Outcome o = remember(anchor, list.get(), NodeKind::value, true, &slot);
    if (o != Outcome::done) return o;
    for (;;) {
        if ((o = step()) != Outcome::done) return o;
        if (event().type == YAML_SEQUENCE_END_EVENT) break;
        Ref item;
        NodeKind item_kind;
        if ((o = node(item, item_kind)) != Outcome::done) return o;
        if (PyList_Append(list.get(), item.get()) < 0) return Outcome::failed;
        if (items) {
            try {
                items->push_back(item_kind);
            } catch (const std::bad_alloc&) {
                no_memory();
                return Outcome::failed;
            }
        }
    }
    finish(slot, NodeKind::value);
    out = std::move(list);
    return Outcome::done;
}

// !!omap and !!pairs: a sequence of one-pair mappings as a list of
// (key, value) tuples, keys kept as they are (equal or unhashable ones too).
Outcome Builder::pairs(Ref& out) {
    const yaml_char_t* anchor = event().data.sequence_start.anchor;  // valid until the next step
    Anchor* slot;
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return Outcome::failed;
    Outcome o = remember(anchor, list.get(), NodeKind::value, true, &slot);
    if (o != Outcome::done) return o;
    for (;;) {
        if ((o = step()) != Outcome::done) return o;
        if (event().type == YAML_SEQUENCE_END_EVENT) break;
        // Each item must be an untagged, unanchored mapping of one pair: the
        // pipeline reads tagged or anchored ones by rules of its own.
        if (event().type != YAML_MAPPING_START_EVENT) return Outcome::declined;
        const auto& m = event().data.mapping_start;
        if (m.tag || m.anchor) return Outcome::declined;
        if ((o = step()) != Outcome::done) return o;
        if (event().type == YAML_MAPPING_END_EVENT) return Outcome::declined;
        Ref key, value;
        NodeKind ignored;
        if ((o = node(key, ignored)) != Outcome::done) return o;
        if ((o = step()) != Outcome::done) return o;
        if ((o = node(value, ignored)) != Outcome::done) return o;
        if ((o = step()) != Outcome::done) return o;
        if (event().type != YAML_MAPPING_END_EVENT) return Outcome::declined;
        Ref pair = Ref::steal(PyTuple_Pack(2, key.get(), value.get()));
        if (!pair || PyList_Append(list.get(), pair.get()) < 0) return Outcome::failed;
    }
    finish(slot, NodeKind::value);
    out = std::move(list);
    return Outcome::done;
}

Outcome Builder::key(Ref& out, bool& merge) {
    NodeKind kind;
    Outcome o = node(out, kind);
    if (o != Outcome::done) return o;
    merge = !base_ && kind == NodeKind::merge_key;
    return Outcome::done;
}

// A mapping as a dict. Merge keys (`<<: *a`, `<<: {...}`, `<<: [*a, *b]`)
// put the pairs of their sources first and the mapping's own pairs over
// them, as the pipeline does: it lists the merged pairs in the order of the
// merge keys (so a later merge key wins over an earlier one), the sources of
// a list last to first (so an earlier one wins), then the own pairs.
Outcome Builder::mapping(Ref& out) {
    const yaml_char_t* anchor = event().data.mapping_start.anchor;  // valid until the next step
    Anchor* slot;
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return Outcome::failed;
    Outcome o = remember(anchor, dict.get(), NodeKind::mapping, true, &slot);
    if (o != Outcome::done) return o;
    // Merge sources in the pipeline's order. Those met before any own pair
    // (the usual `<<: *defaults` first) are merged into the dict at once;
    // the own pairs that follow them are then kept too, in case a later
    // merge key makes the dict be rebuilt.
    std::vector<PyObject*> sources;  // borrowed: each is alive in `held`
    size_t applied = 0;              // leading sources already merged
    bool own_seen = false;
    Ref held;                        // keeps the sources (and the own pairs) alive
    Ref own_pairs;                   // (key, value) after early merges
    for (;;) {
        if ((o = step()) != Outcome::done) return o;
        if (event().type == YAML_MAPPING_END_EVENT) break;
        Ref key;
        bool merge;
        if ((o = this->key(key, merge)) != Outcome::done) return o;
        if ((o = step()) != Outcome::done) return o;
        Ref value;
        NodeKind value_kind;
        std::vector<NodeKind> item_kinds;
        if ((o = node(value, value_kind, merge ? &item_kinds : nullptr)) != Outcome::done) return o;
        if (!merge) {
            if (PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) return refused_key();
            own_seen = true;
            if (applied) {
                if (!own_pairs && !(own_pairs = Ref::steal(PyList_New(0)))) return Outcome::failed;
                Ref pair = Ref::steal(PyTuple_Pack(2, key.get(), value.get()));
                if (!pair || PyList_Append(own_pairs.get(), pair.get()) < 0) return Outcome::failed;
            }
            continue;
        }
        if (!held && !(held = Ref::steal(PyList_New(0)))) return Outcome::failed;
        if (PyList_Append(held.get(), value.get()) < 0) return Outcome::failed;
        size_t first_new = sources.size();
        try {
            if (value_kind == NodeKind::mapping) {
                sources.push_back(value.get());
            } else if (value_kind == NodeKind::sequence) {
                // A list of complete mappings, the last one merged first.
                for (NodeKind k : item_kinds) {
                    if (k != NodeKind::mapping) return Outcome::declined;
                }
                for (Py_ssize_t i = PyList_GET_SIZE(value.get()); i-- > 0;) {
                    sources.push_back(PyList_GET_ITEM(value.get(), i));
                }
            } else {
                return Outcome::declined;  // the pipeline refuses it, or reads it its own way
            }
        } catch (const std::bad_alloc&) {
            no_memory();
            return Outcome::failed;
        }
        for (size_t i = first_new; i < sources.size(); ++i) {
            if (!PyDict_CheckExact(sources[i])) return Outcome::declined;
        }
        if (!own_seen) {
            for (size_t i = first_new; i < sources.size(); ++i) {
                if (PyDict_Update(dict.get(), sources[i]) < 0) return Outcome::failed;
            }
            applied = sources.size();
        }
    }
    if (sources.size() > applied) {
        // Rebuilt: every merged pair first, each later source over the
        // earlier ones, then the mapping's own pairs over all of them.
        Ref own;
        if (!applied && !(own = Ref::steal(PyDict_Copy(dict.get())))) return Outcome::failed;
        PyDict_Clear(dict.get());
        for (PyObject* source : sources) {
            if (PyDict_Update(dict.get(), source) < 0) return Outcome::failed;
        }
        if (own) {
            if (PyDict_Update(dict.get(), own.get()) < 0) return Outcome::failed;
        } else if (own_pairs) {
            for (Py_ssize_t i = 0; i < PyList_GET_SIZE(own_pairs.get()); ++i) {
                PyObject* pair = PyList_GET_ITEM(own_pairs.get(), i);
                if (PyDict_SetItem(dict.get(), PyTuple_GET_ITEM(pair, 0), PyTuple_GET_ITEM(pair, 1)) < 0)
                    return Outcome::failed;
            }
        }
    }
    finish(slot, NodeKind::mapping);
    out = std::move(dict);
    return Outcome::done;
}

// !!set: the keys of a mapping (its values are built too: they may hold
// anchors used later).
Outcome Builder::set(Ref& out) {
    const yaml_char_t* anchor = event().data.mapping_start.anchor;  // valid until the next step
    Anchor* slot;
    Ref result = Ref::steal(PySet_New(nullptr));
    if (!result) return Outcome::failed;
    Outcome o = remember(anchor, result.get(), NodeKind::value, true, &slot);
    if (o != Outcome::done) return o;
    for (;;) {
        if ((o = step()) != Outcome::done) return o;
        if (event().type == YAML_MAPPING_END_EVENT) break;
        Ref key, value;
        bool merge;
        if ((o = this->key(key, merge)) != Outcome::done) return o;
        if (merge) return Outcome::declined;
        if ((o = step()) != Outcome::done) return o;
        NodeKind ignored;
        if ((o = node(value, ignored)) != Outcome::done) return o;
        if (PySet_Add(result.get(), key.get()) < 0) return refused_key();
    }
    finish(slot, NodeKind::value);
    out = std::move(result);
    return Outcome::done;
}

}  // namespace

Outcome build_document(EventSource& source, bool base, Ref& out) {
    Outcome o = source.next();
    if (o != Outcome::done) return o;
    Builder builder(source, base);
    NodeKind kind;
    if ((o = builder.node(out, kind)) != Outcome::done) return o;
    return source.next();  // the document end
}

}  // namespace ymod
