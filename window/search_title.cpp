/*
 * Joins the picture's title, the count of squares and the time.
 */
#include "window/search_title.h"

#include <QObject>

QString SearchTitle(const QString& pictureTitle, std::int64_t squares, const QString& elapsed) {
    if (pictureTitle.isEmpty()) return elapsed;
    const QString count = squares == 1 ? QObject::tr("1 square") : QObject::tr("%1 squares").arg(squares);
    // One arg call fills all three places, so a "%2" in a picture's name stays text.
    return QObject::tr("%1 — %2 — %3").arg(pictureTitle, count, elapsed);
}
