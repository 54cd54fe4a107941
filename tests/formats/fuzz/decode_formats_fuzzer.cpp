// Feeds arbitrary bytes to every row of the table of formats, as a file's
// bytes would reach it: each of the program's own decoders whatever the
// bytes start with, and each check made before Qt decodes where its row
// recognises the bytes. A check either passes or refuses with TUserError.

#include <algorithm>
#include <cstdint>
#include <span>

#include "core/picture/user_error.h"
#include "formats/picture_formats.h"
#include "tests/formats/fuzz/decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::span<const std::uint8_t> head = bytes.first(std::min(size, kFormatHeadBytes));
    for (const TPictureFormat* format : PictureFormats()) {
        if (format->decode) {
            CheckDecoding([&] {
                TMemorySource source(bytes);
                return format->decode(source, {.maxPixels = kFuzzMaxPixels});
            });
        } else if (format->check && format->recognise(head)) {
            try {
                format->check(bytes);
            } catch (const TUserError&) {
            }
        }
    }
    return 0;
}
