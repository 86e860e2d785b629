// A value read afresh at every use.
#pragma once

#include "state.hpp"

namespace ymod {

// An attribute of an object, or (with no name) the object itself.
struct Source {
    PyObject* object;
    PyObject* name;  // null: `object` is the value
    Ref get() const;
};

}  // namespace ymod
