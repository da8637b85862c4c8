#pragma once
// What the frame path did for each view, heard as its observer: the tests'
// record of paints, erases and copies to the screen.

#include "platform/present/frameobserver.h"
#include "platform/present/presentable.h"

#include <QRegion>

#include <map>

struct FrameCounts
{
    unsigned long paints = 0;
    unsigned long erases = 0;
    unsigned long presents = 0;       // copies that showed something
    unsigned long wholePresents = 0;  // of them, of the whole view
    unsigned long presentedRects = 0; // rectangles handed over by the others
    QRegion lastPresented;            // what the last copy handed over
};

class FrameRecorder : public CFrameObserver
{
public:
    static FrameRecorder& Instance()
    {
        static FrameRecorder recorder;
        return recorder;
    }
    const FrameCounts& Of(const CPresentable* view) { return m_counts[view]; }

    void OnPainted(const CPresentable* view, bool erased) override
    {
        FrameCounts& c = m_counts[view];
        ++c.paints;
        if (erased)
            ++c.erases;
    }
    void OnPresented(const CPresentable* view, const QRegion& region, bool whole) override
    {
        FrameCounts& c = m_counts[view];
        c.lastPresented = region;
        if (region.isEmpty())
            return;
        ++c.presents;
        if (whole)
            ++c.wholePresents;
        else
            c.presentedRects += std::size_t(region.rectCount());
    }
    void OnGone(const CPresentable* view) override { m_counts.erase(view); }

private:
    std::map<const CPresentable*, FrameCounts> m_counts;
};

// The record of a view, given by any pointer to it.
template <class Pointer> const FrameCounts& Frames(const Pointer& view)
{
    return FrameRecorder::Instance().Of(static_cast<const CPresentable*>(&*view));
}
