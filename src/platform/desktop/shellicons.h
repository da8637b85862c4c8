#pragma once
// The program's and its document type's icons as the desktop's icon theme
// takes them: square PNG pictures of the theme's sizes, made from whatever
// pictures the program has.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <utility>

class CShellIcons
{
public:
    // The sizes of the hicolor theme's folders that are written.
    static const QList<int>& Sizes();
    // Every picture of an icon file (an .ico holds several sizes).
    static QList<QImage> Load(const QString& fileName);
    // The size and PNG bytes of each icon to write: every size up to the
    // largest picture (scaling up only blurs), and the smallest size in any
    // case; none when no picture is given.
    static QList<std::pair<int, QByteArray>> Rasterise(const QList<QImage>& images);
    // One square picture of the size from the best fitting of the pictures:
    // the smallest at least as large, else the largest, centred on
    // transparency; null when there is none.
    static QImage Square(const QList<QImage>& images, int size);
};
