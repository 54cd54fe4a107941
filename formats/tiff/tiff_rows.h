#pragma once

// Private to formats/: how the samples of one TIFF page, as libtiff hands
// them out a row (or a tile's row) at a time, become the surface's words.

#include <cstdint>
#include <vector>

// What a page's samples are, checked by the decoder against what it reads.
// Meant to be copied.
struct TTiffSamples {
    enum class TColour { kGrey, kPalette, kRgb, kCmyk };
    TColour colour = TColour::kGrey;
    int bits = 8;              // per sample: 1, 2, 4, 8 or 16 (RGB, CMYK and grey with alpha: 8 or 16)
    int samples = 1;           // per pixel, extra samples included
    int alpha = -1;            // which sample is alpha; -1: none
    bool associated = false;   // alpha already multiplied into the colours
    bool minIsWhite = false;   // grey: 0 is white
    std::vector<std::uint16_t> red, green, blue;  // palette: the colour map, 1 << bits entries each
};

// Turns rows of samples into words of the surface (0xFF000000 | colour),
// transparency laid over white as every reader does (over_white.h): straight
// alpha by OverWhite; associated alpha, whose colours are already
// v a / 255 rounded, by c + 255 - a, the same value. 16-bit samples are
// rounded to the nearest 8-bit value first, as PNG's are. CMYK becomes RGB
// as libtiff's own RGBA reader makes it: R = (255 - C)(255 - K) / 255, and
// so on, rounded down.
// Not copyable: it holds the palette's table.
class TTiffRows {
public:
    explicit TTiffRows(const TTiffSamples& samples);
    TTiffRows(const TTiffRows&) = delete;
    TTiffRows& operator=(const TTiffRows&) = delete;

    // Contiguous samples (PlanarConfiguration 1) of width pixels from row,
    // each pixel's samples side by side, as finished words into out.
    void Pixels(const std::uint8_t* row, std::uint32_t* out, int width) const;

    // Separate planes (PlanarConfiguration 2): sample's plane of width
    // pixels (one sample each) into its part of the words at out. Once
    // every plane is in, Finish makes the words.
    void Plane(int sample, const std::uint8_t* row, std::uint32_t* out, int width) const;
    void Finish(std::uint32_t* out, int width) const;

    // The bytes that width pixels of contiguous samples take in a row, and
    // those of one plane's samples.
    std::uint64_t PixelBytes(std::uint64_t width) const;
    std::uint64_t PlaneBytes(std::uint64_t width) const;

private:
    TTiffSamples samples_;
    bool table_ = false;               // grey of at most 8 bits or a palette, one sample: through words_
    std::vector<std::uint32_t> words_;  // the word of each sample value
};
