/*
 * Turns the program's raw arguments into a TCommandLine, or into one line of error text.
 * ParseCommandLine registers the options through Describe, converts and checks the values for a
 * single picture, then hands the same half-filled TCommandLine to ParseBatchOptions for the rules
 * about --find and several pictures. The first check that fails ends the parse. AsksForNoWindow
 * runs that whole parse for a yes or no, and CommandLineHelp builds its text from the same
 * Describe, so an option accepted and an option described come from one set of constants.
 */
#include "cli/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <limits>

#include "files/file_name_bytes.h"
#include "files/picture_writer.h"
#include "files/save_formats.h"

namespace {

// These constants are built before main, during static initialisation. The functions called in
// their texts (SaveSuffixList, OutputFormatHelp, DefaultOutputFormat) must therefore not depend on
// a global of another source file that itself needs code run to set it up, since the order between
// files is not fixed.
const QCommandLineOption kFind("find", "Search the picture and print the position of each square found, one a line.");
const QCommandLineOption kSave("save", "Write the picture (after placing squares) to FILE: " + SaveSuffixList() + '.', "FILE");
const QCommandLineOption kPlace(
    "place", QString("Place N random black squares first, as the button does (N at most %1).").arg(kMostSquaresPlaced), "N");
const QCommandLineOption kSeed("seed", "Seed for the squares' places: the same S gives the same squares.", "S");
// The default name makes parser.value(kFormat) usable when the option is absent, while
// parser.isSet(kFormat) still tells whether the user gave it. ParseBatchOptions relies on both.
const QCommandLineOption kFormat("format", "With --find: " + OutputFormatHelp() + '.', "F",
                                 QString::fromUtf8(DefaultOutputFormat().name));
const QCommandLineOption kJobs(
    "jobs", QString("With --find: search up to N pictures at once, N from 1 to %1 (default: one a processor).").arg(kMaxJobs), "N");
const QCommandLineOption kExact("exact",
                               "With --find: only squares of exactly 10 x 10; a square is left out when a whole "
                               "side of it goes on in black (a bar, a block, a thick line).");
const QCommandLineOption kFilesFrom("files-from",
                                   "With --find: also search the pictures named in FILE, one a line (- reads standard input).",
                                   "FILE");
const QCommandLineOption kNull("null", "With --files-from: the names in FILE each end in a NUL byte, not a line break.");
const QCommandLineOption kRecursive(
    "recursive", "With --find: a folder named stands for every file beneath it, in name order; links to folders are not followed.");
// The parser gets no default value here, because the default depends on how a file was reached.
// When the option is absent, ParseBatchOptions leaves options.notPictures as TCommandLine set it
// up.
const QCommandLineOption kNotPictures(
    "not-pictures",
    "With --find: what to do with a file that holds no picture at all, no format recognised in its bytes or "
    "claimed by its name (notes.txt, Thumbs.db): pass-over names it on standard error and goes on, fail counts it "
    "as failed. Default: passed over beneath a folder --recursive searches, failed when named. A damaged picture "
    "always fails.",
    "WHAT");
const QCommandLineOption kQuiet("quiet",
                               "With --find: no search time, summary, progress or passed-over lines on standard "
                               "error; failures are still written there.");
const QCommandLineOption kMarked("marked",
                                "With --find: for each picture read, write DIR/NAME.png, the picture as read (before "
                                "--black-below), with every square found outlined in red, 2 pixels wide outside it, and "
                                "ringed on a page of 2000 pixels or more; where that name is taken, NAME-2.png, "
                                "NAME-3.png... (nothing is replaced); DIR is made if missing, as mkdir -p makes it.",
                                "DIR");
const QCommandLineOption kBlackBelow(
    "black-below", "First make every pixel black whose red, green and blue are all below L (1-256; 1: none).", "L");

// The options that QApplication takes out of the arguments before the
// program sees them. Without a window there is no QApplication: they are
// accepted there and have no effect, so that one command line serves both.
struct TQtOption {
    const char* name;
    const char* valueName;  // nullptr: takes no value
    const char* description;
};
// Whether an entry has a value name matters to parsing, not just to the help: with one, "-platform
// offscreen" takes both words; without it, "offscreen" would be left over and taken for a picture.
constexpr TQtOption kQtOptions[] = {
    {"platform", "name", "Qt's platform plugin for the window: xcb, wayland, offscreen..."},
    {"platformpluginpath", "path", "Where Qt looks for platform plugins."},
    {"platformtheme", "name", "Qt's platform theme."},
    {"plugin", "plugin", "Loads an additional Qt plugin."},
    {"display", "display", "The X display to use."},
    {"style", "style", "The widget style."},
    {"stylesheet", "file", "A Qt style sheet for the window."},
    {"session", "session", "The session to restore."},
    {"name", "name", "The application's name for the window system."},
    {"qwindowgeometry", "geometry", "The window's geometry."},
    {"qwindowicon", "icon", "The window's icon."},
    {"qwindowtitle", "title", "The window's title."},
    {"dialogs", "mode", "xp or none: how Qt draws dialogs."},
    {"reverse", nullptr, "Lays the window out right to left."},
    {"widgetcount", nullptr, "Prints how many widgets were left at the end."},
};

// Describes the options; Qt's own ones appear in the help when helpAll.
void Describe(QCommandLineParser& parser, bool helpAll) {
    parser.setApplicationDescription(
        "Finds solid black 10 x 10 marks in scans and pictures: --find prints where each one is, over many pictures,\n"
        "folders and documents of pages at once, as lines, CSV or JSON, and --marked writes each page with its marks\n"
        "outlined. Without --find or --save it opens its window on PICTURE (the built-in picture if none is named),\n"
        "where squares can also be placed to try the search.");
    // A new option constant has to be listed here as well; until it is, typing it is refused as an
    // unknown option.
    parser.addOptions({kFind, kFormat, kJobs, kExact, kFilesFrom, kNull, kRecursive, kNotPictures, kMarked, kQuiet, kSave,
                       kPlace, kSeed, kBlackBelow});
    parser.addPositionalArgument("PICTURE",
                                 "The picture to open (any format Qt reads); - reads standard input. "
                                 "--find takes several.",
                                 "[PICTURE...]");
    for (const TQtOption& qt : kQtOptions) {
        QCommandLineOption option(qt.name, qt.description);
        if (qt.valueName) option.setValueName(qt.valueName);
        // Hiding affects the help text only; a hidden option is parsed like the others.
        if (!helpAll) option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Without this, Qt reads a single dash as a run of one-letter options, so -platform would
    // become -p -l -a and so on. It holds for the program's own options too: -find works as --find
    // does.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);  // -platform, as Qt has it
}

// The options of --find over several pictures, and how many pictures the
// other options allow.
bool ParseBatchOptions(const QCommandLineParser& parser, const QStringList& pictures, TCommandLine& options,
                       QString& error) {
    // Goes by presence, not value: --place 0 places nothing, yet still limits the run to one
    // picture.
    const bool oneOnly = parser.isSet(kPlace) || parser.isSet(kSeed) || parser.isSet(kSave);
    // Comes before the --find test so that "--save x.png a.png b.png" is told about --save rather
    // than about --find.
    if (pictures.size() > 1 && oneOnly) {
        error = QString("--place, --seed and --save take one picture, not %1").arg(pictures.size());
        return false;
    }
    if (pictures.size() > 1 && !options.find) {
        error = QString("one picture at a time, not %1 (--find takes several)").arg(pictures.size());
        return false;
    }
    // Tests isSet because the value of --format is never empty, thanks to its default.
    if ((parser.isSet(kFormat) || parser.isSet(kJobs)) && !options.find) {
        error = "--format and --jobs go with --find";
        return false;
    }
    if (parser.isSet(kExact) && !options.find) {
        error = "--exact goes with --find";
        return false;
    }
    options.exact = parser.isSet(kExact);
    if ((parser.isSet(kNotPictures) || parser.isSet(kQuiet)) && !options.find) {
        error = "--not-pictures and --quiet go with --find";
        return false;
    }
    options.quiet = parser.isSet(kQuiet);
    if (parser.isSet(kNotPictures)) {
        const QString what = parser.value(kNotPictures);
        if (what != "pass-over" && what != "fail") {
            error = QString("--not-pictures needs pass-over or fail, not \"%1\"").arg(what);
            return false;
        }
        options.notPictures = what == "fail" ? TNotPictures::kFail : TNotPictures::kPassOver;
    }
    if ((parser.isSet(kFilesFrom) || parser.isSet(kRecursive)) && (!options.find || oneOnly)) {
        error = "--files-from and --recursive go with --find, without --place, --seed or --save";
        return false;
    }
    if (parser.isSet(kNull) && !parser.isSet(kFilesFrom)) {
        error = "--null goes with --files-from";
        return false;
    }
    if (parser.isSet(kFilesFrom) && parser.value(kFilesFrom).isEmpty()) {
        error = "the list's file name is empty";
        return false;
    }
    // Empty when the option is absent, and an empty name given was refused just above, so from
    // here on an empty filesFrom means that there is no list.
    options.filesFrom = parser.value(kFilesFrom);
    options.nulSeparated = parser.isSet(kNull);
    options.recursive = parser.isSet(kRecursive);
    // A list from --files-from counts as named pictures even though its names are not known yet;
    // only the built-in picture is shut out.
    if (parser.isSet(kMarked) && (!options.find || oneOnly || (pictures.isEmpty() && !parser.isSet(kFilesFrom)))) {
        error = "--marked goes with --find over named pictures, without --place, --seed or --save";
        return false;
    }
    if (parser.isSet(kMarked) && parser.value(kMarked).isEmpty()) {
        error = "the folder's name for --marked is empty";
        return false;
    }
    options.marked = parser.value(kMarked);
    // The folder may also come from the list, so --recursive with --files-from alone passes.
    if (options.recursive && pictures.isEmpty() && options.filesFrom.isEmpty()) {
        error = "--recursive needs a folder named";
        return false;
    }
    const QString format = parser.value(kFormat);
    // Runs without --find too, on the default name. The default format must therefore be one that
    // OutputFormatNamed finds, and must not have namesEachPicture set, or starting the program
    // with no arguments would end in an error.
    const TOutputFormat* named = OutputFormatNamed(format);
    if (!named) {
        error = QString("--format needs %1, not \"%2\"").arg(OutputFormatNames(), format);
        return false;
    }
    // Keeps the pointer, not a copy, so the format must outlive options.
    options.format = named;
    // Formats whose lines name each picture: the built-in one has no name,
    // and a picture with squares placed is not the file named.
    if (options.format->namesEachPicture && ((pictures.isEmpty() && !parser.isSet(kFilesFrom)) || oneOnly)) {
        error = QString("--format %1 needs named pictures, without --place, --seed or --save").arg(format);
        return false;
    }
    if (parser.isSet(kJobs)) {
        bool ok = false;
        const int jobs = parser.value(kJobs).toInt(&ok);
        // ok is false for text such as "4x", an empty value or a number too large for int; 0 and
        // negative numbers convert and are caught by the range.
        if (!ok || jobs < 1 || jobs > kMaxJobs) {
            error = QString("--jobs needs a whole number from 1 to %1, not \"%2\"").arg(kMaxJobs).arg(parser.value(kJobs));
            return false;
        }
        options.jobs = jobs;
    }
    return true;
}

// How name was typed among arguments: "--bogus" or "-bogus" (a value
// after '=' left out).
QString AsTyped(const QString& name, const QStringList& arguments) {
    // Starts at 1 to skip the program's name.
    for (const QString& argument : arguments.mid(1)) {
        // Cuts at the first '=': "--bogus=3" gives "--bogus", which matches the name "bogus". The
        // first match wins.
        const QString option = argument.section('=', 0, 0);
        if (option == "--" + name || option == "-" + name) return option;
    }
    // Reached when no argument has the name in either form; the two-dash spelling is then used.
    return "--" + name;
}

// The line for options the program does not know, in its own words
// ("unknown option --bogus (see --help)"), each as it was typed.
QString UnknownOptionsError(const QStringList& names, const QStringList& arguments) {
    QStringList typed;
    for (const QString& name : names) typed << AsTyped(name, arguments);
    return QString(typed.size() == 1 ? "unknown option %1 (see --help)" : "unknown options %1 (see --help)").arg(typed.join(", "));
}

// The examples that end --help (help2man makes them the man page's EXAMPLES).
const char* const kExamples =
    "\nExamples:\n"
    "  blacksquares --find --recursive scans\n"
    "      Every picture beneath the folder scans, in name order: scans/p1.png:100,100 ...\n"
    "      (files there that hold no picture, such as notes.txt, are passed over)\n"
    "  blacksquares --find --format csv scans/*.png > found.csv\n"
    "      One row a square into found.csv, under the header picture,x,y.\n"
    "  blacksquares --find --marked marked scans/*.png\n"
    "      Also writes marked/NAME.png for each page, every mark found outlined in red.\n";

}  // namespace

// The list keeps argv[0], since QCommandLineParser::parse and AsTyped both take the first entry
// for the program's name.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << FileNameFromBytes(QByteArray(argv[i]));
    return arguments;
}

