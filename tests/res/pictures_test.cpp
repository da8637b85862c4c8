/*
 * Checks the toolbar strips and icons in two ways, first as raw bytes and then as pictures decoded
 * by QImage. The parameterised tests take a resource id, and RegisteredResources installs the
 * tables before the lookup turns that id into a path. ReadAll fetches the bytes, U16 and U32 pick
 * out fields, and ExpectInfoHeader checks the header and palette that both file kinds contain. The
 * plain tests at the end name their paths directly and need no registered tables.
 */
#include "registeredresources.h"
#include "res/resource.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <set>

namespace {

// Builds the value from the lowest byte up, so 28 00 00 00 gives 40 on any host. The cast to
// uint8_t comes first because char may be signed, and a byte such as 0x80 would otherwise set the
// upper bits too. The caller must ensure that at + 3 is inside the array.
std::uint32_t U32(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t U16(const QByteArray& b, int at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

// A file that can't be opened gives an empty array, which the size assertion in the calling test
// then reports.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The standard 16-colour palette, as 0xRRGGBB.
const std::uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// A 4-bit BITMAPINFOHEADER with its 16-colour palette, at offset `at`.
void ExpectInfoHeader(const QByteArray& b, int at, int width, int height)
{
    // The 64 is 16 palette entries of 4 bytes; this check keeps the reads below in range. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_GE(b.size(), at + 40 + 64);
    EXPECT_EQ(U32(b, at), 40u);
    EXPECT_EQ(int(U32(b, at + 4)), width);
    EXPECT_EQ(int(U32(b, at + 8)), height);
    EXPECT_EQ(U16(b, at + 12), 1);  // planes
    EXPECT_EQ(U16(b, at + 14), 4);  // bits per pixel
    EXPECT_EQ(U32(b, at + 16), 0u); // BI_RGB: uncompressed
    // Zero in this field stands for the full palette of the bit depth, which is 16 entries at 4
    // bits.
    const std::uint32_t used = U32(b, at + 32);
    EXPECT_TRUE(used == 0 || used == 16) << used;
    for (int i = 0; i < 16; ++i) {
        // Stored as blue, green, red, 0: read little-endian that is 0x00RRGGBB.
        EXPECT_EQ(U32(b, at + 40 + 4 * i), kVga[i]) << "palette entry " << i;
    }
}

struct StripCase
{
    UINT id;
    int width;
    int images;
};

class ToolbarBitmap : public RegisteredResources, public ::testing::WithParamInterface<StripCase>
{
};

TEST_P(ToolbarBitmap, IsAnUncompressedFourBitStrip)
{
    const StripCase c = GetParam();
    const QString path = AfxFindBitmapPath(c.id);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray b = ReadAll(path);
    ASSERT_GE(b.size(), 14 + 40 + 64) << "resource not reachable: " << path.toStdString();
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(U32(b, 2), std::uint32_t(b.size()));
    EXPECT_EQ(U32(b, 10), 14u + 40 + 64);
    ExpectInfoHeader(b, 14, c.width, 15);
    // Rows are padded to whole 32-bit units. Width 32 gives 128 bits, or 16 bytes; width 192 gives
    // 768 bits, or 96 bytes. With 15 rows the files are 358 and 1558 bytes long.
    const int stride = (c.width * 4 + 31) / 32 * 4;
    EXPECT_EQ(b.size(), 14 + 40 + 64 + stride * 15);
    EXPECT_EQ(c.width, 16 * c.images);

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, 15));
}

// Each image is drawn on the toolbar grey, shows a picture, and differs
// from its neighbours.
TEST_P(ToolbarBitmap, ImagesAreDistinctPicturesOnGrey)
{
    const StripCase c = GetParam();
    const QImage image(AfxFindBitmapPath(c.id));
    ASSERT_EQ(image.width(), c.width);
    std::set<QByteArray> seen;
    for (int n = 0; n < c.images; ++n) {
        SCOPED_TRACE("image " + std::to_string(n));
        // Four bytes a pixel leave no row padding, so the tile's buffer is exactly the 960 bytes
        // compared below.
        const QImage tile = image.copy(16 * n, 0, 16, 15).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(tile.pixel(0, 0), qRgb(192, 192, 192));
        std::set<QRgb> colours;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                colours.insert(tile.pixel(x, y));
        EXPECT_GE(colours.size(), 2u);
        // The byte array copies the pixels, so the key outlives the tile. Insertion fails when an
        // equal tile is already in the set, which catches a repeat of any earlier image and not
        // just of the one before.
        EXPECT_TRUE(
            seen.insert(QByteArray(reinterpret_cast<const char*>(tile.constBits()), 16 * 15 * 4))
                .second);
    }
}

INSTANTIATE_TEST_SUITE_P(Res, ToolbarBitmap,
                         ::testing::Values(StripCase{IDR_MAINFRAME, 32, 2},
                                           StripCase{IDR_ZELVITYPE, 192, 12}),
                         [](const auto& info) { return "Bitmap" + std::to_string(info.param.id); });

class Icon : public RegisteredResources, public ::testing::WithParamInterface<UINT>
{
};

TEST_P(Icon, IsOneThirtyTwoPixelSixteenColourImage)
{
    const QString path = AfxFindIconPath(GetParam());
    ASSERT_FALSE(path.isEmpty());
    const QByteArray b = ReadAll(path);
    ASSERT_GE(b.size(), 6 + 16) << "resource not reachable: " << path.toStdString();
    EXPECT_EQ(U16(b, 0), 0);
    EXPECT_EQ(U16(b, 2), 1); // icon
    EXPECT_EQ(U16(b, 4), 1); // one image
    EXPECT_EQ(std::uint8_t(b[6]), 32);
    EXPECT_EQ(std::uint8_t(b[7]), 32);
    EXPECT_EQ(std::uint8_t(b[8]), 16); // colours
    EXPECT_EQ(U16(b, 12), 4);          // bits per pixel
    const std::uint32_t size = U32(b, 14), offset = U32(b, 18);
    EXPECT_EQ(offset + size, std::uint32_t(b.size()));
    // Colour bits (16 bytes a row) and the mask (4 bytes a row) follow.
    EXPECT_EQ(size, 40u + 64 + 32 * 16 + 32 * 4);
    // An icon's header counts the colour rows and the mask rows together, so a height of 32 is
    // stored as 64.
    ExpectInfoHeader(b, int(offset), 32, 64);

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 32));
    ASSERT_TRUE(image.hasAlphaChannel());
    int clear = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            clear += qAlpha(image.pixel(x, y)) == 0;
    EXPECT_GT(clear, 0);       // the shape has a transparent surround
    EXPECT_LT(clear, 32 * 16); // and fills most of the square
}

