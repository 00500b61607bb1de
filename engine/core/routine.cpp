/*
 * Runs chains of nested coroutines: it records what each chain waits for and resumes it when that
 * wait is over. A co_await writes its wait into the chain's RoutineEntry; Poll then tests the
 * time, frame and predicate waits, while RoutineSignal::Fire resumes signal waiters directly.
 * Start, Poll and Fire all resume through Step, which runs the innermost routine until the chain
 * waits, ends or is cancelled. Cancelling a running chain only marks it, because a coroutine that
 * is executing must not be destroyed, and Step frees its frames once control returns.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace {
constexpr double kTimeSlack = 1e-6;  // frame times summed in floating point land a hair short
// Handles are numbered across every scheduler of the program: a handle kept over a scene
// change names nothing in the new scene rather than one of its routines.
uint64_t g_nextRoutineId = 1;
}  // namespace

// Rethrows the active exception to reach its message, logs it and then ends the program, so no
// exception passes from a routine into Step.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine threw: ") + e.what());
    } catch (...) {
        Log::Error("routine threw an unknown exception");
    }
    std::terminate();
}

bool Routine::promise_type::Awaiter::await_ready() const noexcept {
    // A signal that has fired never fires again, so waiting on one must not suspend. A null signal
    // and an empty child routine count as done too.
    if (kind == WaitKind::Signal) return !signal || signal->fired();
    if (kind == WaitKind::Child) return !child || !child->valid();
    return false;
}

void Routine::promise_type::Awaiter::await_suspend(coro::coroutine_handle<>) noexcept {
    RoutineEntry* e = p->entry;
    e->waitKind = kind;
    // Poll skips entries stamped with the current frame, so even WaitForSeconds{0} resumes in a
    // later frame.
    e->frame = Time::frameCount;
    switch (kind) {
        case WaitKind::Seconds:
            e->until = Time::timeAsDouble + amount;
            break;
        case WaitKind::Realtime:
            e->until = Time::unscaledTimeAsDouble + amount;
            break;
        case WaitKind::Until:
            e->pred = pred;
            break;
        case WaitKind::Signal: {
            // The scheduler owns the entry through a shared_ptr; find it for the weak link.
            e->scheduler->linkSignal(e, signal);
            break;
        }
        case WaitKind::Child: {
            // The chain takes the frame over from the Routine object, whose destructor then has
            // nothing to free. The child needs the entry before its first resume, as its own waits
            // are written there.
            Routine::Handle h = child->release();
            h.promise().entry = e;
            e->stack.push_back(h);
            break;
        }
        default:
            break;
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

void RoutineSignal::Fire() {
    if (fired_) return;
    // Set before the waiters run, so one that awaits this signal again passes straight through.
    // The list moves to a local because a resumed routine may drop the last reference to the
    // signal.
    fired_ = true;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto& w : waiters)
        if (auto e = w.lock())
            if (!e->finished && !e->cancelled && e->waitKind == WaitKind::Signal) e->scheduler->Step(e);
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    for (auto& e : entries_) {
        e->cancelled = true;
        if (!e->running) destroyFrames(*e);
    }
    entries_.clear();
}

void RoutineScheduler::linkSignal(RoutineEntry* e, const std::shared_ptr<RoutineSignal>& s) {
    for (auto& sp : entries_)
        if (sp.get() == e) {
            s->waiters_.push_back(sp);
            return;
        }
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine r) {
    if (!r.valid()) return {};
    auto e = std::make_shared<RoutineEntry>();
    e->id = g_nextRoutineId++;
    e->scheduler = this;
    e->owner = owner;
    Routine::Handle h = r.release();
    h.promise().entry = e.get();
    e->stack.push_back(h);
    // Listed before the first Step, because a first wait on a signal makes linkSignal search
    // entries_ for this entry.
    entries_.push_back(e);
    Step(e);
    return RoutineHandle{e->id};
}

void RoutineScheduler::Step(const std::shared_ptr<RoutineEntry>& e) {
    if (e->running || e->finished) return;
    e->running = true;
    while (!e->cancelled && !e->stack.empty()) {
        Routine::Handle h = e->stack.back();
        e->waitKind = WaitKind::None;
        h.resume();
        if (e->cancelled) break;
        // The final suspend keeps a finished frame alive, so it is destroyed here. With the stack
        // [P, C], C ending leaves [P], and P continues in the same call.
        if (h.done()) {
            h.destroy();
            e->stack.pop_back();
            if (e->stack.empty()) e->finished = true;
            continue;  // the parent resumes right away
        }
        if (e->waitKind == WaitKind::Child) continue;  // run the child until its first wait
        break;
    }
    e->running = false;
    if (e->cancelled) {
        destroyFrames(*e);
        e->finished = true;
    }
}

// Innermost first, since a nested routine may refer to locals of the one awaiting it.
void RoutineScheduler::destroyFrames(RoutineEntry& e) {
    while (!e.stack.empty()) {
        e.stack.back().destroy();
        e.stack.pop_back();
    }
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!h) return;
    for (auto& e : entries_)
        if (e->id == h.id) {
            e->cancelled = true;
            if (!e->running) {
                destroyFrames(*e);
                e->finished = true;
            }
        }
}

// Entries are marked but not erased, as a routine resumed by Poll may call this while Poll is
// indexing the list.
void RoutineScheduler::StopAll(Behaviour* owner) {
    for (auto& e : entries_)
        if (e->owner == owner && !e->finished) {
            e->cancelled = true;
            if (!e->running) {
                destroyFrames(*e);
                e->finished = true;
            }
        }
}

void RoutineScheduler::Poll() {
    polling_ = true;
    uint64_t frame = Time::frameCount;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The copy keeps the entry alive and reachable if the resumed routine starts others and
        // entries_ reallocates.
        std::shared_ptr<RoutineEntry> e = entries_[i];
        if (e->finished || e->running || e->frame >= frame) continue;
        bool ready = false;
        switch (e->waitKind) {
            case WaitKind::Seconds:
                // A wait of 0.5 begun at 10.0 ends at 10.5; a clock that sums to 10.4999995 is
                // accepted.
                ready = Time::timeAsDouble + kTimeSlack >= e->until;
                break;
            case WaitKind::Realtime:
                ready = Time::unscaledTimeAsDouble + kTimeSlack >= e->until;
                break;
            case WaitKind::Frame:
                ready = true;
                break;
            case WaitKind::Until:
                ready = !e->pred || e->pred();
                break;
            default:
                break;
        }
        if (ready) Step(e);
    }
    polling_ = false;
    compact();
}

void RoutineScheduler::compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::shared_ptr<RoutineEntry>& e) { return e->finished; }),
                   entries_.end());
}
