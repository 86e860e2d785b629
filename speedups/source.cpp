#include "source.hpp"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace ymod {
namespace {

// Events parsed between two checks for a pending signal (Ctrl-C reaches a
// long native load within a few milliseconds).
constexpr uint32_t kSignalInterval = 1u << 14;

}  // namespace

// libyaml parsing an in-memory input on a thread of its own, a few batches
// of events ahead of the consumer. The parser reads only the bytes object's
// buffer, which the consumer keeps alive, and touches no Python object, so
// the thread never needs the interpreter. The consumer reads the events in
// place (copies of their records, pointing into the batch); a batch goes
// back to the worker once the consumer asks for the event after its last,
// and the worker releases its events before it fills it again (memory is
// freed by the thread that allocated it, which the allocator does best).
// Once the parser reports the stream end or an error the thread ends.
class ParseAhead {
public:
    explicit ParseAhead(yaml_parser_t& parser) noexcept : parser_(parser) {}

    ~ParseAhead() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) worker_.join();
        for (Batch& batch : batches_) release(batch);
    }

    bool start() noexcept {
        try {
            worker_ = std::thread([this] { run(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // The next event into `event` (which must be empty): true, or false
    // when the parser failed (no exception is set). Past the stream end,
    // an empty event, as libyaml gives.
    bool take(yaml_event_t& event) {
        for (;;) {
            Batch& batch = batches_[consumed_ % kBatches];
            if (!current_) {
                // The interpreter stays held while this waits: the worker
                // needs nothing of it, and a load holds it throughout.
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return produced_ > consumed_; });
                current_ = true;
            }
            if (batch.taken < batch.count) {
                event = batch.events[batch.taken++];  // a view: the batch owns it
                return true;
            }
            if (batch.last) {
                std::memset(&event, 0, sizeof event);
                return !batch.failed;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++consumed_;
            }
            current_ = false;
            changed_.notify_all();
        }
    }

private:
    static constexpr int kBatches = 4;
    static constexpr int kBatchEvents = 1024;

    struct Batch {
        yaml_event_t events[kBatchEvents];
        int count = 0;
        int taken = 0;
        bool last = false;    // no batch follows
        bool failed = false;  // the parser failed after the events of this one
    };

    static void release(Batch& batch) {
        for (int i = 0; i < batch.count; ++i) yaml_event_delete(&batch.events[i]);
        batch.count = batch.taken = 0;
    }

    void run() {
        for (uint64_t filled = 0;; ++filled) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || filled - consumed_ < kBatches; });
                if (stop_) return;
            }
            Batch& batch = batches_[filled % kBatches];
            release(batch);  // handed back, or never filled
            while (batch.count < kBatchEvents) {
                yaml_event_t& event = batch.events[batch.count];
                if (!yaml_parser_parse(&parser_, &event)) {
                    batch.last = batch.failed = true;
                    break;
                }
                ++batch.count;
                if (event.type == YAML_STREAM_END_EVENT) {
                    batch.last = true;
                    break;
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                produced_ = filled + 1;
            }
            changed_.notify_all();
            if (batch.last) return;
        }
    }

    yaml_parser_t& parser_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Batch batches_[kBatches];
    uint64_t produced_ = 0;  // batches filled (guarded by mutex_)
    uint64_t consumed_ = 0;  // batches handed back (guarded by mutex_)
    bool current_ = false;   // the consumer holds batch consumed_ % kBatches
    bool stop_ = false;      // guarded by mutex_
};

EventSource::EventSource() noexcept {
    std::memset(&parser_, 0, sizeof parser_);
    std::memset(&event_, 0, sizeof event_);
    input_.init_fields();
}

EventSource::~EventSource() {
    if (ahead_) {
        std::memset(&event_, 0, sizeof event_);  // a view into a batch
        ahead_.reset();  // the thread is joined before the parser goes
    }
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

void EventSource::parse_ahead(size_t threshold) {
    if (ahead_ || !parser_ready_ || !PyBytes_CheckExact(input_.stream) ||
        static_cast<size_t>(PyBytes_GET_SIZE(input_.stream)) < threshold) {
        return;
    }
    auto ahead = std::unique_ptr<ParseAhead>(new (std::nothrow) ParseAhead(parser_));
    if (ahead && ahead->start()) ahead_ = std::move(ahead);
}

Outcome EventSource::next() {
    if (until_signals_-- == 0) {
        until_signals_ = kSignalInterval;
        if (PyErr_CheckSignals() < 0) return Outcome::failed;
    }
    if (ahead_) return ahead_->take(event_) ? Outcome::done : Outcome::declined;
    yaml_event_delete(&event_);
    if (yaml_parser_parse(&parser_, &event_)) [[likely]] return Outcome::done;
    // A read() that raised made libyaml fail: its exception propagates.
    return PyErr_Occurred() ? Outcome::failed : Outcome::declined;
}

}  // namespace ymod
