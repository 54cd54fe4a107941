#pragma once

#include "core/picture/user_error.h"

// The reason a file was not read when nothing in it tells a picture format:
// no format the program knows recognises its first bytes or claims its
// extension, and none of Qt's readers recognises it either (a notes.txt, a
// Thumbs.db). Never thrown for a picture of a known format that is damaged,
// whatever its damage: that is a plain TUserError. Copyable.
class TNotAPicture : public TUserError {
public:
    using TUserError::TUserError;
};

// The reason for a file in which no reader recognises anything.
inline constexpr const char* kNoPictureReadHere = "not a picture it reads (BMP, PNG, JPEG, TIFF, \u2026)";
