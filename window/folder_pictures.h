#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The pictures of folder that the Open dialog's "All pictures" shows there:
// files and links to files, not hidden, whose names match one of patterns
// in any letter case (a camera's IMG_0001.JPG too). FIFOs, devices and
// sockets are left out: a viewer has nothing to show of them; a file that
// cannot be read is listed, for opening it to say why. Names only,
// in the byte order of their names, the order in which --recursive takes a
// folder's files. Empty for a folder that cannot be listed.
QStringList PicturesInFolder(const QString& folder, const QStringList& patterns);

// The name in names (in PicturesInFolder's order) that comes next after
// current going forward, or before it going back, passing over those that
// skip holds; empty when there is none. current need not be in names (its
// file may be gone, or named unlike a picture): its place is where its name
// would sort.
QString NameBeside(const QStringList& names, const QString& current, bool forward, const QSet<QString>& skip);
