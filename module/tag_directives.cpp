/*
 * Fills libyaml tag directive entries from a handle-to-prefix mapping and keeps the converted
 * texts owned in cache, so each entry's pointers stay valid while the object lives.
 */
#include "tag_directives.hpp"

#include "text.hpp"

namespace ymod {

bool TagDirectives::collect(const Source& source) {
    // Both pointers equal means no directives, which is the result for a false mapping.
    start = end = nullptr;
    Ref tags = source.get();
    if (!tags) return false;
    bool present;
    if (!truth(tags.get(), &present)) return false;
    if (!present) return true;
    tags = source.get();
    if (!tags) return false;
    Py_ssize_t count = PyObject_Size(tags.get());
    if (count < 0) return false;
    // Refused before anything is written; the check inside the loop covers an iterator that yields
    // more items than its reported length.
    if (count > kCapacity) {
        PyErr_SetString(PyExc_ValueError, "too many tags");
        return false;
    }
    start = end = entries;
    tags = source.get();
    if (!tags) return false;
    Ref iterator = Ref::steal(PyObject_GetIter(tags.get()));
    if (!iterator) return false;
    tags.reset();
    for (;;) {
        Ref handle = Ref::steal(PyIter_Next(iterator.get()));
        if (!handle) {
            if (PyErr_Occurred()) return false;
            break;
        }
        if (end == entries + kCapacity) [[unlikely]] {
            // The iteration gave more than its length promised.
            PyErr_SetString(PyExc_ValueError, "too many tags");
            return false;
        }
        Ref mapping = source.get();
        if (!mapping) return false;
        Ref prefix = Ref::steal(PyObject_GetItem(mapping.get(), handle.get()));
        if (!prefix) return false;
        Text handle_text, prefix_text;
        if (!handle_text.convert(handle.get(), false, "tag handle must be a string")) return false;
        if (!prefix_text.convert(prefix.get(), false, "tag prefix must be a string")) return false;
        // Entry n keeps its handle text in cache[2n] and its prefix in cache[2n+1]; the third
        // entry, slot 2, uses cache[4] and cache[5].
        const Py_ssize_t slot = end - entries;
        end->handle = handle_text.data();
        end->prefix = prefix_text.data();
        cache[2 * slot] = handle_text.take_owner();
        cache[2 * slot + 1] = prefix_text.take_owner();
        ++end;
    }
    return true;
}

}  // namespace ymod
