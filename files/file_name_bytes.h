#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A file's name on this system is bytes, not text: a name written in
// Latin-1 ("caf\xe9.pbm") is as good a name as any, though it is no UTF-8.
// Qt decodes names as UTF-8 and makes such bytes U+FFFD, after which the
// file cannot be found again. Names that come from outside (the command
// line, lists of names, folders) are held as QStrings that map back to
// their bytes exactly: a byte that is not part of valid UTF-8 is held as
// the lone surrogate U+DC80 ... U+DCFF, which valid UTF-8 never gives.

// The name these bytes make, every byte kept.
QString FileNameFromBytes(const QByteArray& bytes);

// The bytes of name: each byte held as a surrogate given back, the rest in
// UTF-8. FileNameBytes(FileNameFromBytes(b)) == b for any b; for a name
// Qt made, the bytes Qt would open (QFile::encodeName).
QByteArray FileNameBytes(const QString& name);

// The local file that url names, every byte kept: a file manager writes a
// name that is no UTF-8 as %XX escapes of its bytes, which QUrl's own
// toLocalFile() would make U+FFFD. A file on another host keeps
// toLocalFile()'s "//host/path".
// REQUIRES: url.isLocalFile().
QString FileNameOfUrl(const QUrl& url);

// name as a person reads it: each byte held as a surrogate written \xhh.
QString ShownFileName(const QString& name);

// name in a form that maps back to its bytes, for output read by programs:
// each backslash doubled and each byte held as a surrogate written \xhh.
// Undone by reading "\\" as a backslash and "\xhh" as the byte hh.
QString ReversibleFileName(const QString& name);
