// The scan kernels for AVX2: eight words per load. This file is compiled
// with -mavx2 and must include nothing but intrinsics (scan_kernels_x86.h).

#include <immintrin.h>

#include "core/search/scan_kernels_x86.h"

namespace {

// Bits of the 8 words at p whose colour bits are all zero.
unsigned BlackOf8(const std::uint32_t* p, __m256i colourBits) {
    const __m256i colour = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), colourBits);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(colour, _mm256_setzero_si256()))));
}

void MarkBlackEveryThird(const std::uint32_t* first, int count, std::uint64_t* chunks) {
    const __m256i colourBits = _mm256_set1_epi32(0x00FFFFFF);
    const int words = 3 * (count - 1) + 1;  // first[0 ... words - 1] may be read
    int c = 0;
    // Whole chunks: 16 grid words and the 32 between them, in six loads.
    for (; 48 * c + 48 <= words; ++c) {
        const std::uint32_t* p = first + 48 * c;
        std::uint64_t black = 0;
        for (int v = 0; v < 6; ++v) black |= static_cast<std::uint64_t>(BlackOf8(p + 8 * v, colourBits)) << (8 * v);
        chunks[c] = black & 0x249249249249ull;  // every third word: the grid's
    }
    // The last, partial chunk, one grid word at a time.
    for (; 16 * c < count; ++c) {
        std::uint64_t black = 0;
        for (int k = 16 * c; k < count && k < 16 * c + 16; ++k)
            if ((first[3 * k] & 0x00FFFFFF) == 0) black |= std::uint64_t{1} << (3 * (k - 16 * c));
        chunks[c] = black;
    }
}

unsigned BlackWindows(const std::uint32_t* corner, std::ptrdiff_t stride) {
    // All 13 rows are known now: start every one on its way from memory
    // before the first window waits for any.
    for (int r = 0; r < 13; ++r) {
        _mm_prefetch(reinterpret_cast<const char*>(corner + r * stride), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(corner + r * stride + 12), _MM_HINT_T0);
    }
    const __m256i colourBits = _mm256_set1_epi32(0x00FFFFFF);
    unsigned result = 0;
    for (int dl = 0; dl < 4; ++dl)
        for (int dt = 0; dt < 4; ++dt) {
            // Each row of the window: words 0-7 in one load, 8-9 in another.
            __m256i any8 = _mm256_setzero_si256();
            __m128i any2 = _mm_setzero_si128();
            for (int j = 0; j < 10; ++j) {
                const std::uint32_t* row = corner + (dt + j) * stride + dl;
                any8 = _mm256_or_si256(any8, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)));
                any2 = _mm_or_si128(any2, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8)));
            }
            const __m256i any = _mm256_or_si256(any8, _mm256_zextsi128_si256(any2));
            if (_mm256_testz_si256(any, colourBits)) result |= 1u << (4 * dl + dt);
        }
    return result;
}

constexpr TScanKernels kAvx2{"avx2", MarkBlackEveryThird, BlackWindows};

}  // namespace

const TScanKernels& Avx2ScanKernels() { return kAvx2; }
