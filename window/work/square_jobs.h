#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "core/lists/position_list.h"
#include "core/search/random_source.h"
#include "core/search/square_placer.h"
#include "core/search/square_finder.h"
#include "window/work/long_work.h"

class TMemo;
class TMemoPositionList;

// The window's search and placing as long work. Each job reads what it is
// given on a worker thread and hands its whole result to a function that
// runs on the window's thread, where it is applied in one step.

// Searches picture as ScanForSquares does, against a copy of findList's
// lines taken now (so that a line typed or found earlier still keeps its
// square out), then adds the lines that the search found to findList (shown
// in edit) in slices, in order: exactly what a search straight into findList
// would have added. Once they are all in, hands found the search's elapsed
// text and figures. With exactOnly, only the squares that IsExactSquare
// accepts are added (the figures count the lines added).
// REQUIRES: picture stays unchanged and alive while the job runs; findList
// follows edit, and both outlive the work.
using TSearchFound = std::function<void(const std::string& elapsed, const TScanStats& stats)>;
TLongWork::TJob SearchJob(const TPixelSurface& picture, TMemoPositionList& findList, TMemo* edit, TSearchFound found,
                          bool exactOnly = false);

// Draws the corners of n squares for a picture of width x height as
// PlaceRandomSquare would, in order, and hands them to drawn; fewer (none)
// when the picture has no room for a square. The job draws from a copy of
// generator, taken now, which replaces generator when the squares apply:
// cancelled, the placing leaves generator as it was, so that the squares
// placed next are the ones a seed promises.
// REQUIRES: generator outlives the work and is not replaced meanwhile.
using TCornersDrawn = std::function<void(const std::vector<TCorner>& corners)>;
TLongWork::TJob PlacingJob(int width, int height, int n, std::unique_ptr<TRandomSource>& generator, TCornersDrawn drawn);
