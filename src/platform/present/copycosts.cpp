#include "platform/present/copycosts.h"

#include <algorithm>

namespace {

// Copies timed once both costs are known: one in this many.
constexpr unsigned kMeasureEvery = 16;
// Samples of each kind taken one after another at first.
constexpr unsigned kFirstSamples = 8;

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
    return whole && !IsFinestDecision(m_nDecisions);
}

bool CCopyCosts::IsFinestDecision(unsigned decision)
{
    return decision % (2 * kMeasureEvery) == kMeasureEvery;
}

bool CCopyCosts::WantsFinest() const
{
    return m_nWholeSamples > 0 && IsFinestDecision(m_nDecisions + 1);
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
    // The first timed copy of each kind also pays for what the server sets
    // up once (its clip region, its buffers): its time is left out.
    if (!m_bFirstSeen[whole]) {
        m_bFirstSeen[whole] = true;
        return;
    }
    // A whole copy is one rectangle over every pixel.
    const double pixels = double(whole ? fullArea : area);
    const double count = double(whole ? 1 : rects);
    unsigned& samples = whole ? m_nWholeSamples : m_nRectSamples;
    // The first samples count fully, later ones fade by an eighth each.
    const double keep = samples < kFirstSamples ? 1.0 : 1.0 - 1.0 / double(kFirstSamples);
    ++samples;
    Sums& sums = m_sums[whole];
    sums.pixels2 = sums.pixels2 * keep + pixels * pixels;
    sums.pixelsRects = sums.pixelsRects * keep + pixels * count;
    sums.rects2 = sums.rects2 * keep + count * count;
    sums.pixelsNs = sums.pixelsNs * keep + pixels * double(nanoseconds);
    sums.rectsNs = sums.rectsNs * keep + count * double(nanoseconds);
    Fit();
}

void CCopyCosts::Fit()
{
    // Least squares over both kinds of copies, each kind remembering its
    // own: a copy of a few rectangles over most pixels then tells about
    // pixels, and its noise is not charged to its few rectangles.
    const Sums& w = m_sums[1];
    const Sums& r = m_sums[0];
    const double aa = w.pixels2 + r.pixels2, ar = w.pixelsRects + r.pixelsRects;
    const double rr = w.rects2 + r.rects2, at = w.pixelsNs + r.pixelsNs;
    const double rt = w.rectsNs + r.rectsNs;
    if (aa <= 0)
        return;
    const double det = aa * rr - ar * ar;
    if (det > 1e-9 * aa * rr) {
        m_pixelNs = (at * rr - rt * ar) / det;
        m_rectNs = (rt * aa - at * ar) / det;
    } else {
        // Only whole copies so far: every pixel pays for the copy.
        m_pixelNs = at / aa;
        m_rectNs = 0;
    }
    if (m_rectNs < 0) {
        m_pixelNs = at / aa;
        m_rectNs = 0;
    } else if (m_pixelNs < 0) {
        m_pixelNs = 0;
        m_rectNs = rr > 0 ? rt / rr : 0;
    }
}
