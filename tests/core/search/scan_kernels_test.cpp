#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/search/scan_kernels.h"

// Test names and messages show a kernel version by its name.
void PrintTo(const TScanKernels* kernels, std::ostream* out) { *out << kernels->name; }

namespace {

// Words that end where an unreadable page begins: a kernel that reads or
// writes one word too far crashes here, with or without a sanitizer.
// Not copyable: it owns the mapping.
class TGuardedWords {
public:
    explicit TGuardedWords(std::size_t count) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = (count * sizeof(std::uint32_t) + page - 1) / page * page;
        size_ = bytes + page;
        void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<char*>(base);
        mprotect(base_ + bytes, page, PROT_NONE);
        words_ = reinterpret_cast<std::uint32_t*>(base_ + bytes) - count;
    }
    ~TGuardedWords() { munmap(base_, size_); }
    TGuardedWords(const TGuardedWords&) = delete;
    TGuardedWords& operator=(const TGuardedWords&) = delete;

    std::uint32_t* Words() { return words_; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t* words_ = nullptr;
};

// A stored word: black mostly, sometimes white or a colour one bit from
// black; the top byte as the surface stores it, or not, which must not matter.
std::uint32_t RandomWord(std::mt19937& rnd) {
    static const std::uint32_t colours[] = {0, 0, 0, 0, 0, 0x00FFFFFF, 0x00000001, 0x00010000, 0x00800000};
    const std::uint32_t top = rnd() % 2 ? 0xFF000000u : 0;
    return top | colours[rnd() % std::size(colours)];
}

bool Black(std::uint32_t word) { return (word & 0x00FFFFFFu) == 0; }

class ScanKernels : public testing::TestWithParam<const TScanKernels*> {};

// Every count up to three whole chunks and a part, each grid word's bit
// against the word itself; the buffer ends at the last grid word, the chunks
// at the last chunk.
TEST_P(ScanKernels, MarkBlackEveryThirdReadsOnlyItsWordsAndMarksEachGridWord) {
    std::mt19937 rnd(301);
    for (int count = 1; count <= 60; ++count) {
        for (int round = 0; round < 20; ++round) {
            const std::size_t words = 3 * static_cast<std::size_t>(count - 1) + 1;
            const std::size_t chunkCount = (static_cast<std::size_t>(count) + 15) / 16;
            TGuardedWords picture(words);
            TGuardedWords chunkWords(2 * chunkCount);
            auto* chunks = reinterpret_cast<std::uint64_t*>(chunkWords.Words());
            for (std::size_t k = 0; k < words; ++k) picture.Words()[k] = RandomWord(rnd);
            for (std::size_t c = 0; c < chunkCount; ++c) chunks[c] = 0xDEADBEEFDEADBEEFull;  // stale bits must go

            GetParam()->markBlackEveryThird(picture.Words(), count, chunks);

            std::vector<std::uint64_t> expected(chunkCount, 0);
            for (int k = 0; k < count; ++k)
                if (Black(picture.Words()[3 * k])) expected[static_cast<std::size_t>(k / 16)] |= std::uint64_t{1} << (3 * (k % 16));
            for (std::size_t c = 0; c < chunkCount; ++c)
                ASSERT_EQ(chunks[c], expected[c]) << "count " << count << ", chunk " << c << ", round " << round;
        }
    }
}

// The 16 windows of each 13 x 13 block against a plain count of their words,
// on rows of several strides; the buffer ends at the block's last word.
TEST_P(ScanKernels, BlackWindowsReadsOnlyTheBlockAndTellsEachWindow) {
    std::mt19937 rnd(302);
    int someBlack = 0;
    for (int stride = 13; stride <= 40; ++stride) {
        for (int round = 0; round < 40; ++round) {
            const std::size_t words = 12 * static_cast<std::size_t>(stride) + 13;
            TGuardedWords picture(words);
            std::uint32_t* corner = picture.Words();
            for (std::size_t k = 0; k < words; ++k) corner[k] = rnd() % 4 ? 0xFF000000u : 0xFFFFFFFFu;
            // Mostly black blocks, with a few specks, so that some windows qualify.
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 13; ++x) corner[y * stride + x] = 0xFF000000u;
            for (unsigned specks = rnd() % 4; specks > 0; --specks)
                corner[static_cast<int>(rnd() % 13) * stride + static_cast<int>(rnd() % 13)] = RandomWord(rnd) | 1;

            unsigned expected = 0;
            for (int dl = 0; dl < 4; ++dl)
                for (int dt = 0; dt < 4; ++dt) {
                    bool all = true;
                    for (int j = 0; j < 10; ++j)
                        for (int i = 0; i < 10; ++i) all = all && Black(corner[(dt + j) * stride + dl + i]);
                    if (all) expected |= 1u << (4 * dl + dt);
                }
            someBlack += expected != 0;
            ASSERT_EQ(GetParam()->blackWindows(corner, stride), expected) << "stride " << stride << ", round " << round;
        }
    }
    EXPECT_GT(someBlack, 100);  // the blocks above really do hold black windows
}

INSTANTIATE_TEST_SUITE_P(, ScanKernels, testing::ValuesIn(RunnableScanKernels()),
                         [](const testing::TestParamInfo<const TScanKernels*>& info) { return std::string(info.param->name); });

}  // namespace
