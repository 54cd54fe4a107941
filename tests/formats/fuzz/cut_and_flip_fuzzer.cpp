// A picture the reader takes whole, damaged two ways and read again the
// whole way from bytes to a surface (Qt's readers included):
// - cut short, it is refused or is the very same picture: nothing missing is
//   ever made up (an X bitmap cut inside its last value must not read as
//   white there);
// - one byte changed, it is refused or makes a sound picture (what every
//   decoding target checks), and a PNG, every chunk of which carries a CRC,
//   is refused or is the very same picture.
// The cuts are every length within the input's last bytes, where closing
// marks and last values lie, and a few lengths drawn from a hash of the
// whole input, as are the changed bytes: each mutation the fuzzer makes
// tries other places.

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string_view>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "files/picture_file.h"
#include "formats/picture_formats.h"
#include "tests/formats/fuzz/decode_fuzz.h"

namespace {

// Each input is read some forty times: smaller pictures keep each quick.
constexpr std::uint64_t kMaxPixels = kFuzzMaxPixels / 16;
constexpr std::size_t kCutsAtTheEnd = 24;  // every length this near the whole
constexpr int kDrawnCuts = 8;
constexpr int kFlips = 8;

bool SamePicture(const TPixelSurface& a, const TPixelSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

QByteArray Bytes(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The picture of bytes, or none when the reader refuses them.
std::optional<TPixelSurface> Read(const QByteArray& bytes) {
    try {
        return DecodePicture(bytes, {}, kMaxPixels);
    } catch (const TUserError&) {
        return std::nullopt;
    }
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

const TPictureFormat* FormatOfBytes(std::span<const std::uint8_t> bytes) {
    return FormatOf(bytes.first(std::min(bytes.size(), kFormatHeadBytes)));
}

// A plain PGM or PPM has no closing mark: cut inside its last number it is
// another picture that is just as valid ("255" cut to "25"), which differs
// in its last pixel only, and may be read.
bool CutInsideThePlainNetpbmsLastSample(std::span<const std::uint8_t> whole, std::size_t size, const TPixelSurface& picture,
                                        const TPixelSurface& cut) {
    if (whole.size() < 2 || whole[0] != 'P' || (whole[1] != '2' && whole[1] != '3')) return false;
    if (size == 0 || size >= whole.size() || !IsDigit(whole[size - 1]) || !IsDigit(whole[size])) return false;
    if (cut.Width() != picture.Width() || cut.Height() != picture.Height()) return false;
    const int lastX = picture.Width() - 1, lastY = picture.Height() - 1;
    for (int y = 0; y <= lastY; ++y)
        for (int x = 0; x <= lastX; ++x)
            if ((x != lastX || y != lastY) && cut.Pixel(x, y) != picture.Pixel(x, y)) return false;
    return true;
}

void CheckCut(std::span<const std::uint8_t> whole, const TPixelSurface& picture, std::size_t size) {
    const std::optional<TPixelSurface> cut = Read(Bytes(whole.first(size)));
    if (!cut || SamePicture(*cut, picture) || CutInsideThePlainNetpbmsLastSample(whole, size, picture, *cut)) return;
    std::abort();  // a cut file read as another picture: something missing was made up
}

void CheckFlip(std::span<const std::uint8_t> whole, const TPixelSurface& picture, std::size_t at, std::uint8_t mask) {
    QByteArray changed = Bytes(whole);
    changed[static_cast<qsizetype>(at)] = static_cast<char>(whole[at] ^ mask);
    CheckDecoding([&] { return DecodePicture(changed, {}, kMaxPixels); });
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(changed.constData()), whole.size());
    const TPictureFormat* format = FormatOfBytes(bytes);
    if (!format || std::string_view(format->name) != "PNG") return;
    const std::optional<TPixelSurface> read = Read(changed);
    if (read && !SamePicture(*read, picture)) std::abort();  // a changed byte that the CRCs let pass
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt reports every malformed file; thousands of lines a second say nothing here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> whole(data, size);
    const std::optional<TPixelSurface> picture = Read(Bytes(whole));
    if (!picture) return 0;

    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::uint8_t b : whole) hash = (hash ^ b) * 1099511628211ull;
    std::mt19937_64 draw(hash);
    for (std::size_t cut = size > kCutsAtTheEnd ? size - kCutsAtTheEnd : 0; cut < size; ++cut) CheckCut(whole, *picture, cut);
    for (int i = 0; i < kDrawnCuts; ++i) CheckCut(whole, *picture, draw() % size);
    for (int i = 0; i < kFlips; ++i) CheckFlip(whole, *picture, draw() % size, static_cast<std::uint8_t>(draw() % 255 + 1));
    return 0;
}
