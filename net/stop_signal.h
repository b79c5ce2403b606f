#pragma once
// A stop request that a job's whole call chain can see. The job runner owns
// one signal and installs it on each of its worker threads; code below the
// session (the HTTP engine, a loop of requests) asks the calling thread's
// signal whether to give up, so a window that closes while its jobs run does
// not wait for their requests to time out.
#include <atomic>
#include <future>
#include <thread>
#include <type_traits>
#include <utility>

namespace quillet {

class StopSignal {
  public:
    void request() { requested_.store(true); }
    void reset() { requested_.store(false); }
    bool requested() const { return requested_.load(); }

  private:
    std::atomic<bool> requested_{false};
};

// The signal installed on the calling thread; null when none is.
const StopSignal* current_stop_signal();
// True when the calling thread's signal asks its work to stop.
bool stop_requested_here();

// Installs a signal on the calling thread for its lifetime, then puts back
// what was there before.
class ScopedStopSignal {
  public:
    explicit ScopedStopSignal(const StopSignal* signal);
    ~ScopedStopSignal();
    ScopedStopSignal(const ScopedStopSignal&) = delete;
    ScopedStopSignal& operator=(const ScopedStopSignal&) = delete;

  private:
    const StopSignal* previous_;
};

// The answer of work sent ahead (run_ahead): get() waits for it. The thread
// that made it is joined before get() returns and when the Ahead goes, so
// nothing of it (its thread-locals, such as its script engine, among them)
// outlives the caller: a program may end right after.
template <typename T>
class Ahead {
  public:
    Ahead() = default;
    Ahead(std::future<T> answer, std::thread thread)
        : answer_(std::move(answer)), thread_(std::move(thread)) {}
    Ahead(Ahead&&) noexcept = default;
    Ahead& operator=(Ahead&& other) noexcept {
        join();
        answer_ = std::move(other.answer_);
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~Ahead() { join(); }

    bool valid() const { return answer_.valid(); }
    T get() {
        T value = answer_.get();
        join();
        return value;
    }

  private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::future<T> answer_;
    std::thread thread_;
};

// Runs f now on a thread of its own, under signal (by default the calling
// thread's): requests that need nothing from each other's answers go out
// together, and a stop still cuts each of them short.
template <typename F>
auto run_ahead(F&& f, const StopSignal* signal = current_stop_signal()) {
    using T = std::invoke_result_t<std::decay_t<F>&>;
    std::packaged_task<T()> task(
        [signal, f = std::forward<F>(f)]() mutable {
            ScopedStopSignal scope(signal);
            return f();
        });
    std::future<T> answer = task.get_future();
    return Ahead<T>(std::move(answer), std::thread(std::move(task)));
}

}  // namespace quillet
