/*
 * Reads a Source's value: the object itself, or its named attribute.
 */
#include "source.hpp"

namespace ymod {

Ref Source::get() const {
    if (!name) return Ref::borrow(object);
    return read_attr(object, name);
}

}  // namespace ymod
