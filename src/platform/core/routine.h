// Resumable routines on C++20 coroutines. A routine waits for seconds of scaled (or real) time,
// for the next frame, or until a condition holds; the engine loop resumes it.
//
//     Routine reload(float seconds) {
//         co_await wait_seconds(seconds);
//         ammo = 30;
//     }
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

struct Wait {
    enum class Kind { frame, scaled_seconds, real_seconds, until };
    Kind kind = Kind::frame;
    float seconds = 0;
    std::function<bool()> condition;
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    Handle handle_;
};

// What a routine awaits; the scheduler reads the wait from the promise.
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};

inline WaitAwaiter wait_seconds(float seconds) {
    return {{Wait::Kind::scaled_seconds, seconds, {}}};
}
inline WaitAwaiter wait_realtime(float seconds) {
    return {{Wait::Kind::real_seconds, seconds, {}}};
}
inline WaitAwaiter next_frame() { return {{Wait::Kind::frame, 0, {}}}; }
inline WaitAwaiter wait_until(std::function<bool()> condition) {
    return {{Wait::Kind::until, 0, std::move(condition)}};
}

// Tells whether a started routine is still running.
struct RoutineHandle {
    std::shared_ptr<bool> running_flag;
    bool running() const { return running_flag && *running_flag; }
};

}  // namespace engine
