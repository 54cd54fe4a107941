#pragma once

#include <sys/types.h>

#include <string>

// What a file that is not a regular file is, for a reason a user reads:
// "a folder", "a FIFO", "a socket", "a character device", "a block device",
// or "neither a file nor a folder".
const char* FileKind(mode_t mode);

// Why a file of this kind is not read as a picture: "it is a folder, not a
// file", or "not a regular file (a FIFO)" and so on.
// REQUIRES: !S_ISREG(mode).
std::string NotReadableReason(mode_t mode);
