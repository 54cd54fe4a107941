#pragma once

// A TIFF document's pages, one at a time: found by walking the chain of its
// directories (IFDs), each decoded on its own through libtiff into a surface
// of its own. The document is never held in memory: the source is read at
// offsets (TByteSource::ReadAt), a directory or a strip at a time.
//
// Pages are the directories of the main chain, in file order, less the
// reduced-resolution ones (thumbnails and previews: NewSubfileType with bit 0
// set, or the old SubfileType 2), which are skipped. Directories linked only
// as SubIFDs are not pages.
//
// Threads: a walk and a decode each keep their own state and libtiff handle,
// so several pages of one file may be decoded at once on several threads,
// each through a source of its own (TFileSource's ReadAt on one shared
// descriptor is fine).

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

// Where one page is. Meant to be copied.
struct TTiffPage {
    int number = 0;              // counted from 1 among the pages, thumbnails skipped, as viewers count
    std::uint64_t directory = 0;  // the offset of its directory in the file
    friend bool operator==(const TTiffPage& a, const TTiffPage& b) { return a.number == b.number && a.directory == b.directory; }
};

// Walks the chain of directories of the TIFF (classic or BigTIFF) in source,
// reading each directory's entries and nothing else (a few hundred bytes a
// page): cheap enough to count 100,000 pages, and it hands each page out as
// it comes, so that the first can be searched before the last is found.
// Not copyable: it holds the source and where it has come to.
class TTiffPageWalk {
public:
    // The most directories a chain may have, thumbnails included.
    static constexpr std::uint64_t kMostDirectories = 1'000'000;

    // Reads the header. Throws TUserError for a file that is not a TIFF
    // ("not a TIFF file") or too short for its header, and what the source
    // throws. REQUIRES: source reads at offsets (ReadAt), and outlives the walk.
    explicit TTiffPageWalk(TByteSource& source);
    TTiffPageWalk(const TTiffPageWalk&) = delete;
    TTiffPageWalk& operator=(const TTiffPageWalk&) = delete;

    // The next page; nullopt at the end of the chain. Throws TUserError
    // when the chain cannot be followed: "its pages loop" (a directory met
    // twice), a TPageError "page 4: the file ends before its directory" (and
    // other damage to a directory, named with the page it would have been), more than
    // kMostDirectories directories. The pages handed out before stay good;
    // after a throw the walk is at its end.
    std::optional<TTiffPage> Next();

private:
    TByteSource& source_;
    bool big_ = false;        // BigTIFF: 8-byte offsets and counts
    bool bigEndian_ = false;  // "MM"
    std::uint64_t next_ = 0;  // the next directory's offset; 0: the end
    int pages_ = 0;
    std::unordered_set<std::uint64_t> seen_;  // the directories met, to tell a loop
};

// Every page of the TIFF in source, walked to the end as TTiffPageWalk does
// (and throwing as it does): the page count is the list's size.
std::vector<TTiffPage> AllTiffPages(TByteSource& source);

// Decodes page (found by a walk over the same bytes) into a surface of its
// own as every decoder does (picture_formats.h: rows straight into the
// surface, size checked against limits.maxPixels before anything is
// allocated, progress reported and cancelling through limits.progress,
// colours made 24-bit and transparency laid over white), turned as its
// Orientation says. Throws TUserError whose reason names the page: "page 3:
// the picture's data ends early"; TCancelled and what the source throws
// pass unchanged. libtiff's errors and warnings go into the reason, never to
// the standard error. The reason is a TPageError (page_error.h), which
// tells the page and the bare reason apart. REQUIRES: source reads at offsets and its first byte
// is the file's first byte.
TPixelSurface DecodeTiffPage(TByteSource& source, const TTiffPage& page, const TDecodeLimits& limits);