// On failure gives nullopt with the reason in error; on success error is left untouched. The
// checks run even when --help or --version is set, so "--help --jobs 0" without --find is refused.
std::optional<TCommandLine> ParseCommandLine(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    Describe(parser, false);
    // Uses parse rather than process, which would print and exit by itself on an error, --help or
    // --version; here the caller decides.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Other failures, such as an option lacking its value, leave the unknown list empty, and
        // Qt's own text is used.
        error = unknown.isEmpty() ? parser.errorText() : UnknownOptionsError(unknown, arguments);
        return std::nullopt;
    }
    TCommandLine options;
    options.help = parser.isSet(help);
    // addHelpOption registers help-all as well but gives back only the help option, so this one is
    // looked up by name.
    options.helpAll = parser.isSet("help-all");
    options.version = parser.isSet(version);
    options.find = parser.isSet(kFind);
    options.save = parser.value(kSave);
    // Goes by isSet, so that --save with an empty name is checked too instead of passing for no
    // --save.
    if (parser.isSet(kSave) && !CanWritePicture(options.save)) {
        error = QString("cannot save as \"%1\": the file name must end in %2").arg(options.save, SaveSuffixList());
        return std::nullopt;
    }
    if (parser.isSet(kPlace)) {
        bool ok = false;
        // Read as 64 bits, so that a number beyond int, such as 3000000000, is still understood
        // and can get the "at most" message instead of "needs a whole number".
        const qlonglong n = parser.value(kPlace).toLongLong(&ok);
        if (!ok || n < 0) {
            error = QString("--place needs a whole number from 0 to %1, not \"%2\"").arg(kMostSquaresPlaced).arg(parser.value(kPlace));
            return std::nullopt;
        }
        if (n > kMostSquaresPlaced) {
            error = QString("--place takes at most %1 squares, not %2: each keeps a line of the create list in memory")
                        .arg(kMostSquaresPlaced)
                        .arg(n);
            return std::nullopt;
        }
        // Narrowing keeps the value because n is between 0 and kMostSquaresPlaced; that limit must
        // itself fit an int.
        options.place = static_cast<int>(n);
    }
    if (parser.isSet(kSeed)) {
        bool ok = false;
        const qulonglong s = parser.value(kSeed).toULongLong(&ok);
        // The minus sign is tested separately, so --seed=-1 is refused whatever the unsigned
        // conversion makes of it.
        if (!ok || parser.value(kSeed).startsWith('-')) {
            error = QString("--seed needs a whole number from 0 to %1, not \"%2\"")
                        .arg(std::numeric_limits<std::uint64_t>::max())
                        .arg(parser.value(kSeed));
            return std::nullopt;
        }
        options.seed = s;
    }
    if (parser.isSet(kBlackBelow)) {
        bool ok = false;
        const int level = parser.value(kBlackBelow).toInt(&ok);
        // 256 is allowed although a channel ends at 255: it is the level that every pixel lies
        // below. At 1 only pixels of 0, 0, 0 qualify, and those are black already.
        if (!ok || level < 1 || level > 256) {
            error = QString("--black-below needs a whole number from 1 to 256, not \"%1\"").arg(parser.value(kBlackBelow));
            return std::nullopt;
        }
        options.blackBelow = level;
    }
    const QStringList pictures = parser.positionalArguments();
    if (!ParseBatchOptions(parser, pictures, options, error)) return std::nullopt;
    // A null QString equals an empty one in Qt, so this finds an argument typed as "".
    if (pictures.contains(QString())) {
        error = "the picture's file name is empty";  // a script's unset variable, most likely
        return std::nullopt;
    }
    // Counts each use: "- -" gives 2, and "-" together with --files-from - gives 1 + 1 = 2; both
    // are refused.
    if (pictures.count("-") + (options.filesFrom == "-" ? 1 : 0) > 1) {
        error = "standard input (-) can be read only once";
        return std::nullopt;
    }
    // picture is the first name, for a run on one picture; with none named it keeps its initial
    // value.
    if (!pictures.isEmpty()) options.picture = pictures.front();
    options.pictures = pictures;
    return options;
}

// A command line that does not parse counts as needing no window, so its error can be told without
// a display. The error text is dropped here; whoever wants it must call ParseCommandLine.
bool AsksForNoWindow(const QStringList& arguments) {
    QString error;
    const std::optional<TCommandLine> options = ParseCommandLine(arguments, error);
    return !options || options->help || options->helpAll || options->version || options->Windowless();
}

QString CommandLineHelp(bool all) {
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    Describe(parser, all);
    QString text = parser.helpText();
    // Qt's usage line names the program as it was started, a path perhaps
    // (build/app/blacksquares, /usr/bin/blacksquares): it names itself as
    // users type it, as its error lines do.
    const QString usage = "Usage: ";
    // Without an application object there are no arguments to ask for; started then stays empty
    // and the usage line is left as Qt wrote it.
    const QString started = QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
    // Replaces just the program's name: in "Usage: /usr/bin/blacksquares [options]" the 21
    // characters from position 7 on. If the text begins otherwise, as a translated one may,
    // nothing is changed.
    if (!started.isEmpty() && text.startsWith(usage + started)) text.replace(usage.size(), started.size(), "blacksquares");
    return text + kExamples;
}
