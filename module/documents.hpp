// The document brackets a CEmitter writes around every serialized node
// graph: the start with the dumper's version, tag directives and
// explicit_start setting, the end with its explicit_end setting.
#pragma once

#include "emitter_object.hpp"

namespace ymod {

// Both go through guarded_emit; 0, or -1 with an exception set.
int emit_document_start(CEmitterObject* self);
int emit_document_end(CEmitterObject* self);

}  // namespace ymod
