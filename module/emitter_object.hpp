// The layout of yaml._yaml.CEmitter: one libyaml emitter writing to a Python
// stream, with the serializer's state. The type's slots and methods live
// with yaml._yaml (emitter/); every native module that writes through a
// dumper reads and drives this record.
#pragma once

#include <yaml.h>

#include "output.hpp"
#include "state.hpp"

namespace ymod {

struct CEmitterObject;

// Internal operations, in slot order, always called through `vtab`.
// `_emitter_error` gives a new reference or null with an exception set; the
// others return 0 or -1 with an exception set.
struct CEmitterVTable {
    PyObject* (*_emitter_error)(CEmitterObject* self);
    int (*_object_to_event)(CEmitterObject* self, PyObject* event_object, yaml_event_t* event);
    int (*_anchor_node)(CEmitterObject* self, PyObject* node);
    int (*_serialize_node)(CEmitterObject* self, PyObject* node, PyObject* parent, PyObject* index);
};

struct CEmitterObject {
    PyObject_HEAD
    CEmitterVTable* vtab;
    yaml_emitter_t emitter;
    OutputSink output;      // the stream written to, and whether it takes str
    int implicit_start;
    int implicit_end;
    PyObject* document_version;
    PyObject* document_tags;
    PyObject* emitted_nodes;
    PyObject* anchor_names;
    int anchor_counter;
    int serializer_state;   // -1 not opened, 0 opened, 1 closed
    PyObject* encoding_option;
    // Bookkeeping of our own, not part of the emitter's visible state.
    int ready;      // 1 once __init__ has run to its end; 0 while it runs and after it fails
    int busy;       // BusyGuard flag
    int depth;      // DepthGuard counter of the serializer passes
};

// The instance behind a method's `self`.
inline CEmitterObject* as_emitter(PyObject* o) noexcept { return reinterpret_cast<CEmitterObject*>(o); }

// Whether `type` is yaml._yaml.CEmitter itself: the static type of that name
// with this layout (a subclass or a stand-in is not).
bool is_cemitter_type(PyObject* type);

}  // namespace ymod
