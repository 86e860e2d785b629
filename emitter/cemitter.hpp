// CEmitter: one libyaml emitter writing to a Python stream, fed with event
// objects (emit) or node graphs (open / serialize / close). The record and
// its entry check are module/emitter_object.hpp's and module/emitter_entry.hpp's.
#pragma once

#include "../module/emitter_entry.hpp"
#include "../module/emitter_object.hpp"

namespace ymod {

extern PyTypeObject CEmitterType;
extern CEmitterVTable cemitter_vtable;

// Fills the operation table and the type's slots (before PyType_Ready).
void prepare_cemitter_type();

}  // namespace ymod
