#include "platform/window/timerqueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>

namespace {

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t kMillisecond = 1000000;

} // namespace

namespace {

// Made on first use and gone with the application, with its Qt timers.
QPointer<CTimerQueue>& Queue()
{
    static QPointer<CTimerQueue> queue;
    return queue;
}

} // namespace

CTimerQueue& CTimerQueue::Get()
{
    QPointer<CTimerQueue>& queue = Queue();
    if (!queue) {
        queue = new CTimerQueue;
        queue->setParent(QCoreApplication::instance());
    }
    return *queue;
}

CTimerQueue* CTimerQueue::Existing()
{
    return Queue();
}

CTimerQueue::~CTimerQueue() = default;

CTimerQueue::Group* CTimerQueue::GroupFor(UINT period, std::int64_t firstDue)
{
    // Timers whose ticks fall within the same millisecond share a Qt timer,
    // as Qt serves them at that grain anyway.
    const std::int64_t p = std::int64_t(period) * kMillisecond;
    const std::int64_t near = std::min(kMillisecond, p / 2);
    for (const auto& g : m_groups) {
        if (g->period != period || g->members.empty())
            continue;
        const std::int64_t d = ((firstDue - g->nextDue) % p + p) % p;
        if (std::min(d, p - d) <= near)
            return g.get();
    }
    auto group = std::make_unique<Group>();
    group->period = period;
    group->nextDue = firstDue;
    group->timer.start(int(std::min<UINT>(period, INT32_MAX)), Qt::PreciseTimer, this);
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

int CTimerQueue::Add(Target* target, UINT_PTR id, UINT period)
{
    // A member without a target is one stopped during a tick: it never ticks.
    Q_ASSERT(target);
    period = std::max<UINT>(period, 1);
    Group* group = GroupFor(period, Now() + std::int64_t(period) * kMillisecond);
    if (++m_nLastHandle <= 0)
        m_nLastHandle = 1;
    group->members.push_back({target, id, m_nLastHandle});
    return m_nLastHandle;
}

void CTimerQueue::Remove(int handle)
{
    for (auto gi = m_groups.begin(); gi != m_groups.end(); ++gi) {
        std::vector<Member>& members = (*gi)->members;
        const auto it = std::find_if(members.begin(), members.end(),
                                     [&](const Member& m) { return m.handle == handle; });
        if (it == members.end())
            continue;
        if (m_nServing) {
            // The tick being served must not reach it; the entry goes after.
            it->target = nullptr;
            it->handle = 0;
            m_bStopped = true;
            return;
        }
        members.erase(it);
        if (members.empty())
            m_groups.erase(gi);
        return;
    }
}

void CTimerQueue::timerEvent(QTimerEvent* event)
{
    for (const auto& g : m_groups) {
        if (g->timer.timerId() == event->timerId()) {
            Serve(*g);
            return;
        }
    }
    QObject::timerEvent(event);
}

void CTimerQueue::Serve(Group& group)
{
    ++m_nWakeups;
    const std::int64_t now = Now();
    const std::int64_t p = std::int64_t(group.period) * kMillisecond;
    // As Qt's precise timers: on time or a little late keeps the phase,
    // later than a period starts it again from now.
    group.nextDue = now - group.nextDue < p ? group.nextDue + p : now + p;
    // Timers set while serving start after this tick: only those there now.
    ++m_nServing;
    const std::size_t count = group.members.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Member m = group.members[i];
        if (m.target)
            m.target->OnTimerTick(m.id);
    }
    if (--m_nServing == 0 && m_bStopped)
        Compact();
}

void CTimerQueue::Compact()
{
    m_bStopped = false;
    for (auto& g : m_groups)
        g->members.erase(std::remove_if(g->members.begin(), g->members.end(),
                                        [](const Member& m) { return !m.target; }),
                         g->members.end());
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                  [](const auto& g) { return g->members.empty(); }),
                   m_groups.end());
}
