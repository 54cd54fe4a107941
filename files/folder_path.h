#pragma once

#include <QString>
#include <optional>
#include <string>

// Why a folder could not be made: the name on the way that stopped it, and
// the reason ("it is a file, not a folder").
struct TFolderFailure {
    QString name;
    std::string reason;
};

// Makes the folder path and each folder on the way to it that is not there,
// as `mkdir -p` does: each one made with mode 0777 less the umask, a link
// to a folder on the way followed, nothing made past a name that is not a
// folder. Nothing when path is a folder at the end, made or already there.
std::optional<TFolderFailure> MakeFolderPath(const QString& path);
