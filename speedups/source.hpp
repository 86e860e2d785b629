// The event side of the native loader: one libyaml parser over a stream,
// with the event it is looking at.
#pragma once

#include <cstdint>
#include <memory>

#include <yaml.h>

#include "../module/input.hpp"
#include "../module/state.hpp"

namespace ymod {

// How a step of the native loader ended. `declined`: the Python pipeline
// must do this call (it reproduces the error, or the behaviour, exactly);
// no exception is set. `failed`: an exception is set and propagates as the
// pipeline would propagate it (a read() that raised, MemoryError,
// KeyboardInterrupt).
enum class Outcome : unsigned char { done, declined, failed };

class ParseAhead;

class EventSource {
public:
    EventSource() noexcept;
    ~EventSource();
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // Gives the parser its input (a str, bytes or file object, as the
    // loaders take it). An input the parser refuses declines: the pipeline
    // raises its own error for it.
    Outcome open(PyObject* stream);

    // For an in-memory input of at least `threshold` bytes: from now on a
    // thread of its own parses ahead while the caller builds the objects
    // (libyaml then needs no Python at all). Only for use within one call:
    // the thread is stopped and joined when the source is destroyed.
    // Nothing happens for a file input, a small input, or when the thread
    // cannot be started.
    void parse_ahead(size_t threshold);

    // Releases the current event and parses the next one. A libyaml error
    // declines; a Python exception raised meanwhile (by read()) fails.
    Outcome next();

    const yaml_event_t& event() const noexcept { return event_; }
    InputSource& input() noexcept { return input_; }

private:
    yaml_parser_t parser_;
    InputSource input_;
    yaml_event_t event_;
    bool parser_ready_ = false;
    uint32_t until_signals_ = 0;  // events left before the next signal check
    std::unique_ptr<ParseAhead> ahead_;
};

}  // namespace ymod
