#pragma once

// Why not QSaveFile: on a full disk, Qt 6.4's QSaveFile::commit() returns
// true after a write that the disk cut short (4 MiB in one write() onto a
// 1 MiB disk: write() returns the part written and records no error, and
// commit() replaces the old file with the truncated one). It also replaces
// a FIFO or a device at its path with a regular file instead of refusing it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

// What a new file holds, written by the caller to its descriptor from the
// start, as it is made (a file too large to hold whole is never held). It
// throws TUserError to give up: the new file then goes, and nothing else
// changes.
using TFileContent = std::function<void(int fd)>;

// Makes bytes the whole content of the regular file at path, or of the file
// that path's links lead to (the links stay). Writes a new file beside it,
// flushes it to the disk and only then renames it over the old one, so that
// a failure leaves the old file, or no file, as it was: never half a file.
// A new file gets the usual permissions, a replaced one keeps its own.
//
// Refuses, without opening it and leaving it as it is, anything at path
// that is not a regular file: a FIFO (opening one would block), a device
// (writing one would damage what it stands for), a socket or a folder.
//
// The new file has no name while it is written where the file system allows
// it (O_TMPFILE) and /proc lets it be linked in (asked before writing, so
// that the content is written once), and is linked in beside the
// old one only when whole: a save ended even by SIGKILL leaves nothing.
// Elsewhere it is named NAME.saving-XXXX while written, and a signal that
// ends the program arriving meanwhile removes it first (TSavingNameGuard).
// unnamedFirst false writes the named file at once (for tests).
//
// Throws TUserError with the reason: "the disk is full", "not a regular
// file: it is a FIFO, left as it is", the system's reason otherwise.
void ReplaceFile(const QString& path, const TFileContent& content, bool unnamedFirst = true);
void ReplaceFile(const QString& path, const QByteArray& bytes, bool unnamedFirst = true);

// Writes bytes as a file that was not there: at path if nothing is there,
// not even a link or a FIFO, else at the first of the names that nextName
// gives in turn (none: fails) where nothing is. Replaces nothing, follows
// no link at the name, and is written as ReplaceFile writes: whole and on
// the disk before it has its name, nothing left behind on failure. Returns
// the name it took. Throws TUserError with the reason.
// REQUIRES: nextName's names are in path's folder.
QString WriteNewFile(const QString& path, const TFileContent& content, const std::function<QString()>& nextName);
QString WriteNewFile(const QString& path, const QByteArray& bytes, const std::function<QString()>& nextName);

// Writes bytes whole to fd; throws TUserError with ReplaceFile's reason.
void WriteAllTo(int fd, std::span<const std::uint8_t> bytes);

// The reason that ReplaceFile gives for a system error (an errno value).
QString WriteFailureReason(int error);
