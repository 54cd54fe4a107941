#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>

// Where the placer gets its random numbers; tests substitute their own to
// choose the numbers and watch the order in which they are asked for.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // An integer drawn uniformly from 0 ... range - 1.
    // REQUIRES: range >= 1.
    virtual int Draw(int range) = 0;
    // A generator that draws what this one would draw next, on its own: work
    // that may be cancelled draws from a copy and keeps it only when it applies.
    virtual std::unique_ptr<TRandomSource> Copy() const = 0;
};

// A generator whose every draw is defined here, bit for bit: the same seed
// gives the same numbers on every machine and with every standard library
// (whose distributions differ). SplitMix64 for the numbers; a draw takes the
// top 32 bits and rejects the few values that would favour small results.
// Copyable (a copy repeats the original's sequence).
class TSeededRandomSource final : public TRandomSource {
public:
    explicit TSeededRandomSource(std::uint64_t seed) : state_(seed) {}
    std::unique_ptr<TRandomSource> Copy() const override { return std::make_unique<TSeededRandomSource>(*this); }
    int Draw(int range) override {
        const std::uint64_t n = static_cast<std::uint64_t>(range);
        const std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % n;  // a multiple of n
        for (;;) {
            const std::uint64_t value = Next() >> 32;
            if (value < limit) return static_cast<int>(value % n);
        }
    }

private:
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

// The program's generator: a standard uniform engine, seeded once by its owner.
// Copyable (a copy repeats the original's sequence).
class TStdRandomSource final : public TRandomSource {
public:
    explicit TStdRandomSource(std::uint32_t seed) : engine_(seed) {}
    std::unique_ptr<TRandomSource> Copy() const override { return std::make_unique<TStdRandomSource>(*this); }
    int Draw(int range) override { return std::uniform_int_distribution<int>(0, range - 1)(engine_); }

private:
    std::mt19937 engine_;
};

// The run's one generator: seeded with seed, so that the same seed places
// the same squares everywhere, or from the clock's low 32 bits.
std::unique_ptr<TRandomSource> MakeGenerator(std::optional<std::uint64_t> seed);
