// yaml._speedups.represent: one document of plain data written natively
// through a stock dumper's own emitter.
#pragma once

#include "../module/state.hpp"

namespace ymod {

// represent(dumper, data, mode) -> True, or the module's DECLINED sentinel
// with nothing written.
extern PyMethodDef dump_methods[];

// At module execution, after state.dict holds yaml._yaml's namespace: finds
// and checks the CEmitter type, makes the sentinel (the module attribute
// DECLINED) and prepares the plan's unit. 0, or -1 with an exception set.
int init_dump(PyObject* module);

}  // namespace ymod
