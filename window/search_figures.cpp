/*
 * Turns a search's counters into translated text, with English digit grouping whatever the user's
 * locale.
 */
#include "window/search_figures.h"
#include "core/search/square_finder.h"

#include <QLocale>

QString DescribeSearch(const TScanStats& stats) {
    const QLocale english(QLocale::English);  // "69,892": thousands grouped with commas
    auto figure = [&english](std::int64_t n) { return english.toString(static_cast<qlonglong>(n)); };
    // Rounds to the nearest microsecond: a count of 1499 gives 1, 1500 gives 2.
    const std::int64_t microseconds = (stats.elapsed.count() + 500) / 1000;
    return QObject::tr("Last search: %1 µs\nProbe positions tried: %2\nProbes passed: %3\n"
                       "Windows read by the locates: %4\nLines added: %5")
        .arg(figure(microseconds), figure(stats.probes), figure(stats.passed), figure(stats.windows),
             figure(stats.added));
}
