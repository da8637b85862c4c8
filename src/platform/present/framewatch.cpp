#include "platform/present/framewatch.h"

void CFrameWatch::Asked(std::int64_t now)
{
    if (m_askedAt == kNotAsked)
        m_askedAt = now;
}

bool CFrameWatch::Came(std::int64_t now, std::int64_t period)
{
    const bool starved = Starved(now, period);
    m_askedAt = kNotAsked;
    return starved;
}

bool CFrameWatch::Starved(std::int64_t now, std::int64_t period) const
{
    return m_askedAt != kNotAsked && now - m_askedAt >= kMissedPeriods * period;
}
