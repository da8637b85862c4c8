/*
 * Turns pictures into square PNG icons held in memory. The list Load returns is in the form
 * Rasterise takes, which has Square make one picture per size and encodes each. An unreadable file
 * gives an empty list, and that in turn gives no icons.
 */
#include "platform/desktop/shellicons.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace {

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

const QList<int>& CShellIcons::Sizes()
{
    static const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QList<QImage> CShellIcons::Load(const QString& fileName)
{
    QList<QImage> images;
    QImageReader reader(fileName);
    const int count = reader.imageCount();
    // A count of 0 still gets one read, since a format may not report its count.
    for (int i = 0; i < qMax(count, 1); ++i) {
        if (count > 1 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            break;
        images.append(image);
    }
    return images;
}

QList<std::pair<int, QByteArray>> CShellIcons::Rasterise(const QList<QImage>& images)
{
    QList<std::pair<int, QByteArray>> icons;
    int largest = 0;
    for (const QImage& image : images)
        largest = qMax(largest, qMin(image.width(), image.height()));
    for (int size : Sizes()) {
        // The break relies on Sizes() ascending: with a largest extent of 40, 16, 24 and 32 are
        // made and 48 ends the loop.
        if (size > largest && size != Sizes().first())
            break;
        const QImage icon = Square(images, size);
        if (icon.isNull())
            break; // no picture given: nothing to write
        icons.append({size, PngBytes(icon)});
    }
    return icons;
}

QImage CShellIcons::Square(const QList<QImage>& images, int size)
{
    // The smallest picture at least as large, else the largest there is.
    const QImage* best = nullptr;
    for (const QImage& image : images) {
        if (image.isNull())
            continue;
        const int extent = qMin(image.width(), image.height());
        const int bestExtent = best ? qMin(best->width(), best->height()) : 0;
        // For size 32 and extents 16, 48, 256: 16 is taken first, 48 replaces it, and 256 loses to
        // the closer 48.
        if (!best || (extent >= size && (bestExtent < size || extent < bestExtent)) ||
            (bestExtent < size && extent > bestExtent))
            best = &image;
    }
    if (!best)
        return QImage();
    if (best->width() == size && best->height() == size)
        return best->convertToFormat(QImage::Format_ARGB32);
    const QImage scaled = best->scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, which would show in the margins.
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // A 64x32 picture at size 32 scales to 32x16 and is drawn at (0, 8).
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return square;
}
