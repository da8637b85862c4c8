#pragma once
// What copies to the screen have cost on this machine: nanoseconds per
// pixel from copies of whole views, per rectangle (beyond its pixels) from
// copies of rectangles. Both are running averages, so they follow the
// machine and its load; from them the presenter chooses between showing a
// view whole and showing its changed rectangles.

#include <QtGlobal>

#include <cstddef>

class CCopyCosts
{
public:
    virtual ~CCopyCosts() = default;

    // Whether showing the whole view costs less here than the rectangles.
    virtual bool PreferWhole(std::size_t rects, long long area, long long fullArea);
    // What a copy of rects rectangles over area pixels is expected to cost,
    // in nanoseconds; nothing while neither cost is known.
    virtual double RectsCost(std::size_t rects, long long area) const;
    // Whether the copy just chosen is timed: timing waits for the display
    // server, a round trip that only some copies pay once the costs are known.
    virtual bool MeasureCopy(bool whole) const;
    virtual void Record(bool whole, std::size_t rects, long long area, long long fullArea,
                        qint64 nanoseconds);

private:
    double m_pixelNs = 0, m_rectNs = 0;
    unsigned m_nWholeSamples = 0, m_nRectSamples = 0;
    unsigned m_nDecisions = 0;
};
