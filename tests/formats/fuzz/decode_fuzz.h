#pragma once

// What every decoding fuzz target checks: bytes are either refused with
// TUserError (the reason a user would read), or make a picture within the
// size asked for, which the bitmap encoder writes and the bitmap decoder
// reads back unchanged. Anything else (another exception, a crash, an
// overread, a leak) is a finding.

#include <cstdint>
#include <cstdlib>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/bitmap/bitmap_codec.h"

// The largest picture a fuzz input may make: small enough that decoding one
// takes well under the per-input time limit even in the instrumented build.
inline constexpr std::uint64_t kFuzzMaxPixels = 4'000'000;

template <class TDecode>
void CheckDecoding(TDecode decode) {
    TPixelSurface picture(0, 0);
    try {
        picture = decode();
    } catch (const TUserError&) {
        return;
    }
    const auto pixels = static_cast<std::uint64_t>(picture.Width()) * static_cast<std::uint64_t>(picture.Height());
    if (picture.Width() <= 0 || picture.Height() <= 0 || pixels > kFuzzMaxPixels) std::abort();
    // Every word written, and written as 0xFF000000 | colour.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.View().RowWords(y)[x] >> 24 != 0xFF) std::abort();
    const TPixelSurface again = DecodeBitmap(EncodeBitmap(picture));
    if (again.Width() != picture.Width() || again.Height() != picture.Height()) std::abort();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (again.Pixel(x, y) != picture.Pixel(x, y)) std::abort();
}
