/*
 * Times the oldest unanswered frame request against kMissedPeriods refresh periods.
 */
#include "platform/present/framewatch.h"

void CFrameWatch::StartWaiting(std::int64_t now)
{
    if (m_askedAt == kNotAsked)
        m_askedAt = now;
}

bool CFrameWatch::StopWaiting(std::int64_t now, std::int64_t period)
{
    // Read before the reset below, after which no wait would look overdue.
    const bool overdue = IsOverdue(now, period);
    m_askedAt = kNotAsked;
    return overdue;
}

bool CFrameWatch::IsOverdue(std::int64_t now, std::int64_t period) const
{
    return m_askedAt != kNotAsked && now - m_askedAt >= kMissedPeriods * period;
}
