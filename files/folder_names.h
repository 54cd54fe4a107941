#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The names in folder, every byte kept (see file_name_bytes.h), "." and ".."
// left out, in no order. Empty for a folder that cannot be listed.
QStringList FolderNames(const QString& folder);

// The names in folder as FolderNames gives them. Throws TUserError with the
// system's reason when folder cannot be listed: it cannot be opened, or
// reading its entries fails part way.
QStringList ListedFolderNames(const QString& folder);

// The names in folder as ListedFolderNames gives them, as bytes, in the
// order of their bytes rather than the locale's: the same folder gives the
// same order on every machine, and --recursive and the window's folder walk
// take a folder's files in the same order. Throws as ListedFolderNames.
std::vector<QByteArray> SortedFolderNames(const QString& folder);

// The file that path names on disk. Qt's file dialog lists a name that is
// no UTF-8 decoded, its odd bytes made U+FFFD, and gives that back: no such
// file exists. Such a name is matched against the real names of its folder;
// the one name that decodes to it is taken. Any other path, or a name that
// matches none or several, is given back as it is.
QString FileOnDisk(const QString& path);
