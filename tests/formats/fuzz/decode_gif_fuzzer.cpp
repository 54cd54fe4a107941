// Feeds arbitrary bytes to the GIF decoder, as a file's bytes would reach it.

#include <cstdint>
#include <span>

#include "formats/picture_decoder.h"
#include "tests/formats/fuzz/decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckDecoding([&] {
        TMemorySource source(std::span(data, size));
        return DecodeGif(source, {.maxPixels = kFuzzMaxPixels});
    });
    return 0;
}
