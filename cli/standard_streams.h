#pragma once

#include <cstdio>
#include <string>

// Opens each of standard input, output and error that is closed on
// /dev/null, so that no file the program opens later takes descriptor 0, 1
// or 2 and receives what was meant for the stream. Each is opened in the
// direction the stream is not used in (input for writing, output and error
// for reading): a write to an output that was closed then fails with "Bad
// file descriptor" and is reported, instead of vanishing. Call first thing
// in main, before anything opens a file.
void OpenClosedStandardStreams();

// Writes line and a newline to stream. Gives 0, or the errno of the failure.
int PutLine(std::FILE* stream, const std::string& line);

// Flushes stream. Gives 0, or the errno of the failure.
int Flush(std::FILE* stream);
