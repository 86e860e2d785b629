// What the parts of yaml._speedups share: the answer for work handed back
// to the Python pipeline, and the entry points its method table lists.
#pragma once

#include "../module/state.hpp"

namespace ymod {

struct SpeedupsState {
    // owned: `_speedups.DECLINED`, returned where the native path leaves a
    // call to the Python pipeline (having done nothing the caller can see).
    PyObject* declined = nullptr;
};

extern SpeedupsState speedups;

// stock.cpp: _unchanged(cls, mro, dicts), the stock-class check.
PyObject* stock_unchanged(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

// loader.cpp: load(stream, base) and the documents iterator type.
PyObject* native_load(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
extern PyTypeObject DocumentsType;
int prepare_documents_type();

// represent.cpp: represent(dumper, data, mode), the native dump of one
// document, and its set-up at module execution (after state.dict holds
// yaml._yaml's namespace: finds and checks the CEmitter type). 0, or -1
// with an exception set.
PyObject* native_represent(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
int init_dump();

}  // namespace ymod
