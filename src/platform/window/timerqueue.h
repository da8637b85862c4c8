#pragma once
// The window timers of the program, served as the classic platform served
// them: timers of one period that fall due together share one precise Qt
// timer, and one wake-up sends every window whose timer is due its
// WM_TIMER, in the order the timers were set. A timer's first tick comes
// one period after it is set; a timer stopped while a tick is being served
// gets no more of it.

#include "platform/core/windefs.h"

#include <QBasicTimer>
#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class CTimerQueue : public QObject
{
public:
    // What a timer's ticks reach: a window, which sends itself WM_TIMER.
    class Target
    {
    public:
        virtual void OnTimerTick(UINT_PTR id) = 0;

    protected:
        ~Target() = default;
    };

    static CTimerQueue& Get();
    // Null before the first timer and once the application has gone.
    static CTimerQueue* Existing();

    // Starts a timer with the period in milliseconds (at least 1) whose
    // ticks reach the target with the id; returns its handle, never 0.
    int Add(Target* target, UINT_PTR id, UINT period);
    // Stops the timer of the handle at once; an unknown handle is ignored.
    void Remove(int handle);

    // How many times the queue woke up to serve due timers.
    unsigned long Wakeups() const { return m_nWakeups; }

    ~CTimerQueue() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Member
    {
        Target* target; // null once stopped during a tick
        UINT_PTR id;
        int handle;
    };
    struct Group
    {
        UINT period;
        QBasicTimer timer;
        std::int64_t nextDue; // steady clock, nanoseconds
        std::vector<Member> members;
    };

    CTimerQueue() = default;
    Group* GroupFor(UINT period, std::int64_t firstDue);
    void Serve(Group& group);
    void Compact();

    std::vector<std::unique_ptr<Group>> m_groups;
    int m_nLastHandle = 0;
    int m_nServing = 0;
    bool m_bStopped = false; // members were stopped while serving
    unsigned long m_nWakeups = 0;
};
