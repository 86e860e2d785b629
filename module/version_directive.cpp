/*
 * Turns a dumper's version option into libyaml's version directive, leaving pointer null for a
 * false version.
 */
#include "version_directive.hpp"

namespace ymod {

bool VersionDirective::convert(PyObject* version) {
    bool present;
    if (!truth(version, &present)) return false;
    if (!present) {
        pointer = nullptr;
        return true;
    }
    Ref major = Ref::steal(PyObject_GetItem(version, consts.int_0));
    if (!major || !to_c_int(major.get(), &value.major)) return false;
    Ref minor = Ref::steal(PyObject_GetItem(version, consts.int_1));
    if (!minor || !to_c_int(minor.get(), &value.minor)) return false;
    // Set only after both parts convert, so a failure leaves pointer as it was.
    pointer = &value;
    return true;
}

}  // namespace ymod
