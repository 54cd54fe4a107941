#pragma once

#include <QString>
#include <cstdio>
#include <exception>

// Writes "blacksquares: TEXT" and a line break to stream: always one line,
// whatever TEXT holds. A file name may hold a line break or a terminal's
// escape sequence; control characters are written as \n, \r, \t, \xHH or
// \uHHHH instead, so that every failure stays one line a script can read
// and nothing in a name can drive the terminal. A name's bytes that are no
// UTF-8 are written \xhh (ShownFileName).
void PrintErrorLine(std::FILE* stream, const QString& text);

// "NAME: REASON" for a failure about the file at path, its name in the
// system's own separators; "NAME#page=N: REASON" for one about its page N
// (page > 0), as the outputs of --find name a page.
QString FileFailure(const QString& path, const QString& reason, int page = 0);

// text with its control characters escaped as PrintErrorLine writes them.
QString OneLine(const QString& text);

// "internal error: WHAT" for an exception that is neither a TUserError (a
// reason meant for the user) nor std::bad_alloc: a fault of the program,
// told apart from any file's reason.
QString InternalError(const std::exception& e);
