#include "formats/tiff/tiff_rows.h"

#include <algorithm>
#include <cstring>

#include "core/picture/over_white.h"
#include "core/picture/pixel_surface.h"
#include "formats/png/png_row_colours.h"
#include "formats/tiff/tiff_row_kernels.h"

namespace {

using TColour = TTiffSamples::TColour;
constexpr std::uint32_t kOpaque = TPixelSurface::kOpaque;

std::uint32_t Grey(std::uint32_t v) { return v * 0x010101u; }

// A sample as 8 bits: 16-bit samples (in the machine's order: libtiff swaps
// them) rounded to the nearest.
inline std::uint32_t To8(std::uint8_t v) { return v; }
inline std::uint32_t To8(std::uint16_t v) { return RoundTo8(v); }

// Sample value v of a bits-deep sample, spread over 0 to 255.
std::uint32_t Level(std::uint32_t v, int bits) { return bits == 16 ? RoundTo8(v) : v * 255u / ((1u << bits) - 1u); }

// The colour map's value as 8 bits. A map whose every value is below 256
// was written with 8-bit values, as some old writers did: libtiff's own
// readers take such a map as it is, and so does this one.
std::uint32_t MapValue(std::uint16_t v, bool eightBit) { return eightBit ? v : RoundTo8(v); }

// Colours already multiplied by their alpha, over white: c + 255 - a, which
// is OverWhite's value for the colour they were made from. A colour above
// its alpha (damaged) stays white at most.
void AssociatedOverWhite(std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = row[x], a = w >> 24;
        if (a == 255) continue;
        const auto over = [a](std::uint32_t c) { return std::min(255u, c + 255u - a); };
        row[x] = kOpaque | over(w >> 16 & 0xFF) << 16 | over(w >> 8 & 0xFF) << 8 | over(w & 0xFF);
    }
}

// As libtiff's RGBA reader: each ink's absence times black's, rounded down.
void CmykToRgb(std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = row[x], k = 255u - (w >> 24);
        const std::uint32_t r = k * (255u - (w & 0xFF)) / 255u, g = k * (255u - (w >> 8 & 0xFF)) / 255u,
                            b = k * (255u - (w >> 16 & 0xFF)) / 255u;
        row[x] = kOpaque | b << 16 | g << 8 | r;
    }
}

// Contiguous samples of several a pixel, 8 or 16 bits each, into words whose
// four bytes hold what Finish needs.
template <class TSample>
void Lanes(const TTiffSamples& s, const std::uint8_t* bytes, std::uint32_t* out, int width) {
    const auto* p = reinterpret_cast<const TSample*>(bytes);
    const int n = s.samples;
    const std::uint32_t opaque = s.alpha < 0 ? 0xFFu : 0u;
    const int a = std::max(s.alpha, 0);
    switch (s.colour) {
    case TColour::kRgb:
        for (int x = 0; x < width; ++x, p += n)
            out[x] = (opaque | To8(p[a])) << 24 | To8(p[2]) << 16 | To8(p[1]) << 8 | To8(p[0]);
        break;
    case TColour::kGrey:
        for (int x = 0; x < width; ++x, p += n) {
            const std::uint32_t v = To8(p[0]);
            out[x] = (opaque | To8(p[a])) << 24 | Grey(s.minIsWhite ? 255u - v : v);
        }
        break;
    case TColour::kCmyk:
        for (int x = 0; x < width; ++x, p += n) out[x] = To8(p[3]) << 24 | To8(p[2]) << 16 | To8(p[1]) << 8 | To8(p[0]);
        break;
    case TColour::kPalette: break;  // through the table
    }
}

// One plane's samples into their byte of each word (a grey one into all
// three colour bytes).
template <class TSample>
void PlaneLane(const TTiffSamples& s, int sample, const std::uint8_t* bytes, std::uint32_t* out, int width) {
    const auto* p = reinterpret_cast<const TSample*>(bytes);
    int lane = -1;
    if (sample == s.alpha) lane = 3;
    else if (s.colour == TColour::kRgb && sample < 3) lane = sample;
    else if (s.colour == TColour::kCmyk && sample < 4) lane = sample;
    if (s.colour == TColour::kGrey && sample == 0) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = To8(p[x]);
            out[x] = (out[x] & 0xFF000000u) | Grey(s.minIsWhite ? 255u - v : v);
        }
        return;
    }
    if (lane < 0) return;  // a sample that shows nothing
    const int shift = 8 * lane;
    const std::uint32_t keep = ~(0xFFu << shift);
    for (int x = 0; x < width; ++x) out[x] = (out[x] & keep) | To8(p[x]) << shift;
}

}  // namespace

