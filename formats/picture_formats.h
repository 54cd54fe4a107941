#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/picture/pixel_surface.h"
#include "formats/byte_source.h"
#include "formats/decode_limits.h"

// One row of the table of picture formats: how a format is told from a
// file's first bytes, and either how the program decodes it itself or how
// it is checked before Qt's readers decode it. A format without a row is
// left to Qt's readers unchecked. Meant to be copied.
//
// A decoder reads one picture from source into a surface of its own,
// writing rows straight into the surface's buffer (no second copy), and
// throws TUserError whose what() is the reason in plain words when the data
// is not that format, is damaged, or ends early: nothing missing is ever
// filled in. The size is checked from the header with CheckPictureSize
// before the surface is allocated. TCancelled from the progress passes
// unchanged; any other exception is a fault of the program, never a reason.
// Colours become 24-bit as Qt's readers made them: transparency laid over
// white with straight alpha, v' = (v a + 255 (255 - a) + 127) / 255 per
// channel; grey and palettes expanded; 16-bit channels (and a PGM's or
// PPM's samples of any other largest value) rounded to the nearest 8 bits.
//
// A check reads a whole file that Qt's readers will decode and throws
// TUserError for what those readers would let pass without a word (a colour
// they cannot parse, data they leave white). It says nothing of what it does
// not understand: the reader judges that.
struct TPictureFormat {
    using TRecognise = bool (*)(std::span<const std::uint8_t> head);
    using TDecode = TPixelSurface (*)(TByteSource& source, const TDecodeLimits& limits);
    using TCheck = void (*)(std::span<const std::uint8_t> file);

    const char* name;      // as a user knows it: "PNG"
    TRecognise recognise;  // true for a file that starts with head (see FormatOf)
    TDecode decode;        // the program's own decoder; nullptr: Qt's readers decode it
    TCheck check;          // with no decode: the check before Qt's readers; nullptr: none
    // A file named with this extension (lower case, without the dot) that no
    // row recognises still goes to this row, whose reason says more than
    // Qt's would. nullptr: none.
    const char* fallbackExtension;
    // The MIME type whose name patterns ("*.tif") tell its files, for the
    // Open dialog and the window's folder walk, where Qt's readers' types
    // may not name them (Qt reads TIFF only through a plugin). nullptr:
    // Qt's readers' types name its files already.
    const char* mimeType = nullptr;
};

// How many of a file's first bytes FormatOf needs to tell every format: an
// X bitmap's size may follow up to 4 KiB of comments.
inline constexpr std::size_t kFormatHeadBytes = 4096;

// Every row, in the order their recognise is tried.
std::span<const TPictureFormat* const> PictureFormats();

// The first row that recognises head, a file's first kFormatHeadBytes bytes
// (all of a shorter file); failing that, the row claiming extension (in any
// letter case); nullptr for neither.
const TPictureFormat* FormatOf(std::span<const std::uint8_t> head, std::string_view extension = {});
