// A view's surface on a scaled screen: each star pixel is n x n device
// pixels, n the whole part of the scale, from the device pixel Qt puts the
// view's origin at; what is left over is black.
#include "platform/present/viewsurface.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ScaleCase
{
    double ratio;
    int block;
};

const ScaleCase kScales[] = {{1.0, 1}, {1.25, 1}, {1.5, 1}, {1.75, 1},
                             {2.0, 2}, {2.5, 2},  {3.0, 3}};

TEST(ViewSurface, StarPixelsAreTheWholePartOfTheScale)
{
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(CViewSurface::BlockFor(c.ratio), c.block);
        CViewSurface surface;
        ASSERT_TRUE(surface.Resize(101, 51, c.ratio));
        EXPECT_EQ(surface.Block(), c.block);
        // As many star pixels as fit the view's device pixels.
        EXPECT_EQ(surface.Width(), int(std::floor(101 * c.ratio)) / c.block);
        EXPECT_EQ(surface.Height(), int(std::floor(51 * c.ratio)) / c.block);
    }
}

TEST(ViewSurface, ANewScaleIsANewSurface)
{
    CViewSurface surface;
    ASSERT_TRUE(surface.Resize(100, 50, 2.0));
    EXPECT_FALSE(surface.Resize(100, 50, 2.0));
    EXPECT_TRUE(surface.Resize(100, 50, 1.5));
    EXPECT_EQ(surface.Width(), 150);
}

// A surface with one star pixel in a colour of its own at (x, y), drawn at
// a logical offset into an image of device pixels at the ratio.
QImage DrawnWithOnePixel(CViewSurface& surface, double ratio, int x, int y, QPoint offset)
{
    DeviceContextState& s = surface.State();
    s.bits[y * s.stride + x] = 0xFF00FF00u;
    QImage device(int(std::ceil((offset.x() + 60) * ratio)),
                  int(std::ceil((offset.y() + 40) * ratio)), QImage::Format_RGB32);
    device.fill(Qt::red);
    device.setDevicePixelRatio(ratio);
    QPainter painter(&device);
    painter.translate(offset);
    surface.Draw(painter, QRegion(0, 0, 60, 40));
    return device;
}

TEST(ViewSurface, EachStarPixelIsASquareOfDevicePixels)
{
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.ratio);
        CViewSurface surface;
        surface.Resize(60, 40, c.ratio);
        const QPoint offset(3, 5);
        const QImage device = DrawnWithOnePixel(surface, c.ratio, 7, 4, offset);
        // Qt rounds the view's origin to the nearest device pixel.
        const int ox = qRound(offset.x() * c.ratio), oy = qRound(offset.y() * c.ratio);
        int lit = 0;
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x) {
                if (device.pixel(x, y) != 0xFF00FF00u)
                    continue;
                ++lit;
                EXPECT_TRUE(x >= ox + 7 * c.block && x < ox + 8 * c.block) << x;
                EXPECT_TRUE(y >= oy + 4 * c.block && y < oy + 5 * c.block) << y;
            }
        EXPECT_EQ(lit, c.block * c.block);
    }
}

TEST(ViewSurface, WhatNoStarPixelCoversIsBlack)
{
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.ratio);
        CViewSurface surface;
        surface.Resize(60, 40, c.ratio);
        const QImage device = DrawnWithOnePixel(surface, c.ratio, 0, 0, QPoint(0, 0));
        // The view's own device pixels: none keeps what was there before.
        const int w = qRound(60 * c.ratio), h = qRound(40 * c.ratio);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_NE(device.pixel(x, y), QColor(Qt::red).rgb()) << x << "," << y;
    }
}

TEST(ViewSurface, LogicalAreasCoverTheirStarPixels)
{
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.ratio);
        CViewSurface surface;
        surface.Resize(200, 100, c.ratio);
        const QRect stars(10, 6, 5, 3);
        const QRect logical = surface.ToLogical(stars);
        // Every device pixel of the star pixels lies inside the logical area.
        EXPECT_LE(logical.left() * c.ratio, stars.left() * c.block);
        EXPECT_GE((logical.right() + 1) * c.ratio, (stars.right() + 1) * c.block);
        EXPECT_TRUE(surface.FromLogical(logical).contains(stars));
    }
}

} // namespace
