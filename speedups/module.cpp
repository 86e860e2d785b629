// Entry point and execution of yaml._speedups, the plain-data loader and
// dumper. It shares yaml._yaml's Mark type and looks host classes up in
// yaml._yaml's namespace, so both modules build the same marks and raise
// the same error classes.
#include "../module/mark.hpp"
#include "probes.hpp"
#include "scalars.hpp"
#include "speedups.hpp"

namespace ymod {

// Process-wide module state (m_size is 0). It holds the DECLINED sentinel once execution has made
// it.
SpeedupsState speedups;

namespace {

// Every function is wrapped by fastcall and registered with kFastcallFlags; the entries whose doc
// is null are the underscore-named ones.
PyMethodDef speedups_methods[] = {
    {"load", fastcall(native_load), kFastcallFlags,
     "load(stream, base): the data of the stream's only document, or DECLINED."},
    {"represent", fastcall(native_represent), kFastcallFlags,
     "represent(dumper, data, mode): writes one document of plain data through a stock dumper's "
     "emitter and returns True, or writes nothing and returns DECLINED."},
    {"_unchanged", fastcall(stock_unchanged), kFastcallFlags, nullptr},
    {"_resolve_scalar", fastcall(resolve_scalar_probe), kFastcallFlags, nullptr},
    {"_construct_scalar", fastcall(construct_scalar_probe), kFastcallFlags, nullptr},
    {"_mark", fastcall(mark_probe), kFastcallFlags, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

int execute_speedups(PyObject* module) {
    if (init_names() < 0) return -1;
    if (!load_builtins()) return -1;
    if (version_check("yaml._speedups", PY_MAJOR_VERSION, PY_MINOR_VERSION) < 0) return -1;

    Ref ext = Ref::steal(PyImport_Import(names.yaml_dot_yaml));
    if (!ext) return -1;
    PyObject* dict = PyModule_GetDict(ext.get());
    if (!dict) return -1;
    assign_field(state.dict, dict);
    // A missing Mark is told apart from a failed lookup: only a failed lookup leaves an exception
    // set, and that exception is passed on.
    PyObject* mark = PyDict_GetItemWithError(dict, names.Mark);
    if (!mark && PyErr_Occurred()) return -1;
    // A Mark that is not the shared type is refused with ImportError, so the two modules never
    // build different kinds of marks.
    if (!mark || !is_mark_type(mark)) {
        PyErr_SetString(PyExc_ImportError, "yaml._yaml.Mark is not the module's own Mark type");
        return -1;
    }
    // The type is taken only when unset, so a repeated execution keeps the first type and holds a
    // single reference to it.
    if (!state.mark_type) state.mark_type = reinterpret_cast<PyTypeObject*>(Py_NewRef(mark));
    if (init_timestamps() < 0) return -1;
    // A bare object() made once per process: no document's data can be this object, so callers
    // compare by identity to learn when the Python pipeline must take over.
    if (!speedups.declined) {
        speedups.declined = PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&PyBaseObject_Type));
        if (!speedups.declined) return -1;
    }
    if (PyObject_SetAttr(module, names.DECLINED, speedups.declined) < 0) return -1;
    if (init_dump() < 0) return -1;
    if (prepare_documents_type() < 0) return -1;
    return PyModule_AddObjectRef(module, "Documents", reinterpret_cast<PyObject*>(&DocumentsType));
}

int exec_speedups_module(PyObject* module) { return execute_once(module, "_speedups", execute_speedups); }

PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(module_create)},
    {Py_mod_exec, reinterpret_cast<void*>(exec_speedups_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_speedups",    // m_name
    nullptr,        // m_doc
    0,              // m_size: all state is process-wide
    speedups_methods,  // m_methods
    module_slots,   // m_slots
    nullptr,        // m_traverse
    nullptr,        // m_clear
    nullptr,        // m_free
};

}  // namespace
}  // namespace ymod

// Multi-phase initialisation: PyModuleDef_Init returns the definition, and Python then runs the
// create and exec slots.
PyMODINIT_FUNC PyInit__speedups(void) { return PyModuleDef_Init(&ymod::module_def); }
