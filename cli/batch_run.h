#pragma once

#include <QString>
#include <cstdio>
#include <functional>

#include "cli/command_line.h"
#include "core/picture/pixel_surface.h"

// Runs --find over the named pictures (options.Batch()): up to options.jobs
// pictures are read and searched at once, each on its own and with a fresh
// find list, so that each finds exactly what a run of its own would. What
// each picture gave goes to out in options.format, in the order the pictures
// were named, as soon as those before it are written. A picture that cannot
// be read gets one line on err naming it and the reason, and the others go
// on. With several pictures, err gets a line summing up; when err is a
// terminal, also a progress line, erased at the end. With one picture, the
// search's elapsed text goes to err as in a single run.
// Gives back the exit status: 0 every picture searched, 1 any not, or out
// not written. The reason for a picture is a TUserError's; any other
// exception while a picture is read or searched is a fault of the program,
// told as "internal error: ...", never as the picture's reason.
//
// read reads a picture as named, from any thread; empty: ReadNamedPicture.
using TPictureReader = std::function<TPixelSurface(const QString& name)>;
int RunBatch(const TCommandLine& options, std::FILE* out, std::FILE* err, const TPictureReader& read = {});
