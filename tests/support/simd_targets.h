#pragma once

// For tests of the SIMD loops: each SIMD target Highway compiled that this
// processor runs, made the one that dispatch picks in turn; and buffers
// that end where an unreadable page begins, so that a loop that reads or
// writes one byte past its end crashes, with or without a sanitizer.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hwy/targets.h>

// Runs test once under each target, the target's name in every failure.
inline void ForEachSimdTarget(const std::function<void()>& test) {
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    EXPECT_FALSE(targets.empty());
    for (const std::int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(std::string("SIMD target ") + hwy::TargetName(target));
        test();
    }
    hwy::SetSupportedTargetsForTest(0);  // back to the processor's own choice
}

// size bytes whose last is the last before an unreadable page. Not
// copyable: it owns the mapping.
class TGuardedBytes {
public:
    explicit TGuardedBytes(std::size_t size) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = (size + page - 1) / page * page;
        size_ = bytes + page;
        void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<std::uint8_t*>(base);
        mprotect(base_ + bytes, page, PROT_NONE);
        data_ = base_ + bytes - size;
    }
    ~TGuardedBytes() { munmap(base_, size_); }
    TGuardedBytes(const TGuardedBytes&) = delete;
    TGuardedBytes& operator=(const TGuardedBytes&) = delete;

    std::uint8_t* Data() { return data_; }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    std::uint8_t* data_ = nullptr;
};
