// The stock-class check behind the fast path: whether a loader or dumper
// class still is exactly what the package defined.
//
// The package snapshots each stock class once, at import: its MRO and, for
// every class of it written in Python, a copy of the class dictionary in
// which every dict and list value is copied too (the registries). A class is
// unchanged while its MRO is the same tuple and every live dictionary holds
// the same keys, in the same order, bound to the very same objects, dicts
// and lists compared item by item. Nothing is compared by value and no
// Python code runs, so no object can pass itself off as another; the walk
// costs well under a microsecond for the stock classes.
#include "speedups.hpp"

namespace ymod {
namespace {

// Registries hold tables of lists of tuples: a few levels are all a stock
// class has. Anything nested deeper counts as changed.
constexpr int kMaxNesting = 6;

bool same_value(PyObject* live, PyObject* frozen, int nesting);

bool same_dict(PyObject* live, PyObject* frozen, int nesting) {
    if (!PyDict_CheckExact(frozen) || PyDict_GET_SIZE(live) != PyDict_GET_SIZE(frozen)) return false;
    Py_ssize_t i = 0, j = 0;
    PyObject *live_key, *live_value, *frozen_key, *frozen_value;
    while (PyDict_Next(live, &i, &live_key, &live_value)) {
        if (!PyDict_Next(frozen, &j, &frozen_key, &frozen_value)) return false;
        if (live_key != frozen_key || !same_value(live_value, frozen_value, nesting + 1)) return false;
    }
    return true;
}

bool same_list(PyObject* live, PyObject* frozen, int nesting) {
    if (!PyList_CheckExact(frozen) || PyList_GET_SIZE(live) != PyList_GET_SIZE(frozen)) return false;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(live); ++i) {
        if (!same_value(PyList_GET_ITEM(live, i), PyList_GET_ITEM(frozen, i), nesting + 1)) return false;
    }
    return true;
}

bool same_value(PyObject* live, PyObject* frozen, int nesting) {
    if (nesting > kMaxNesting) return false;
    if (PyDict_CheckExact(live)) return same_dict(live, frozen, nesting);
    if (PyList_CheckExact(live)) return same_list(live, frozen, nesting);
    return live == frozen;
}

PyObject* const* const unchanged_params[] = {&names.cls, &names.mro, &names.dicts};
const Signature unchanged_sig{"_unchanged", unchanged_params, 3, 3};

}  // namespace

PyObject* stock_unchanged(PyObject*, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
    PyObject* a[3];
    if (!bind_args(unchanged_sig, args, nargsf, kwnames, a)) return nullptr;
    if (!PyType_Check(a[0]) || !PyTuple_CheckExact(a[2])) {
        PyErr_SetString(PyExc_TypeError, "_unchanged() takes a class, its MRO and a tuple of (class, dict)");
        return nullptr;
    }
    auto* cls = reinterpret_cast<PyTypeObject*>(a[0]);
    if (cls->tp_mro != a[1]) Py_RETURN_FALSE;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(a[2]); ++i) {
        PyObject* entry = PyTuple_GET_ITEM(a[2], i);
        if (!PyTuple_CheckExact(entry) || PyTuple_GET_SIZE(entry) != 2) Py_RETURN_FALSE;
        PyObject* klass = PyTuple_GET_ITEM(entry, 0);
        if (!PyType_Check(klass) || !PyType_HasFeature(reinterpret_cast<PyTypeObject*>(klass), Py_TPFLAGS_HEAPTYPE))
            Py_RETURN_FALSE;
        PyObject* live = reinterpret_cast<PyTypeObject*>(klass)->tp_dict;
        if (!live || !PyDict_CheckExact(live) || !same_dict(live, PyTuple_GET_ITEM(entry, 1), 0)) Py_RETURN_FALSE;
    }
    Py_RETURN_TRUE;
}

}  // namespace ymod
