// The entry check of every operation that drives a CEmitter's libyaml
// emitter, and the one way events reach it.
#pragma once

#include "emitter_object.hpp"

namespace ymod {

// Entry check of every emitting method: the libyaml emitter must be
// initialised and not running already (a callback re-entering it is refused).
class EmitterEntry {
public:
    explicit EmitterEntry(CEmitterObject* self) noexcept;
    explicit operator bool() const noexcept { return ok_; }

private:
    BusyGuard busy_;
    bool ok_;
};

// Hands `event` to libyaml (which takes it over, on success and failure
// alike); then a pending Python exception from the write callback wins, else
// a libyaml failure is translated by `_emitter_error`. 0 or -1.
int guarded_emit(CEmitterObject* self, yaml_event_t* event);

}  // namespace ymod
