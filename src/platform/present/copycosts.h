#pragma once
// What copies to the screen have cost on this machine: nanoseconds per
// pixel and per rectangle, fitted to the timed copies of whole views and of
// rectangles. Older copies fade, so the costs follow the machine and its load; from them the
// presenter chooses between showing a view whole and showing its changed rectangles.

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
    // Whether the next copy takes the tiles' own list whatever it is
    // expected to cost: now and then one is timed, so that the cost of a
    // rectangle is learnt from many of them.
    virtual bool WantsFinest() const;
    // Whether the copy just chosen is timed: timing waits for the display
    // server, a round trip that only some copies pay once the costs are known.
    virtual bool MeasureCopy(bool whole) const;
    virtual void Record(bool whole, std::size_t rects, long long area, long long fullArea,
                        qint64 nanoseconds);

private:
    // Fading sums of products of the pixels, rectangles and time of copies.
    struct Sums
    {
        double pixels2 = 0, pixelsRects = 0, rects2 = 0, pixelsNs = 0, rectsNs = 0;
    };

    static bool IsFinestDecision(unsigned decision);
    void Fit();

    double m_pixelNs = 0, m_rectNs = 0;
    Sums m_sums[2]; // [whole]
    unsigned m_nWholeSamples = 0, m_nRectSamples = 0;
    unsigned m_nDecisions = 0;
    bool m_bFirstSeen[2] = {false, false}; // [whole]
};
