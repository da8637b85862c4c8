#include "platform/window/copycosts.h"

#include <algorithm>

namespace {

// Copies timed once both costs are known: one in this many.
constexpr unsigned kMeasureEvery = 16;
// Samples of each kind taken one after another at first.
constexpr unsigned kFirstSamples = 8;

double Average(double old, double sample, unsigned samples)
{
    // The first samples count fully, later ones an eighth.
    const double weight =
        samples < kFirstSamples ? 1.0 / double(samples + 1) : 1.0 / double(kFirstSamples);
    return old + (sample - old) * weight;
}

} // namespace

bool CCopyCosts::PreferWhole(std::size_t rects, long long area, long long fullArea)
{
    ++m_nDecisions;
    if (m_nWholeSamples == 0)
        return true;
    if (m_nRectSamples == 0)
        return false;
    const bool whole = m_pixelNs * double(fullArea) + m_rectNs <=
                       m_pixelNs * double(area) + m_rectNs * double(rects);
    // Now and then the other way, so that its cost stays known.
    if (m_nDecisions % (2 * kMeasureEvery) == 0)
        return !whole;
    return whole;
}

double CCopyCosts::RectsCost(std::size_t rects, long long area) const
{
    return m_pixelNs * double(area) + m_rectNs * double(rects);
}

bool CCopyCosts::MeasureCopy(bool whole) const
{
    return (whole ? m_nWholeSamples : m_nRectSamples) < kFirstSamples ||
           m_nDecisions % kMeasureEvery == 0;
}

void CCopyCosts::Record(bool whole, std::size_t rects, long long area, long long fullArea,
                        qint64 nanoseconds)
{
    if (whole) {
        if (fullArea > 0)
            m_pixelNs =
                Average(m_pixelNs, double(nanoseconds) / double(fullArea), m_nWholeSamples++);
    } else if (rects > 0) {
        const double beyond = std::max(0.0, double(nanoseconds) - m_pixelNs * double(area));
        m_rectNs = Average(m_rectNs, beyond / double(rects), m_nRectSamples++);
    }
}
