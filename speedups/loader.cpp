// The native loader's entry points: load(stream, base) for one document and
// Documents(stream, base), an iterator over the documents of a stream.
//
// Each answers `_speedups.DECLINED` where the Python pipeline must do the
// call instead (see builder.hpp); the caller then starts that pipeline on
// the same input from its beginning.
#include <new>

#include "builder.hpp"
#include "speedups.hpp"

namespace ymod {
namespace {

PyObject* declined() { return Py_NewRef(speedups.declined); }

// From this size on, a single-document load parses on a thread of its own
// while the objects are built: starting the thread costs less than what
// the overlap saves.
constexpr size_t kParseAheadBytes = 64 * 1024;

// Moves `source` past the stream start; false when that fails or declines.
Outcome stream_start(EventSource& source) {
    Outcome o = source.next();
    if (o == Outcome::done && source.event().type != YAML_STREAM_START_EVENT) return Outcome::declined;
    return o;
}

// The Python answer for an outcome that is not `done`.
PyObject* answer(Outcome o) { return o == Outcome::declined ? declined() : nullptr; }

bool base_flag(PyObject* value, bool* base) {
    int truth = PyObject_IsTrue(value);
    if (truth < 0) return false;
    *base = truth != 0;
    return true;
}

PyObject* const* const load_params[] = {&names.stream, &names.base};
const Signature load_sig{"load", load_params, 2, 2};
const Signature documents_sig{"Documents", load_params, 2, 2};

}  // namespace

PyObject* native_load(PyObject*, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
    PyObject* a[2];
    bool base;
    if (!bind_args(load_sig, args, nargsf, kwnames, a) || !base_flag(a[1], &base)) return nullptr;
    EventSource source;
    Outcome o = source.open(a[0]);
    if (o == Outcome::done) source.parse_ahead(kParseAheadBytes);
    if (o == Outcome::done) o = stream_start(source);
    if (o == Outcome::done) o = source.next();
    if (o != Outcome::done) return answer(o);
    Ref data = Ref::none();
    if (source.event().type != YAML_STREAM_END_EVENT) {
        if ((o = build_document(source, base, data)) != Outcome::done) return answer(o);
        if ((o = source.next()) != Outcome::done) return answer(o);
        // A second document: the pipeline's "expected a single document".
        if (source.event().type != YAML_STREAM_END_EVENT) return declined();
    }
    return data.release();
}

namespace {

struct DocumentsObject {
    PyObject_HEAD
    EventSource* source;  // owned; null once the stream is done or the iterator cleared
    bool base;
    bool started;         // the stream start is read
    int busy;             // BusyGuard flag: a read() may not re-enter the iterator
};

DocumentsObject* as_documents(PyObject* o) { return reinterpret_cast<DocumentsObject*>(o); }

void drop_source(DocumentsObject* self) {
    EventSource* source = self->source;
    self->source = nullptr;
    delete source;
}

PyObject* documents_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* a[2];
    bool base;
    if (!bind_args(documents_sig, args, kwargs, a) || !base_flag(a[1], &base)) return nullptr;
    Ref self = Ref::steal(type->tp_alloc(type, 0));
    if (!self) return nullptr;
    DocumentsObject* d = as_documents(self.get());
    d->base = base;
    d->source = new (std::nothrow) EventSource();
    if (!d->source) return PyErr_NoMemory();
    Outcome o = d->source->open(a[0]);
    if (o == Outcome::failed) return nullptr;
    // An input the parser refuses: the first step declines.
    if (o == Outcome::declined) drop_source(d), d->started = true;
    return self.release();
}

// The next document's data; DECLINED (and nothing more after it) where the
// pipeline must take over; StopIteration at the end of the stream.
PyObject* documents_next(PyObject* o) {
    DocumentsObject* self = as_documents(o);
    BusyGuard busy(self->busy, "loader");
    if (!busy.entered()) return nullptr;
    if (!self->source) {
        if (self->started) return self->started = false, declined();
        return nullptr;
    }
    EventSource& source = *self->source;
    Outcome step = Outcome::done;
    if (!self->started) {
        step = stream_start(source);
        self->started = true;
    }
    if (step == Outcome::done) step = source.next();
    Ref data;
    if (step == Outcome::done) {
        if (source.event().type == YAML_STREAM_END_EVENT) {
            drop_source(self);
            return nullptr;
        }
        step = build_document(source, self->base, data);
        if (step == Outcome::done) return data.release();
    }
    drop_source(self);
    self->started = false;
    return answer(step);
}

int documents_traverse(PyObject* o, visitproc visit, void* arg) {
    DocumentsObject* self = as_documents(o);
    if (self->source) {
        Py_VISIT(self->source->input().stream);
        Py_VISIT(self->source->input().read_chunk);
        Py_VISIT(self->source->input().input_name);
    }
    return 0;
}

int documents_clear(PyObject* o) {
    DocumentsObject* self = as_documents(o);
    // Not while a read() of this very iterator runs: the parser is in use.
    if (!self->busy) drop_source(self);
    return 0;
}

void documents_dealloc(PyObject* o) {
    PyTypeObject* type = Py_TYPE(o);
    PyObject_GC_UnTrack(o);
    {
        SavedError saved;
        drop_source(as_documents(o));
    }
    type->tp_free(o);
}

}  // namespace

PyTypeObject DocumentsType = {PyVarObject_HEAD_INIT(nullptr, 0)};

int prepare_documents_type() {
    PyTypeObject& t = DocumentsType;
    if (t.tp_flags & Py_TPFLAGS_READY) return 0;
    t.tp_name = "yaml._speedups.Documents";
    t.tp_doc = "Documents(stream, base): the data of each document of a YAML stream in turn.";
    t.tp_basicsize = sizeof(DocumentsObject);
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    t.tp_new = documents_new;
    t.tp_dealloc = documents_dealloc;
    t.tp_traverse = documents_traverse;
    t.tp_clear = documents_clear;
    t.tp_iter = PyObject_SelfIter;
    t.tp_iternext = documents_next;
    return PyType_Ready(&t);
}

}  // namespace ymod
