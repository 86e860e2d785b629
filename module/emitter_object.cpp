/*
 * Recognises the genuine CEmitter type by three tests: a static type, the expected instance size
 * and the exact qualified name.
 */
#include "emitter_object.hpp"

#include <cstring>

namespace ymod {

bool is_cemitter_type(PyObject* type) {
    if (!PyType_Check(type)) return false;
    PyTypeObject* t = reinterpret_cast<PyTypeObject*>(type);
    return !(t->tp_flags & Py_TPFLAGS_HEAPTYPE) && t->tp_basicsize == sizeof(CEmitterObject) &&
           std::strcmp(t->tp_name, "yaml._yaml.CEmitter") == 0;
}

}  // namespace ymod
