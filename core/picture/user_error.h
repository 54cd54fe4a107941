#pragma once

#include <stdexcept>

// A failure the user can act on, its what() the reason in plain words ("the
// picture's data ends early", "not a regular file"). Only these reach the
// user as the reason a file failed: any other exception is a fault of the
// program, and is reported as one, never as the file's reason.
// Copyable.
class TUserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
