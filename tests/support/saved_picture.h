#pragma once

// Pictures as the tests draw them: white, with black 10 x 10 squares.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

// A white picture of size with a black 10 x 10 square at each corner given
// (its top left pixel).
inline QImage SquaresPicture(QSize size, const QList<QPoint>& corners) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QPoint corner : corners)
        for (int dy = 0; dy < 10; ++dy)
            for (int dx = 0; dx < 10; ++dx) image.setPixel(corner.x() + dx, corner.y() + dy, qRgb(0, 0, 0));
    return image;
}

// Corners as the lists show them, "x,y" each.
inline QList<QPoint> CornersOf(const QStringList& lines) {
    QList<QPoint> corners;
    for (const QString& line : lines) corners.append({line.section(',', 0, 0).toInt(), line.section(',', 1, 1).toInt()});
    return corners;
}

// SquaresPicture saved at path, in the format its name ends with, as
// another program writes it.
inline void SavePicture(const QString& path, QSize size, const QList<QPoint>& corners) {
    QVERIFY(SquaresPicture(size, corners).save(path));
}
