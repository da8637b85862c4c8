#pragma once
// Whether a window still gets the frames it asks for. Where the compositor
// paces frames (Wayland's frame callbacks) it stops them for a window no one
// can see and says nothing else, so a frame asked for that has not come for
// several refresh periods means the window is out of sight; the next frame
// that comes brings it back. Times are in nanoseconds of one steady clock.

#include <cstdint>

class CFrameWatch
{
public:
    // Refresh periods without the frame asked for before the window counts
    // as unseen: a busy compositor may skip one or two.
    static constexpr int kMissedPeriods = 4;

    // A frame was asked for: the wait for it starts, unless an earlier ask
    // is still waited for (it keeps its time).
    void StartWaiting(std::int64_t now);
    // The frame asked for came (or nothing waits any more): the wait ends.
    // True when it was overdue, the window gone without frames long enough
    // to count as unseen.
    bool StopWaiting(std::int64_t now, std::int64_t period);
    // Whether the frame waited for has been missing for kMissedPeriods.
    bool IsOverdue(std::int64_t now, std::int64_t period) const;

private:
    static constexpr std::int64_t kNotAsked = -1;
    std::int64_t m_askedAt = kNotAsked;
};
