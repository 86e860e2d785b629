#include "speedups.hpp"

#include <new>

#include "../module/emitter_entry.hpp"
#include "dump_plan.hpp"

namespace ymod {
namespace {

PyObject* decline() { return Py_NewRef(speedups.declined); }

bool empty_dict(PyObject* o) { return PyDict_CheckExact(o) && PyDict_GET_SIZE(o) == 0; }

// The truth of an option whose test runs no Python code; false when it
// could.
bool plain_truth(PyObject* o, bool* out) {
    if (o == Py_None || Py_TYPE(o) == &PyBool_Type || Py_TYPE(o) == &PyLong_Type) {
        *out = PyObject_IsTrue(o) == 1;
        return true;
    }
    return false;
}

// The representer settings of `dumper` as the pipeline would use them; 1,
// 0 when one of them is anything the plan does not reproduce, -1 failed.
int read_settings(PyObject* dumper, DumpSettings& s) {
    Ref style = read_attr(dumper, names.default_style);
    if (!style) return -1;
    if (style.get() == Py_None) {
        s.style = YAML_PLAIN_SCALAR_STYLE;
        s.style_plain = true;
    } else if (PyUnicode_CheckExact(style.get())) {
        static const struct { PyObject* const* text; yaml_scalar_style_t style; } table[] = {
            {&names.style_single, YAML_SINGLE_QUOTED_SCALAR_STYLE},
            {&names.style_double, YAML_DOUBLE_QUOTED_SCALAR_STYLE},
            {&names.style_literal, YAML_LITERAL_SCALAR_STYLE},
            {&names.style_folded, YAML_FOLDED_SCALAR_STYLE},
        };
        s.style = YAML_PLAIN_SCALAR_STYLE;
        for (const auto& row : table) {
            if (PyUnicode_Compare(style.get(), *row.text) == 0) s.style = row.style;
        }
        s.style_plain = PyUnicode_GET_LENGTH(style.get()) == 0;
    } else {
        return 0;
    }
    Ref flow = read_attr(dumper, names.default_flow_style);
    if (!flow) return -1;
    bool yes;
    if (flow.get() == Py_None) {
        s.flow = -1;
    } else if (plain_truth(flow.get(), &yes)) {
        s.flow = yes ? 1 : 0;
    } else {
        return 0;
    }
    Ref sort_keys = read_attr(dumper, names.sort_keys);
    if (!sort_keys) return -1;
    if (!plain_truth(sort_keys.get(), &s.sort_keys)) return 0;
    // Objects a direct represent_data call left behind would be reused.
    Ref represented = read_attr(dumper, names.represented_objects);
    if (!represented) return -1;
    return empty_dict(represented.get()) ? 1 : 0;
}

PyObject* const* const represent_params[] = {&names.dumper, &names.data, &names.mode};
const Signature represent_sig{"represent", represent_params, 3, 3};

}  // namespace

PyObject* native_represent(PyObject*, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
    PyObject* a[3];
    if (!bind_args(represent_sig, args, nargsf, kwnames, a)) return nullptr;
    if (!PyObject_TypeCheck(a[0], state.cemitter_type)) {
        PyErr_Format(PyExc_TypeError, "represent() argument 'dumper' must be a CEmitter, not %.200s",
                     Py_TYPE(a[0])->tp_name);
        return nullptr;
    }
    DumpSettings settings;
    static const struct { PyObject* const* name; DumpMode mode; } modes[] = {
        {&names.mode_safe, DumpMode::safe},
        {&names.mode_full, DumpMode::full},
        {&names.mode_base, DumpMode::base},
    };
    bool known = false;
    for (const auto& row : modes) {
        if (a[2] == *row.name ||
            (PyUnicode_CheckExact(a[2]) && PyUnicode_Compare(a[2], *row.name) == 0)) {
            settings.mode = row.mode;
            known = true;
            break;
        }
    }
    if (!known) {
        PyErr_Format(PyExc_ValueError, "mode must be 'base', 'safe' or 'full', not %R", a[2]);
        return nullptr;
    }
    CEmitterObject* self = as_emitter(a[0]);
    EmitterEntry entry(self);
    if (!entry) {
        // Busy or never initialised: the pipeline's serialize refuses it
        // with the same error, after representing the data as it would.
        PyErr_Clear();
        return decline();
    }
    // Only an opened serializer with no leftovers of a failed document:
    // anything else is the pipeline's to report or to continue.
    if (self->serializer_state != 0 || self->anchor_counter != 0 || !empty_dict(self->emitted_nodes) ||
        !empty_dict(self->anchor_names)) {
        return decline();
    }
    int r = read_settings(a[0], settings);
    if (r < 0) return nullptr;
    if (r == 0) return decline();
    // The plan's containers report exhausted memory as std::bad_alloc, which
    // must not leave the module: it unwinds to here through the plan's own
    // frames only (none of the interpreter's lies between).
    try {
        DumpPlan plan(settings);
        switch (plan.build(a[1])) {
        case Built::failed: return nullptr;
        case Built::declined: return decline();
        case Built::ok: break;
        }
        if (plan.write(self) < 0) return nullptr;
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    Py_RETURN_TRUE;
}

int init_dump() {
    PyObject* type = PyDict_GetItemWithError(state.dict, names.CEmitter);
    if (!type && PyErr_Occurred()) return -1;
    if (!type || !is_cemitter_type(type)) {
        PyErr_SetString(PyExc_ImportError, "yaml._yaml.CEmitter is not the module's own CEmitter type");
        return -1;
    }
    if (!state.cemitter_type) state.cemitter_type = reinterpret_cast<PyTypeObject*>(Py_NewRef(type));
    return init_dump_plan();
}

}  // namespace ymod
