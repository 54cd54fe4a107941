/*
 * Carries one picture through the whole run, so that the saved file and the search both see the
 * blackened pixels and the placed squares. A TUserError from reading or saving is caught beside
 * its step and reported with that step's path; the function's own catch blocks take other standard
 * exceptions. A failed save returns before the search starts.
 */
#include "cli/windowless_run.h"

#include <cstring>
#include <exception>
#include <new>

#include "core/picture/user_error.h"
#include "core/search/square_placer.h"
#include "core/search/square_finder.h"
#include "core/search/exact_squares.h"
#include "cli/error_line.h"
#include "files/picture_file.h"
#include "files/picture_input.h"
#include "cli/picture_list.h"
#include "files/picture_writer.h"
#include "core/search/random_source.h"
#include "cli/standard_streams.h"
#include "formats/built_in_picture.h"

namespace {

int Fail(std::FILE* err, const QString& path, const char* reason) {
    PrintErrorLine(err, FileFailure(path, QString::fromUtf8(reason)));
    return 1;
}

}  // namespace

int RunWithoutWindow(const TCommandLine& options, std::FILE* out, std::FILE* err) try {
    // Declared outside the inner try, as an empty surface to assign to, because the later steps
    // need it too.
    TPixelSurface picture(0, 0);
    try {
        picture = options.picture.isEmpty() ? BuiltInPicture() : ReadListedPicture(options.picture, false);
    } catch (const TUserError& e) {
        return Fail(err, options.picture, e.what());
    }
    BlackenBelow(picture, options.blackBelow);
    TStringPositionList createList({"create position"});
    const auto generator = MakeGenerator(options.seed);
    for (int i = 0; i < options.place; ++i)
        if (!PlaceRandomSquare(picture, createList, *generator)) break;  // no room on so small a picture

    if (!options.save.isEmpty()) {
        try {
            WritePicture(picture, options.save);
        } catch (const TUserError& e) {
            return Fail(err, options.save, e.what());
        }
    }
    if (options.find) {
        TStringPositionList findList({"find position"});
        const std::string elapsed = ScanForSquares(picture, findList);
        int error = 0;
        for (int i = 1; i < findList.Count() && error == 0; ++i) {
            const std::string line = findList.Line(i);
            // Judged line by line: no second copy of what may be millions of lines.
            if (options.exact && !IsExactSquare(picture.View(), ParsePosition(line).value_or(TCorner{}))) continue;
            error = PutLine(out, line);
        }
        // Lines may still sit in the stream's buffer, so a full disk may show only here, before
        // the elapsed text is printed.
        if (error == 0) error = Flush(out);
        if (error != 0) return Fail(err, "standard output", std::strerror(error));
        std::fprintf(err, "%s\n", elapsed.c_str());
    }
    return Flush(out) == 0 ? 0 : 1;
} catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class. The fixed text needs no string to be built
    // when memory has run out.
    std::fprintf(err, "blacksquares: not enough memory\n");
    return 1;
} catch (const std::exception& e) {
    // A fault of the program, not of a file: never given as a file's reason.
    PrintErrorLine(err, InternalError(e));
    return 1;
}
