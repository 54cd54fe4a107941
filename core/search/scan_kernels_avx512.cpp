// The scan kernels for AVX-512: sixteen words per load, and masked loads
// that touch no word outside the mask. This file is compiled with
// -mavx512f and must include nothing but intrinsics (scan_kernels_x86.h).

#include <immintrin.h>

#include "core/search/scan_kernels_x86.h"

namespace {

// Bits of the lanes in mask of the 16 words at p whose colour bits are all zero.
unsigned BlackOf16(const std::uint32_t* p, __mmask16 mask, __m512i colourBits) {
    return _mm512_mask_testn_epi32_mask(mask, _mm512_maskz_loadu_epi32(mask, p), colourBits);
}

void MarkBlackEveryThird(const std::uint32_t* first, int count, std::uint64_t* chunks) {
    const __m512i colourBits = _mm512_set1_epi32(0x00FFFFFF);
    const int words = 3 * (count - 1) + 1;  // first[0 ... words - 1] may be read
    int c = 0;
    // Whole chunks: 16 grid words and the 32 between them, in three loads.
    for (; 48 * c + 48 <= words; ++c) {
        const std::uint32_t* p = first + 48 * c;
        const std::uint64_t black = BlackOf16(p, 0xFFFF, colourBits) |
                                    static_cast<std::uint64_t>(BlackOf16(p + 16, 0xFFFF, colourBits)) << 16 |
                                    static_cast<std::uint64_t>(BlackOf16(p + 32, 0xFFFF, colourBits)) << 32;
        chunks[c] = black & 0x249249249249ull;  // every third word: the grid's
    }
    // The last, partial chunk: lanes past the last grid word stay unloaded.
    if (16 * c < count) {
        const std::uint32_t* p = first + 48 * c;
        const int left = words - 48 * c;  // 1 ... 46
        std::uint64_t black = 0;
        for (int v = 0; v < 3 && 16 * v < left; ++v) {
            const int lanes = left - 16 * v < 16 ? left - 16 * v : 16;
            const __mmask16 mask = static_cast<__mmask16>((1u << lanes) - 1);
            black |= static_cast<std::uint64_t>(BlackOf16(p + 16 * v, mask, colourBits)) << (16 * v);
        }
        chunks[c] = black & 0x249249249249ull;
    }
}

unsigned BlackWindows(const std::uint32_t* corner, std::ptrdiff_t stride) {
    // All 13 rows are known now: start every one on its way from memory
    // before the first window waits for any.
    for (int r = 0; r < 13; ++r) {
        _mm_prefetch(reinterpret_cast<const char*>(corner + r * stride), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(corner + r * stride + 12), _MM_HINT_T0);
    }
    const __m512i colourBits = _mm512_set1_epi32(0x00FFFFFF);
    const __mmask16 ten = 0x3FF;  // a window row: ten words, one load
    unsigned result = 0;
    for (int dl = 0; dl < 4; ++dl)
        for (int dt = 0; dt < 4; ++dt) {
            __m512i any = _mm512_setzero_si512();
            for (int j = 0; j < 10; ++j)
                any = _mm512_or_si512(any, _mm512_maskz_loadu_epi32(ten, corner + (dt + j) * stride + dl));
            if (_mm512_test_epi32_mask(any, colourBits) == 0) result |= 1u << (4 * dl + dt);
        }
    return result;
}

constexpr TScanKernels kAvx512{"avx512", MarkBlackEveryThird, BlackWindows};

}  // namespace

const TScanKernels& Avx512ScanKernels() { return kAvx512; }