TTiffRows::TTiffRows(const TTiffSamples& samples) : samples_(samples) {
    const TTiffSamples& s = samples_;
    table_ = s.samples == 1 && (s.colour == TColour::kPalette || (s.colour == TColour::kGrey && s.bits <= 8));
    if (!table_) return;
    const std::uint32_t values = 1u << s.bits;
    words_.resize(values);
    if (s.colour == TColour::kGrey) {
        for (std::uint32_t v = 0; v < values; ++v) {
            const std::uint32_t level = Level(v, s.bits);
            words_[v] = kOpaque | Grey(s.minIsWhite ? 255u - level : level);
        }
        return;
    }
    const auto below256 = [](const std::vector<std::uint16_t>& map) {
        return std::all_of(map.begin(), map.end(), [](std::uint16_t v) { return v < 256; });
    };
    const bool eightBit = below256(s.red) && below256(s.green) && below256(s.blue);
    for (std::uint32_t v = 0; v < values; ++v)
        words_[v] = kOpaque | MapValue(s.blue[v], eightBit) << 16 | MapValue(s.green[v], eightBit) << 8 | MapValue(s.red[v], eightBit);
}

void TTiffRows::Pixels(const std::uint8_t* row, std::uint32_t* out, int width) const {
    if (table_) {
        const std::uint32_t* words = words_.data();
        switch (samples_.bits) {
        case 16: {
            const auto* p = reinterpret_cast<const std::uint16_t*>(row);
            for (int x = 0; x < width; ++x) out[x] = words[p[x]];
            return;
        }
        case 8:
            if (samples_.colour == TColour::kGrey) GreyToWords(row, out, width, samples_.minIsWhite);
            else
                for (int x = 0; x < width; ++x) out[x] = words[row[x]];
            return;
        case 1:
            // Bilevel: a scanner's and a fax's pages, the commonest of all.
            BitsToWords({.bits = row}, out, width, words[0], words[1]);
            return;
        default: {
            // Pixels packed high bits first: libtiff has undone FillOrder 2.
            const int bits = samples_.bits, perByte = 8 / bits;
            const std::uint32_t mask = (1u << bits) - 1u;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                out[x] = words[row[x / perByte] >> shift & mask];
            }
            return;
        }
        }
    }
    if (samples_.colour == TColour::kRgb && samples_.samples == 3 && samples_.bits == 8) {
        RgbToWords(row, out, width);  // opaque: nothing to finish
        return;
    }
    if (samples_.bits == 16) Lanes<std::uint16_t>(samples_, row, out, width);
    else Lanes<std::uint8_t>(samples_, row, out, width);
    Finish(out, width);
}

void TTiffRows::Plane(int sample, const std::uint8_t* row, std::uint32_t* out, int width) const {
    if (table_) {
        if (sample == 0) Pixels(row, out, width);
        return;
    }
    if (samples_.bits == 16) PlaneLane<std::uint16_t>(samples_, sample, row, out, width);
    else PlaneLane<std::uint8_t>(samples_, sample, row, out, width);
}

void TTiffRows::Finish(std::uint32_t* out, int width) const {
    if (table_) return;
    if (samples_.colour == TColour::kCmyk) CmykToRgb(out, width);
    else if (samples_.alpha < 0)
        for (int x = 0; x < width; ++x) out[x] |= kOpaque;
    else if (samples_.associated) AssociatedOverWhite(out, width);
    else CompositeRowOverWhite(out, width);
}

std::uint64_t TTiffRows::PixelBytes(std::uint64_t width) const {
    return (width * static_cast<std::uint64_t>(samples_.samples) * static_cast<std::uint64_t>(samples_.bits) + 7) / 8;
}

std::uint64_t TTiffRows::PlaneBytes(std::uint64_t width) const { return (width * static_cast<std::uint64_t>(samples_.bits) + 7) / 8; }
