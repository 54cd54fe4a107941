#include "window/work/square_jobs.h"
#include "core/search/square_placer.h"
#include "core/search/square_finder.h"

#include <memory>

#include "core/search/picture_search.h"
#include "window/work/found_lines.h"
#include "window/lists/memo_position_list.h"

TLongWork::TJob SearchJob(const TPixelSurface& picture, TMemoPositionList& findList, TMemo* edit, TSearchFound found,
                          bool exactOnly) {
    auto known = std::make_shared<std::vector<std::string>>();
    known->reserve(static_cast<std::size_t>(findList.Count()));
    for (int i = 0; i < findList.Count(); ++i) known->push_back(findList.Line(i));
    return [&picture, &findList, edit, known, found = std::move(found), exactOnly](TWorkProgress& progress) -> TLongWork::TResult {
        // The list's lines compare as the text box's do for every line that
        // the search can add: position texts hold no letters.
        TStringPositionList list(std::move(*known));
        auto stats = std::make_shared<TScanStats>();
        std::string elapsed;
        // The picture was made black below the level as it was read.
        const TSearchSettings settings{.blackBelow = 1, .exactOnly = exactOnly};
        std::vector<std::string> added = FindLinesInPicture(picture, settings, list, *stats, elapsed, &progress);
        // Hundreds of thousands of lines take the text box far longer than
        // the search: they go in slices, the window live between them.
        return std::shared_ptr<TSlicedApply>(std::make_shared<TFoundLines>(
            findList, edit, std::move(added), [found, elapsed, stats] { found(elapsed, *stats); }));
    };
}

TLongWork::TJob PlacingJob(int width, int height, int n, std::unique_ptr<TRandomSource>& generator, TCornersDrawn drawn) {
    std::shared_ptr<TRandomSource> copy = generator->Copy();
    return [width, height, n, &generator, copy, drawn = std::move(drawn)](TWorkProgress& progress) -> TLongWork::TApply {
        constexpr int kPerReport = 4096;
        auto corners = std::make_shared<std::vector<TCorner>>();
        ReportTotal(&progress, static_cast<std::uint64_t>(n));
        for (int i = 0; i < n; ++i) {
            if (i % kPerReport == 0) progress.SetDone(static_cast<std::uint64_t>(i));
            const std::optional<TCorner> corner = DrawSquareCorner(width, height, *copy);
            if (!corner) break;  // no room on so small a picture
            corners->push_back(*corner);
        }
        return [&generator, copy, drawn, corners] {
            generator = copy->Copy();  // the draws are taken only with the squares
            drawn(*corners);
        };
    };
}
