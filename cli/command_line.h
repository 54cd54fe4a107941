#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "cli/output_formats.h"
#include "core/search/picture_search.h"

// The most squares --place takes. The create list keeps a line for each:
// about 600 bytes a line in the window's list (0.65 GB and seconds at the
// limit) and 50 without a window. A million squares already cover most of
// the largest picture read; more would only run out of memory or time.
constexpr int kMostSquaresPlaced = 1'000'000;

// What the program was asked to do on its command line:
//   blacksquares [--place N] [--seed S] [--black-below L] [PICTURE]
//   blacksquares --find [--save FILE] [--place N] [--seed S] [--black-below L] [PICTURE]
//   blacksquares --find [--format F] [--jobs N] [--exact] [--black-below L] PICTURE...
//   blacksquares --find [...] [--recursive] [--files-from FILE [--null]] [--marked DIR] [PICTURE...]
//   blacksquares --find [...] [--not-pictures pass-over|fail] [--quiet] ...
//   blacksquares --save FILE [--place N] [--seed S] [--black-below L] [PICTURE]
// A picture named "-" is read from standard input.

// The most pictures --jobs lets one run search at once: each may hold a
// picture of up to 1.2 GB while it is read.
inline constexpr int kMaxJobs = 256;

// What --find does with a file that is no picture at all (TNotAPicture): a
// damaged picture of a known format fails whatever this says.
enum class TNotPictures {
    kPassOverBeneath,  // passed over when --recursive found it beneath a folder; a file named fails
    kPassOver,         // passed over wherever it was named
    kFail,             // counted as failed wherever it was named
};

struct TCommandLine {
    bool help = false;
    bool helpAll = false;               // help with Qt's own options too
    bool version = false;
    bool find = false;                  // list the squares found on standard output
    QString save;                       // write the picture here; empty: do not
    int place = 0;                      // random squares to place first
    std::optional<std::uint64_t> seed;  // for the squares; none: from the clock
    int blackBelow = 1;                 // pixels below this in every channel become black
    QString picture;                    // empty: the built-in picture
    QStringList pictures;               // with --find, every picture named, in order; picture is the first
    const TOutputFormat* format = &DefaultOutputFormat();  // how --find writes what it found; never null
    int jobs = 0;                       // pictures searched at once; 0: as many as the processors at hand
    bool exact = false;                 // with --find: only squares of exactly 10 x 10 (IsExactSquare)
    QString filesFrom;                  // with --find: more pictures, named in this list ("-": standard input); empty: none
    bool nulSeparated = false;          // filesFrom's names end in NUL, not a line break
    bool recursive = false;             // with --find: a folder named stands for the files beneath it
    QString marked;                     // with --find: the folder for each picture's marked page; empty: none
    TNotPictures notPictures = TNotPictures::kPassOverBeneath;  // with --find: files that are no picture
    bool quiet = false;                 // with --find: no time, summary, progress or passed-over lines

    // The pictures come from a list or folders, as many as they hold: even
    // one is a batch, its lines naming it.
    bool Listed() const { return !filesFrom.isEmpty() || recursive; }

    // --find over named pictures in a batch: several of them, an output
    // format whose lines name each picture, pictures from lists or folders,
    // or marked pages to write.
    bool Batch() const { return find && (pictures.size() > 1 || format->namesEachPicture || Listed() || !marked.isEmpty()); }

    // How each picture is searched.
    TSearchSettings Search() const { return {.blackBelow = blackBelow, .exactOnly = exact}; }

    // With --find or --save the program opens no window and needs no display.
    bool Windowless() const { return find || !save.isEmpty(); }
};

// The arguments of main, each kept byte for byte (FileNameFromBytes): a
// file's name that is no UTF-8 still names that file.
QStringList ArgumentsOf(int argc, char** argv);

// Parses arguments (the program's name first). Gives back the options, or
// sets error to one line saying what is wrong with them. Qt's own options
// (-platform, -display...) are accepted and ignored: QApplication takes them
// out itself, and a run without a window has no use for them.
std::optional<TCommandLine> ParseCommandLine(const QStringList& arguments, QString& error);

// True if the program's arguments (its name first, Qt's own options such as
// -platform still among them) ask for no window: --find, --save, --help,
// --help-all, --version, or arguments that are wrong, so that the usage error is
// reported without a display. Asked before the application object exists,
// whose kind depends on the answer.
bool AsksForNoWindow(const QStringList& arguments);

// The text of --help; with all, of --help-all, which lists Qt's options too.
QString CommandLineHelp(bool all = false);
