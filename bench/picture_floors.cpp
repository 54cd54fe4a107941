// What opening a PNG cannot go below on this machine, beside which
// `blacksquares --find FILE`'s time means something: for each file, the
// inflate of its pixel data alone (ISA-L, into one reused buffer of the
// inflated size), a memcpy of the picture's words (4 bytes a pixel, both
// buffers already written once), and the first touch of the picture's
// memory as a fresh mapping, page by page, in 2 MiB stretches with
// MADV_POPULATE_WRITE, and in huge pages. Medians of RUNS.
//
//   picture_floors [RUNS] FILE.png...

#include <isa-l/igzip_lib.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) { return std::chrono::duration<double>(TClock::now() - since).count(); }

// Takes a copy, so the caller's order of runs stays as it was. An even count averages the middle
// two: 3, 1, 2, 10 gives 2.5. There must be at least one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// PNG stores its numbers high byte first: 00 00 0D B4 is 3508. Four bytes must be readable at the
// pointer.
std::uint32_t BigEndian(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

struct TPng {
    // rowBytes is the size of a row once inflated: its filter byte and then its packed pixels.
    std::uint32_t width = 0, height = 0, rowBytes = 0;
    std::vector<std::uint8_t> idat;  // every IDAT chunk's data, joined
};

// Reads the whole file into memory and walks its chunks without checking their CRCs. A file that
// cannot be opened reads as empty and is refused as too short.
TPng ReadPng(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13, CRC
    // 4. The type therefore stands at 12 and the width at 16.
    if (file.size() < 33 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) throw std::runtime_error("not a PNG");
    TPng png;
    png.width = BigEndian(&file[16]);
    png.height = BigEndian(&file[20]);
    const int depth = file[24], colourType = file[25];
    // Palette pictures (type 3) fall through to the last 1: one index a pixel.
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // Rounds up to whole bytes: 10 pixels of one channel at depth 1 take 2 bytes, 3 with the
    // filter byte.
    png.rowBytes = 1 + (png.width * channels * depth + 7) / 8;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = BigEndian(&file[at]);
        // A chunk that runs past the end of the file stops the walk; the data gathered before it
        // is kept.
        if (at + 12 + length > file.size()) break;
        // The pixel data is one zlib stream that may be cut anywhere between IDAT chunks, so it
        // can be inflated only after joining.
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            png.idat.insert(png.idat.end(), file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length));
        // The 12 bytes are the chunk's length, type and CRC, which its length field does not
        // count.
        at += 12 + length;
    }
    return png;
}

// The output buffer must already have its full size, as nothing here grows it. Setting up the
// decoder state is part of the time.
double Inflate(const TPng& png, std::vector<std::uint8_t>& out) {
    const auto start = TClock::now();
    inflate_state state;
    isal_inflate_init(&state);
    // Tells ISA-L to expect the zlib header and checksum round the deflate data, as PNG has them.
    state.crc_flag = ISAL_ZLIB;
    state.next_in = const_cast<std::uint8_t*>(png.idat.data());
    state.avail_in = static_cast<std::uint32_t>(png.idat.size());
    state.next_out = out.data();
    state.avail_out = static_cast<std::uint32_t>(out.size());
    if (isal_inflate(&state) != ISAL_DECOMP_OK) throw std::runtime_error("inflate failed");
    return Seconds(start);
}

enum class TTouch { kPageByPage, kStretches, kHugePages };

// Maps new memory on every call, since pages touched once would cost no fault the next time. The
// time covers the mapping and the writing, but not the unmapping.
double FirstTouch(std::size_t bytes, TTouch how) {
    const auto start = TClock::now();
    auto* words = static_cast<std::uint8_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (words == MAP_FAILED) throw std::bad_alloc();
    // Has to come before the first write, as it affects how the faults are served. It is only a
    // hint, and its result is not looked at.
    if (how == TTouch::kHugePages) madvise(words, bytes, MADV_HUGEPAGE);
    constexpr std::size_t kStretch = std::size_t{2} << 20;
    for (std::size_t at = 0; at < bytes; at += kStretch) {
        // The last stretch may be shorter: 5 MiB goes as 2, 2 and 1.
        const std::size_t size = std::min(kStretch, bytes - at);
        // Huge pages are populated this way too. If the call fails, the memset below takes the
        // faults instead.
        if (how != TTouch::kPageByPage) madvise(words + at, size, MADV_POPULATE_WRITE);
        std::memset(words + at, 0xFF, size);
    }
    const double seconds = Seconds(start);
    munmap(words, bytes);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1, runs = 7;
    // A first argument made up of digits is the number of runs, not a file.
    if (argc > 1 && std::strspn(argv[1], "0123456789") == std::strlen(argv[1])) runs = std::atoi(argv[first++]);
    std::printf("| picture | inflate (ISA-L) | memcpy of the words | first touch, page by page | in 2 MiB stretches | huge pages |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (int i = first; i < argc; ++i) {
        const TPng png = ReadPng(argv[i]);
        // Widened before multiplying, since 32 bits would overflow at 40,000 x 40,000 pixels,
        // which need 6.4 billion bytes.
        const std::size_t wordBytes = std::size_t{png.width} * png.height * 4;
        // The vector zero-fills itself, so its pages are already in place and Inflate is not
        // charged for them.
        std::vector<std::uint8_t> inflated(std::size_t{png.rowBytes} * png.height + 1);
        std::vector<std::uint8_t> from(wordBytes, 1), to(wordBytes, 2);
        std::vector<double> inflate, copy, pages, stretches, huge;
        // Each round takes every measurement once, so a slow spell of the machine is spread over
        // all the columns.
        for (int r = 0; r < runs; ++r) {
            inflate.push_back(Inflate(png, inflated));
            const auto start = TClock::now();
            std::memcpy(to.data(), from.data(), wordBytes);
            copy.push_back(Seconds(start));
            pages.push_back(FirstTouch(wordBytes, TTouch::kPageByPage));
            stretches.push_back(FirstTouch(wordBytes, TTouch::kStretches));
            huge.push_back(FirstTouch(wordBytes, TTouch::kHugePages));
        }
        const std::string name(argv[i]);
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is printed.
        std::printf("| `%s` | %.3f s | %.3f s | %.3f s | %.3f s | %.3f s |\n", name.substr(name.rfind('/') + 1).c_str(), Median(inflate), Median(copy),
                    Median(pages), Median(stretches), Median(huge));
    }
}
