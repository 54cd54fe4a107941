/*
 * Gathers MIME types from Qt's image readers and the program's own formats, then looks up their
 * file name patterns in the MIME database.
 */
#include "window/readable_types.h"

#include <QImageReader>
#include <QMimeDatabase>

#include "formats/picture_formats.h"

QStringList ReadableMimeTypes() {
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) types << QString::fromLatin1(type);
    // The formats the program decodes itself, whether or not Qt has a reader for them.
    for (const TPictureFormat* format : PictureFormats())
        if (format->mimeType && !types.contains(QLatin1String(format->mimeType))) types << QString::fromLatin1(format->mimeType);
    // ReadablePatterns walks this order, so it settles the order of the patterns too.
    types.sort();
    return types;
}

QStringList ReadablePatterns() {
    QStringList patterns;
    const QMimeDatabase mimes;
    // A type unknown to the database has no patterns and adds nothing.
    for (const QString& type : ReadableMimeTypes())
        for (const QString& pattern : mimes.mimeTypeForName(type).globPatterns())
            if (!patterns.contains(pattern)) patterns << pattern;
    return patterns;
}
