#pragma once

#include <cstdio>

#include "cli/command_line.h"

// Runs --find and --save without a window: reads the picture, blackens near
// black, places squares, saves, then searches. The lines that the search
// adds to a fresh find list go to out, one a line, and nothing else; the
// search's elapsed text and any error (one line naming the file and the
// reason) go to err. Gives back the exit status: 0 done, 1 a picture that
// cannot be read or saved.
int RunWithoutWindow(const TCommandLine& options, std::FILE* out, std::FILE* err);
