// Holds the PNG decoder's two readers to one answer: the program's own rows
// (the PNG row of the table of formats) and libspng alone, on the same
// bytes, and again with every chunk's CRC made right, so that changed bytes
// reach the inflater, the filters and the chunks after the pixels rather
// than stopping at a CRC. Where both read a file the pictures are the same.
// Where only one reads it, the difference must be one the program means:
// - libspng refuses what ours reads only for an ancillary chunk after the
//   pixels, whose contents ours does not judge: without those chunks
//   libspng reads the same picture;
// - ours refuses what libspng reads only for damage in the pixels' zlib
//   stream past the rows it needs, which libspng never inflates: zlib,
//   inflating the whole stream, finds the same damage;
// - ours reads a stream whose Huffman code leaves some codes unused, which
//   zlib refuses outright and ISA-L decodes (every code the stream uses is
//   whole; the chunks' CRCs and the stream's checksum still hold).

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "core/picture/user_error.h"
#include "formats/picture_formats.h"
#include "formats/png/png_two_readers.h"
#include "tests/formats/fuzz/decode_fuzz.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::size_t kSignatureBytes = 8;

// A picture, or the reason it was refused.
struct TRead {
    std::optional<TPixelSurface> picture;
    std::string reason;
};

template <class TDecode>
TRead Read(std::span<const std::uint8_t> bytes, TDecode decode) {
    TMemorySource source(bytes);
    try {
        return {decode(source, TDecodeLimits{.maxPixels = kFuzzMaxPixels}), {}};
    } catch (const TUserError& e) {
        return {std::nullopt, e.what()};
    }
}

TRead ReadOurs(std::span<const std::uint8_t> bytes) {
    static const TPictureFormat* const png = *std::find_if(PictureFormats().begin(), PictureFormats().end(),
                                                          [](const TPictureFormat* f) { return std::string_view(f->name) == "PNG"; });
    return Read(bytes, png->decode);
}

TRead ReadByLibspng(std::span<const std::uint8_t> bytes) { return Read(bytes, DecodePngByLibspngAlone); }

bool SamePicture(const TPixelSurface& a, const TPixelSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (!std::equal(a.View().RowWords(y), a.View().RowWords(y) + a.Width(), b.View().RowWords(y))) return false;
    return true;
}

[[noreturn]] void Finding(const char* what, const TRead& ours, const TRead& libspngs) {
    std::fprintf(stderr, "png_two_readers: %s\n  ours: %s\n  libspng's: %s\n", what,
                 ours.picture ? "read" : ours.reason.c_str(), libspngs.picture ? "read" : libspngs.reason.c_str());
    std::abort();
}

std::uint32_t Big32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// A whole chunk within the bytes: at is where its length field starts.
struct TChunk {
    std::size_t at;
    std::uint32_t length;
    std::array<char, 4> type;

    std::size_t End() const { return at + 12 + length; }
    bool Is(const char* name) const { return std::memcmp(type.data(), name, 4) == 0; }
    bool Ancillary() const { return (type[0] & 0x20) != 0; }
};

// The whole chunks after the signature, in order, up to the first that
// does not fit in the bytes.
std::vector<TChunk> Chunks(std::span<const std::uint8_t> bytes) {
    std::vector<TChunk> chunks;
    for (std::size_t at = kSignatureBytes; bytes.size() >= at + 12;) {
        TChunk chunk{at, Big32(&bytes[at]), {}};
        std::memcpy(chunk.type.data(), &bytes[at + 4], 4);
        if (chunk.length > bytes.size() - at - 12) break;
        chunks.push_back(chunk);
        at = chunk.End();
    }
    return chunks;
}

std::uint32_t ComputedCrc(std::span<const std::uint8_t> bytes, const TChunk& chunk) {
    return static_cast<std::uint32_t>(crc32(0, &bytes[chunk.at + 4], chunk.length + 4));
}

bool CrcMatches(std::span<const std::uint8_t> bytes, const TChunk& chunk) {
    return Big32(&bytes[chunk.End() - 4]) == ComputedCrc(bytes, chunk);
}

