/*
 * Refuses emitting on a busy or uninitialised CEmitter, and passes each event to emit_checked with
 * the vtable's _emitter_error as the translator of failures.
 */
#include "emitter_entry.hpp"

#include "errors.hpp"

namespace ymod {

EmitterEntry::EmitterEntry(CEmitterObject* self) noexcept : busy_(self->busy, "emitter"), ok_(false) {
    if (!busy_.entered()) return;
    if (!self->ready) {
        PyErr_SetString(PyExc_RuntimeError,
                        "the emitter is not initialised: CEmitter.__init__ was not called or failed");
        return;
    }
    ok_ = true;
}

int guarded_emit(CEmitterObject* self, yaml_event_t* event) {
    // Ref::steal adopts the new reference _emitter_error returns, or an empty Ref when it fails.
    return emit_checked(self->emitter, event,
                        [self] { return Ref::steal(self->vtab->_emitter_error(self)); });
}

}  // namespace ymod