INSTANTIATE_TEST_SUITE_P(Res, Icon, ::testing::Values(IDR_MAINFRAME, IDR_ZELVITYPE),
                         [](const auto& info) { return "Icon" + std::to_string(info.param); });

TEST(Pictures, ProgramAndDocumentIconsDiffer)
{
    const QImage app(":/res/icon128.ico"), doc(":/res/icon129.ico");
    ASSERT_FALSE(app.isNull());
    ASSERT_FALSE(doc.isNull());
    EXPECT_NE(app, doc);
}

// The desktop's icon theme gets the same two pictures, scaled without smoothing.
TEST(Pictures, ThemeIconsMatchTheProgramIcons)
{
    const QString source = qEnvironmentVariable("ZELVI_SOURCE_DIR");
    if (source.isEmpty())
        GTEST_SKIP() << "ZELVI_SOURCE_DIR not set";
    struct Case
    {
        const char* name;
        const char* ico;
    };
    for (const Case& c :
         {Case{"zelvi", ":/res/icon128.ico"}, Case{"zelvi-document", ":/res/icon129.ico"}}) {
        const QImage ico = QImage(QString::fromUtf8(c.ico)).convertToFormat(QImage::Format_ARGB32);
        for (int size : {32, 48, 64, 128, 256}) {
            const QString path = QString("%1/data/icons/%2x%2/%3.png")
                                     .arg(source)
                                     .arg(size)
                                     .arg(QString::fromUtf8(c.name));
            SCOPED_TRACE(path.toStdString());
            const QImage png = QImage(path).convertToFormat(QImage::Format_ARGB32);
            // A missing or unreadable file gives a null image of size 0 by 0, which stops the test
            // here.
            ASSERT_EQ(png.size(), QSize(size, size));
            // By default scaled() picks existing pixels without blending, so an icon enlarged by
            // repeating pixels shrinks back to the original, even from 48, where the factor is
            // 1.5.
            EXPECT_EQ(png.scaled(32, 32), ico);
        }
    }
}

} // namespace
