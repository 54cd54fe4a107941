#include "window/readable_types.h"

#include <QImageReader>
#include <QMimeDatabase>

QStringList ReadableMimeTypes() {
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) types << QString::fromLatin1(type);
    types.sort();
    return types;
}

QStringList ReadablePatterns() {
    QStringList patterns;
    const QMimeDatabase mimes;
    for (const QString& type : ReadableMimeTypes())
        for (const QString& pattern : mimes.mimeTypeForName(type).globPatterns())
            if (!patterns.contains(pattern)) patterns << pattern;
    return patterns;
}
