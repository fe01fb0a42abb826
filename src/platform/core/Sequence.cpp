#include "platform/core/Sequence.h"

#include "platform/core/GameObject.h"

#include <algorithm>

namespace platform {

std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) return p.continuation;
    if (p.task) p.task->done = true;
    return std::noop_coroutine();
}

SequenceScheduler::~SequenceScheduler() { StopAll(); }

uint64_t SequenceScheduler::Start(Sequence sequence, GameObject& host, const Component* starter) {
    if (!sequence.Valid() || !host.activeInHierarchy() || host.IsDestroying()) return 0;
    auto task = std::make_unique<detail::SequenceTask>();
    task->id = m_nextId++;
    task->scheduler = this;
    task->host = &host;
    task->starter = starter;
    Sequence::Handle h = sequence.Release();
    h.promise().task = task.get();
    task->top = h;
    task->leaf = h;
    detail::SequenceTask& ref = *task;
    m_tasks.push_back(std::move(task));
    uint64_t id = ref.id;
    return Run(ref) ? id : 0;
}

bool SequenceScheduler::Run(detail::SequenceTask& task) {
    task.kind = detail::WaitKind::None;
    task.running = true;
    ++m_resumeDepth;
    task.leaf.resume();
    --m_resumeDepth;
    task.running = false;
    if (task.done || task.cancelled) {
        task.cancelled = true;
        if (task.top) task.top.destroy();
        task.top = {};
        task.leaf = {};
    }
    bool alive = !task.cancelled;
    if (m_resumeDepth == 0) Compact();  // may free the task
    return alive;
}

void SequenceScheduler::Cancel(detail::SequenceTask& task) {
    if (task.cancelled) return;
    task.cancelled = true;
    // A running sequence cannot be torn down under its own feet; Run does it when the step returns.
    if (!task.running && task.top) {
        task.top.destroy();
        task.top = {};
        task.leaf = {};
    }
}

void SequenceScheduler::Stop(uint64_t id) {
    // NOLINTNEXTLINE(modernize-loop-convert): ending a sequence may start others
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i]->id == id) Cancel(*m_tasks[i]);
    if (m_resumeDepth == 0) Compact();
}

void SequenceScheduler::StopStartedBy(const Component& starter) {
    // NOLINTNEXTLINE(modernize-loop-convert): ending a sequence may start others
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i]->starter == &starter) Cancel(*m_tasks[i]);
    if (m_resumeDepth == 0) Compact();
}

void SequenceScheduler::StopHostedUnder(const GameObject& root) {
    // NOLINTNEXTLINE(modernize-loop-convert): ending a sequence may start others
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        detail::SequenceTask& t = *m_tasks[i];
        if (t.cancelled) continue;
        GameObject* host = t.host.Get();
        if (!host || host == &root || host->transform().IsChildOf(root.transform())) Cancel(t);
    }
    if (m_resumeDepth == 0) Compact();
}

void SequenceScheduler::StopAll() {
    // NOLINTNEXTLINE(modernize-loop-convert): ending a sequence may start others
    for (size_t i = 0; i < m_tasks.size(); ++i) Cancel(*m_tasks[i]);
    if (m_resumeDepth == 0) Compact();
}

void SequenceScheduler::ResumeFixedStepWaiters() {
    // Sequences started during this pass wait for a later step; the index loop skips them by their stamp.
    ++m_resumeDepth;
    // NOLINTNEXTLINE(modernize-loop-convert): a resumed sequence may start others
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        detail::SequenceTask& t = *m_tasks[i];
        if (t.cancelled || t.running || t.kind != detail::WaitKind::FixedStep || t.stamp >= fixedStep)
            continue;
        Run(t);
    }
    if (--m_resumeDepth == 0) Compact();
}

void SequenceScheduler::ResumeFrameWaiters() {
    // Game time is summed in doubles from float frame times; the tolerance keeps a 3 s wait at 60 frames per
    // second ending on frame 180 rather than 181.
    constexpr double kTolerance = 1e-6;
    ++m_resumeDepth;
    // NOLINTNEXTLINE(modernize-loop-convert): a resumed sequence may start others
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        detail::SequenceTask& t = *m_tasks[i];
        if (t.cancelled || t.running || t.stamp >= frame) continue;
        bool ready = (t.kind == detail::WaitKind::Frame) ||
                     (t.kind == detail::WaitKind::Time && time + kTolerance >= t.until);
        if (ready) Run(t);
    }
    if (--m_resumeDepth == 0) Compact();
}

size_t SequenceScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(m_tasks.begin(), m_tasks.end(),
                                             [](const auto& t) { return !t->cancelled && !t->done; }));
}

void SequenceScheduler::Compact() {
    std::erase_if(m_tasks, [](const auto& t) { return t->cancelled && !t->running; });
}

}  // namespace platform
