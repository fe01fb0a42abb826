#pragma once
#include "platform/core/Object.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Component;
class GameObject;
class SequenceScheduler;

/// Waits this many seconds of game time; ends in the first later frame whose time has reached it, after
/// Update.
struct Wait {
    float seconds;
};
/// Waits one frame; ends in the next frame, after Update.
struct NextFrame {};
/// Waits for the next physics step; ends after its trigger reports.
struct NextFixedStep {};

namespace detail {

enum class WaitKind { None, Time, Frame, FixedStep };

/// One started sequence: its outermost coroutine and where it currently waits.
struct SequenceTask {
    uint64_t id = 0;
    SequenceScheduler* scheduler = nullptr;
    Ref<GameObject> host;
    const Component* starter = nullptr;
    std::coroutine_handle<> top;
    std::coroutine_handle<> leaf;  // the innermost coroutine to resume
    WaitKind kind = WaitKind::None;
    double until = 0;    // game time, for WaitKind::Time
    uint64_t stamp = 0;  // frame or physics step in which the wait began
    bool running = false;
    bool done = false;
    bool cancelled = false;
};

}  // namespace detail

/// A timed sequence: a coroutine that waits with co_await Wait{s}, NextFrame{} or NextFixedStep{}, and may
/// co_await another Sequence to run it to its end. Start it with Component::StartCoroutine.
class [[nodiscard]] Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    template <class W>
    struct WaitAwaiter {
        W wait;
        bool await_ready() noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::SequenceTask* task = nullptr;
        std::coroutine_handle<> continuation;

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        WaitAwaiter<Wait> await_transform(Wait w) { return {w}; }
        WaitAwaiter<NextFrame> await_transform(NextFrame w) { return {w}; }
        WaitAwaiter<NextFixedStep> await_transform(NextFixedStep w) { return {w}; }
        Sequence&& await_transform(Sequence&& child) { return std::move(child); }
    };

    Sequence() = default;
    Sequence(Sequence&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    ~Sequence() { Reset(); }

    // Awaiting a child runs it at once, inside the parent's step, and resumes the parent when it ends.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        m_handle.promise().task = parent.promise().task;
        m_handle.promise().continuation = parent;
        return m_handle;
    }
    void await_resume() const noexcept {}

    bool Valid() const { return static_cast<bool>(m_handle); }

private:
    friend class SequenceScheduler;
    explicit Sequence(Handle h) : m_handle(h) {}
    Handle Release() { return std::exchange(m_handle, {}); }
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

/// Runs the started sequences of one scene. The scene moves its clocks forward and calls the resume phases in
/// the frame order; components start and stop sequences through it.
class SequenceScheduler {
public:
    SequenceScheduler() = default;
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    /// Runs the first step at once. Nothing runs on a hidden host. Returns 0 when the sequence ended already
    /// or never started.
    uint64_t Start(Sequence sequence, GameObject& host, const Component* starter);
    void Stop(uint64_t id);
    void StopStartedBy(const Component& starter);
    /// Ends the sequences hosted on root or on any object below it.
    void StopHostedUnder(const GameObject& root);
    void StopAll();

    /// After a physics step: resumes the sequences waiting for one.
    void ResumeFixedStepWaiters();
    /// After Update: resumes the sequences waiting for a frame or for game time.
    void ResumeFrameWaiters();

    double time = 0;         // game time of the current frame
    uint64_t frame = 0;      // index of the current frame
    uint64_t fixedStep = 0;  // physics steps taken so far

    size_t RunningCount() const;

private:
    template <class W>
    friend struct Sequence::WaitAwaiter;

    /// Resumes the task; false when it ended or was stopped (and may be freed already).
    bool Run(detail::SequenceTask& task);
    void Cancel(detail::SequenceTask& task);
    void Compact();

    std::vector<std::unique_ptr<detail::SequenceTask>> m_tasks;
    uint64_t m_nextId = 1;
    int m_resumeDepth = 0;
};

template <class W>
void Sequence::WaitAwaiter<W>::await_suspend(Handle h) noexcept {
    detail::SequenceTask* task = h.promise().task;
    task->leaf = h;
    SequenceScheduler& s = *task->scheduler;
    if constexpr (std::is_same_v<W, Wait>) {
        task->kind = detail::WaitKind::Time;
        task->until = s.time + static_cast<double>(wait.seconds);
        task->stamp = s.frame;
    } else if constexpr (std::is_same_v<W, NextFrame>) {
        task->kind = detail::WaitKind::Frame;
        task->stamp = s.frame;
    } else {
        task->kind = detail::WaitKind::FixedStep;
        task->stamp = s.fixedStep;
    }
}

}  // namespace platform
