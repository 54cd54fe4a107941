#include "cli/run_without_window.h"

#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "core/picture/black_below.h"
#include "core/picture/user_error.h"
#include "core/search/square_placer.h"
#include "core/search/picture_search.h"
#include "cli/batch_run.h"
#include "cli/error_line.h"
#include "files/not_a_picture.h"
#include "files/picture_file.h"
#include "files/picture_input.h"
#include "files/picture_pages.h"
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

// Whether the file at path is a document of several pages; a file that
// cannot be walked is read as one picture, and refused as one.
bool HasSeveralPages(const QString& path) {
    try {
        TPicturePageWalk walk(path);
        const std::optional<TPageOfFile> first = walk.Next();
        return first && first->ofSeveral;
    } catch (const TUserError&) {
        return false;
    }
}

}  // namespace

int RunWithoutWindow(const TCommandLine& options, std::FILE* out, std::FILE* err) try {
    // --find over one file of several pages searches each page as a
    // picture, as a run of several pictures does; with --place or --save,
    // the picture is the first page.
    const bool findOnly = options.find && options.save.isEmpty() && options.place == 0;
    if (findOnly && !options.picture.isEmpty() && options.picture != "-" && HasSeveralPages(options.picture))
        return RunBatch(options, out, err);
    TPixelSurface picture(0, 0);
    try {
        picture = options.picture.isEmpty() ? BuiltInPicture() : ReadListedPicture(options.picture, false);
    } catch (const TNotAPicture& e) {
        // Passed over only when asked to: a file named is taken to be meant as a picture.
        if (!findOnly || options.notPictures != TNotPictures::kPassOver) return Fail(err, options.picture, e.what());
        if (!options.quiet) PrintErrorLine(err, FileFailure(options.picture, "passed over: " + QString::fromUtf8(e.what())));
        return 0;
    } catch (const TUserError& e) {
        return Fail(err, options.picture, e.what());
    }
    const TSearchSettings search = options.Search();
    PrepareForSearch(picture, search);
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
        // Corners, not lines: 8 bytes a square found, however many.
        std::vector<TCorner> squares;
        const std::string elapsed = FindInPicture(picture, search, squares);
        int error = 0;
        for (std::size_t i = 0; i < squares.size() && error == 0; ++i)
            error = PutLine(out, FormatPosition(squares[i].x, squares[i].y));
        if (error == 0) error = Flush(out);
        if (error != 0) return Fail(err, "standard output", std::strerror(error));
        if (!options.quiet) std::fprintf(err, "%s\n", elapsed.c_str());
    }
    return Flush(out) == 0 ? 0 : 1;
} catch (const std::bad_alloc&) {
    std::fprintf(err, "blacksquares: not enough memory\n");
    return 1;
} catch (const std::exception& e) {
    // A fault of the program, not of a file: never given as a file's reason.
    PrintErrorLine(err, InternalError(e));
    return 1;
}
