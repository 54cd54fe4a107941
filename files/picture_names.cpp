/*
 * Judges a file by its name alone: the path's last suffix is looked up in a set gathered from Qt's
 * image readers, the MIME database and the table of formats. The same test decides which exception
 * a failed read ends in.
 */
#include "files/picture_names.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>

#include "files/not_a_picture.h"
#include "formats/picture_formats.h"

namespace {

// Every extension of the formats read, lower case: Qt's readers' own names
// and their types' suffixes, and the table's.
QSet<QString> PictureExtensions() {
    QSet<QString> extensions;
    const QMimeDatabase mimes;
    const auto addType = [&](const QString& type) {
        for (const QString& suffix : mimes.mimeTypeForName(type).suffixes()) extensions.insert(suffix.toLower());
    };
    for (const QByteArray& format : QImageReader::supportedImageFormats()) extensions.insert(QString::fromLatin1(format).toLower());
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) addType(QString::fromLatin1(type));
    for (const TPictureFormat* format : PictureFormats()) {
        if (format->mimeType) addType(QString::fromLatin1(format->mimeType));
        // Goes in without its case being lowered, so the table must spell it in lower case or no
        // lookup will match it.
        if (format->fallbackExtension) extensions.insert(QString::fromLatin1(format->fallbackExtension));
    }
    return extensions;
}

}  // namespace

bool NamedAsPicture(const QString& path) {
    static const QSet<QString> extensions = PictureExtensions();  // made once, safely from any thread
    // Just what follows the last dot counts: "scan.tar.PNG" gives "png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !suffix.isEmpty() && extensions.contains(suffix);
}

void ThrowAsNamed(const QString& path, const TNotAPicture& reason) {
    if (NamedAsPicture(path)) throw TUserError(reason.what());
    throw reason;
}
