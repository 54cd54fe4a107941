// Feeds arbitrary bytes to the bitmap decoder. Whatever it accepts must be a
// picture that the encoder writes back and the decoder reads again unchanged;
// whatever it refuses must be refused with std::runtime_error, never a crash,
// an overread or an allocation the file cannot back.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "core/picture/pixel_surface.h"
#include "formats/bitmap_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TPixelSurface picture(0, 0);
    try {
        picture = DecodeBitmap(std::span(data, size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    const TPixelSurface again = DecodeBitmap(EncodeBitmap(picture));
    if (again.Width() != picture.Width() || again.Height() != picture.Height()) std::abort();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (again.Pixel(x, y) != picture.Pixel(x, y)) std::abort();
    return 0;
}
