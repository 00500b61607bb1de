#pragma once
// Routines: time-sliced sequences written as C++20 coroutines and owned by a Behaviour.
//   Routine Foo() { co_await WaitForSeconds{0.2f}; ...; co_await Bar(); }
// A routine runs synchronously until its first wait when started, ends with its owner
// (destroyed, or its object made inactive), and can be stopped through its handle.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/coro.h"

class Behaviour;
class RoutineScheduler;
struct RoutineEntry;

// What a routine is waiting for (RoutineEntry::waitKind).
enum class WaitKind { None, Seconds, Realtime, Frame, Until, Signal, Child };

// GCC 12 destroys the members of an aggregate-initialised temporary inside a co_await
// operand twice: with WaitSignal an aggregate, `co_await WaitSignal{s}` dropped one
// reference too many and freed a signal its owner still held. A wait that owns something
// therefore has a constructor, which makes it no aggregate; keep it so for new wait types.
// A lambda is such a temporary too: one that captures by value anything with a destructor
// must be named before the co_await (`auto ready = [p] {...}; co_await WaitUntil{ready};`),
// never written inside it. Clang (the web build) is not affected.
struct WaitForSeconds {
    float seconds;
};  // scaled game time
struct WaitForSecondsRealtime {
    float seconds;
};                    // real time, ignores the time scale
struct NextFrame {};  // resumes in the next frame
struct WaitUntil {    // polled once per frame
    WaitUntil(std::function<bool()> d) : done(std::move(d)) {}
    std::function<bool()> done;
};

// A one-shot event a routine can wait for; Fire() resumes the waiters at once.
// Tweens hand these out for their completion.
class RoutineSignal {
public:
    void Fire();
    bool fired() const { return fired_; }

private:
    friend class RoutineScheduler;
    bool fired_ = false;
    std::vector<std::weak_ptr<RoutineEntry>> waiters_;
};
struct WaitSignal {
    WaitSignal(std::shared_ptr<RoutineSignal> s) : signal(std::move(s)) {}
    std::shared_ptr<RoutineSignal> signal;
};

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineEntry* entry = nullptr;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        struct TimeAwaiter;
        struct Awaiter {
            promise_type* p;
            WaitKind kind;
            double amount;
            std::function<bool()> pred;
            std::shared_ptr<RoutineSignal> signal;
            Routine* child;
            bool await_ready() const noexcept;
            void await_suspend(coro::coroutine_handle<>) noexcept;
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitForSeconds w) { return {this, WaitKind::Seconds, w.seconds, {}, {}, nullptr}; }
        Awaiter await_transform(WaitForSecondsRealtime w) {
            return {this, WaitKind::Realtime, w.seconds, {}, {}, nullptr};
        }
        Awaiter await_transform(NextFrame) { return {this, WaitKind::Frame, 0, {}, {}, nullptr}; }
        Awaiter await_transform(WaitUntil w) { return {this, WaitKind::Until, 0, std::move(w.done), {}, nullptr}; }
        Awaiter await_transform(WaitSignal w) { return {this, WaitKind::Signal, 0, {}, std::move(w.signal), nullptr}; }
        Awaiter await_transform(Routine&& r) { return {this, WaitKind::Child, 0, {}, {}, &r}; }
        Awaiter await_transform(Routine& r) { return {this, WaitKind::Child, 0, {}, {}, &r}; }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }
    bool valid() const { return (bool)h_; }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_ = nullptr;
};

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// One running chain of nested routines (the outermost first).
struct RoutineEntry {
    uint64_t id = 0;
    RoutineScheduler* scheduler = nullptr;
    Behaviour* owner = nullptr;
    std::vector<Routine::Handle> stack;
    WaitKind waitKind = WaitKind::None;
    double until = 0;
    uint64_t frame = 0;
    std::function<bool()> pred;
    bool running = false;
    bool cancelled = false;
    bool finished = false;
};

// Per-scene list of running routines; the frame loop polls it after Update.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    RoutineHandle Start(Behaviour* owner, Routine r);
    void Stop(RoutineHandle h);
    void StopAll(Behaviour* owner);
    void Poll();  // resumes every routine whose wait is over
    void Step(const std::shared_ptr<RoutineEntry>& e);
    void Clear();  // stops everything (scene unload)
    void linkSignal(RoutineEntry* e, const std::shared_ptr<RoutineSignal>& s);
    size_t count() const { return entries_.size(); }

private:
    void destroyFrames(RoutineEntry& e);
    void compact();
    std::vector<std::shared_ptr<RoutineEntry>> entries_;
    bool polling_ = false;
};
