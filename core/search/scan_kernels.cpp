/*
 * Holds the portable scan kernels and picks the version the search runs. The runnable versions are
 * listed once, on first use, and a forced choice takes precedence over the list's first entry
 * until it is reset to null.
 */
#include "core/search/scan_kernels.h"

#include <atomic>

#include "core/search/scan_kernels_x86.h"

namespace {

constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

void MarkBlackEveryThird(const std::uint32_t* first, int count, std::uint64_t* chunks) {
    for (int c = 0; 16 * c < count; ++c) chunks[c] = 0;
    // Three bits per k leave room for the pixels between: k = 17 falls in chunk 1 at bit 3.
    for (int k = 0; k < count; ++k)
        if ((first[3 * k] & kColourBits) == 0) chunks[k / 16] |= std::uint64_t{1} << (3 * (k % 16));
}

unsigned BlackWindows(const std::uint32_t* corner, std::ptrdiff_t stride) {
    unsigned result = 0;
    for (int dl = 0; dl < 4; ++dl)
        for (int dt = 0; dt < 4; ++dt) {
            std::uint32_t any = 0;  // every bit set in any word of the window
            for (int j = 0; j < 10; ++j) {
                const std::uint32_t* row = corner + (dt + j) * stride + dl;
                for (int i = 0; i < 10; ++i) any |= row[i];
            }
            // One coloured word among the 100 leaves a bit in any and rules the window out; dl =
            // 1, dt = 2 sets bit 6.
            if ((any & kColourBits) == 0) result |= 1u << (4 * dl + dt);
        }
    return result;
}

constexpr TScanKernels kPortable{"portable", MarkBlackEveryThird, BlackWindows};

std::atomic<const TScanKernels*> forced{nullptr};

}  // namespace

const std::vector<const TScanKernels*>& RunnableScanKernels() {
    static const std::vector<const TScanKernels*> runnable = [] {
        std::vector<const TScanKernels*> kernels;
#ifdef BLACKSQUARES_X86_KERNELS
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) kernels.push_back(&Avx512ScanKernels());
        if (__builtin_cpu_supports("avx2")) kernels.push_back(&Avx2ScanKernels());
#endif
        // Needs no processor check, so the list is never empty and front() is valid; pushed last,
        // it is the default only when no faster version runs.
        kernels.push_back(&kPortable);
        return kernels;
    }();
    return runnable;
}

const TScanKernels& ActiveScanKernels() {
    const TScanKernels* chosen = forced.load(std::memory_order_relaxed);
    return chosen ? *chosen : *RunnableScanKernels().front();
}

void ForceScanKernels(const TScanKernels* kernels) { forced.store(kernels, std::memory_order_relaxed); }
