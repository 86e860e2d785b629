#include "source.hpp"

#include <cstring>

namespace ymod {
namespace {

// Events parsed between two checks for a pending signal (Ctrl-C reaches a
// long native load within a few milliseconds).
constexpr uint32_t kSignalInterval = 1u << 14;

}  // namespace

EventSource::EventSource() noexcept {
    std::memset(&parser_, 0, sizeof parser_);
    std::memset(&event_, 0, sizeof event_);
    input_.init_fields();
}

EventSource::~EventSource() {
    yaml_event_delete(&event_);
    if (parser_ready_) yaml_parser_delete(&parser_);
    Py_CLEAR(input_.stream);
    Py_CLEAR(input_.input_name);
    Py_CLEAR(input_.read_chunk);
}

Outcome EventSource::open(PyObject* stream) {
    if (!yaml_parser_initialize(&parser_)) {
        no_memory();
        return Outcome::failed;
    }
    parser_ready_ = true;
    if (input_.open(&parser_, stream) < 0) {
        PyErr_Clear();
        return Outcome::declined;
    }
    return Outcome::done;
}

Outcome EventSource::next() {
    yaml_event_delete(&event_);
    if (until_signals_-- == 0) {
        until_signals_ = kSignalInterval;
        if (PyErr_CheckSignals() < 0) return Outcome::failed;
    }
    if (yaml_parser_parse(&parser_, &event_)) [[likely]] return Outcome::done;
    // A read() that raised made libyaml fail: its exception propagates.
    return PyErr_Occurred() ? Outcome::failed : Outcome::declined;
}

}  // namespace ymod