TBytes WithCrcsMadeRight(std::span<const std::uint8_t> bytes) {
    TBytes fixed(bytes.begin(), bytes.end());
    for (const TChunk& chunk : Chunks(bytes)) {
        const std::uint32_t crc = ComputedCrc(bytes, chunk);
        for (int i = 0; i < 4; ++i) fixed[chunk.End() - 4 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return fixed;
}

// The first run of IDAT chunks: its first chunk's index and one past its last.
std::pair<std::size_t, std::size_t> FirstIdatRun(const std::vector<TChunk>& chunks) {
    std::size_t first = 0;
    while (first < chunks.size() && !chunks[first].Is("IDAT")) ++first;
    std::size_t end = first;
    while (end < chunks.size() && chunks[end].Is("IDAT")) ++end;
    return {first, end};
}

// The bytes without the ancillary chunks after the pixels whose CRCs
// match (one whose CRC does not match the program must refuse itself).
TBytes WithoutAncillaryChunksAfterThePixels(std::span<const std::uint8_t> bytes) {
    const std::vector<TChunk> chunks = Chunks(bytes);
    const std::size_t after = FirstIdatRun(chunks).second;
    if (after == 0 || after >= chunks.size()) return TBytes(bytes.begin(), bytes.end());
    TBytes kept(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(chunks[after].at));
    for (std::size_t i = after; i < chunks.size(); ++i)
        if (!chunks[i].Ancillary() || !CrcMatches(bytes, chunks[i]))
            kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(chunks[i].at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(chunks[i].End()));
    kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(chunks.back().End()), bytes.end());
    return kept;
}

enum class TStreamVerdict { kWhole, kCut, kDamaged, kChecksum, kIncompleteCode };

// zlib's verdict on the whole zlib stream of the first IDAT run, inflated
// to its end (the bytes themselves are not kept).
TStreamVerdict ZlibVerdict(std::span<const std::uint8_t> bytes) {
    const std::vector<TChunk> chunks = Chunks(bytes);
    const auto [first, end] = FirstIdatRun(chunks);
    TBytes stream;
    for (std::size_t i = first; i < end; ++i)
        stream.insert(stream.end(), bytes.begin() + static_cast<std::ptrdiff_t>(chunks[i].at + 8),
                      bytes.begin() + static_cast<std::ptrdiff_t>(chunks[i].End() - 4));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) std::abort();
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    std::array<std::uint8_t, 64 * 1024> out{};
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
    }
    const std::string_view message = result == Z_DATA_ERROR && z.msg ? z.msg : "";
    inflateEnd(&z);
    if (result == Z_STREAM_END) return TStreamVerdict::kWhole;
    if (result == Z_BUF_ERROR) return TStreamVerdict::kCut;
    if (message == "incorrect data check") return TStreamVerdict::kChecksum;
    if (message == "invalid code lengths set" || message == "invalid literal/lengths set" || message == "invalid distances set")
        return TStreamVerdict::kIncompleteCode;
    return TStreamVerdict::kDamaged;
}

bool Says(const TRead& read, std::string_view reason) { return read.reason.find(reason) != std::string::npos; }

void Compare(std::span<const std::uint8_t> bytes) {
    const TRead ours = ReadOurs(bytes), libspngs = ReadByLibspng(bytes);
    if (ours.picture && libspngs.picture) {
        if (!SamePicture(*ours.picture, *libspngs.picture)) Finding("the two readers make different pictures", ours, libspngs);
    } else if (ours.picture) {
        if (Says(libspngs, "(IDAT stream error)") && ZlibVerdict(bytes) == TStreamVerdict::kIncompleteCode) return;
        const TBytes without = WithoutAncillaryChunksAfterThePixels(bytes);
        const TRead withoutAfter = ReadByLibspng(without);
        if (!withoutAfter.picture) Finding("ours reads what libspng refuses, not for a chunk after the pixels", ours, libspngs);
        if (!SamePicture(*ours.picture, *withoutAfter.picture))
            Finding("ours reads what libspng refuses, and libspng makes another picture without the chunks after the pixels", ours,
                    withoutAfter);
    } else if (libspngs.picture) {
        const TStreamVerdict zlibs = ZlibVerdict(bytes);
        const bool damaged = Says(ours, "(its compressed pixel data is invalid)") && zlibs == TStreamVerdict::kDamaged;
        const bool checksum = Says(ours, "(the checksum of its pixel data does not match)") && zlibs == TStreamVerdict::kChecksum;
        if (!damaged && !checksum) Finding("ours refuses what libspng reads, and zlib does not find that damage", ours, libspngs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Compare(bytes);
    const TBytes fixed = WithCrcsMadeRight(bytes);
    if (!std::equal(fixed.begin(), fixed.end(), bytes.begin())) Compare(fixed);
    return 0;
}
