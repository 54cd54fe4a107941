#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/pixel_surface.h"

// The most bytes a list of names (--files-from) may have: a million names
// of 64 bytes, and room to spare.
inline constexpr std::int64_t kMaxListBytes = 64 << 20;

// The names in the bytes of a list: one a line, or with nul each ended by a
// NUL byte. The last name needs no end; empty names are skipped (a blank
// line is no file). A list whose every line ends in CR LF (written on
// Windows) has the CRs taken off. A name "-" is the file of that name, never standard
// input. Throws TUserError when a line-separated list holds a NUL byte (a
// list meant for --null).
QStringList NamesInList(const QByteArray& bytes, bool nul);

// The bytes of the list named file ("-": standard input). Only a regular
// file, a pipe or a FIFO is read, and a FIFO with nobody writing to it reads
// as empty instead of waiting. Throws TUserError with the reason, without
// naming the file, when it cannot be read or holds more than kMaxListBytes.
QByteArray ReadList(const QString& file);

// names with every folder among them replaced by the files beneath it:
// depth first, each folder's entries in the byte order of their names,
// hidden ones too. Links to files are taken (a broken one too, so that its
// reading names it as a failure); links to folders are not followed, so
// that no tree is searched twice or without end. A folder that cannot be
// listed stays as itself, for its reading to fail with the reason.
// beneath, when given, gets a flag for each name given back: true for a
// file found beneath a folder named, false for a name as it was named.
QStringList WithFoldersExpanded(const QStringList& names, std::vector<bool>* beneath = nullptr);

// True if name is a folder, through links.
bool IsFolder(const QString& name);

// ReadNamedPicture, but a folder is refused with what to do about it:
// without recursive, that --recursive searches it; with it, that it cannot
// be listed and the system's reason (WithFoldersExpanded left it). Throws
// TUserError as
// ReadNamedPicture does.
TPixelSurface ReadListedPicture(const QString& name, bool recursive);

// The reason name could not be read or opened, as ReadListedPicture gives
// it: a folder's with what to do about it, any other unchanged.
std::string ListedReason(const QString& name, bool recursive, const std::string& reason);
