#pragma once

#include <cstdint>
#include <random>

// Where the placer gets its random numbers; tests substitute their own to
// choose the numbers and watch the order in which they are asked for.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // An integer drawn uniformly from 0 ... range - 1.
    // REQUIRES: range >= 1.
    virtual int Draw(int range) = 0;
};

// The program's generator: a standard uniform engine, seeded once by its owner.
// Copyable (a copy repeats the original's sequence).
class TStdRandomSource final : public TRandomSource {
public:
    explicit TStdRandomSource(std::uint32_t seed) : engine_(seed) {}
    int Draw(int range) override { return std::uniform_int_distribution<int>(0, range - 1)(engine_); }

private:
    std::mt19937 engine_;
};
