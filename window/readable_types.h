#pragma once

#include <QStringList>

// The picture types the program reads, as the Open dialog offers them and as
// the folder's next and previous pictures are chosen: Qt's readers' MIME
// types and those of the formats the program decodes itself (TIFF, which
// Qt reads only through a plugin).

// The MIME types, sorted.
QStringList ReadableMimeTypes();

// The file name patterns of those types ("*.png", "*.jpg", ...), each once,
// in the order of the types. A file's type is told by its content, so a name
// is only how a picture is recognised among other files.
QStringList ReadablePatterns();
