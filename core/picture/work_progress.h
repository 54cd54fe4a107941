#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

// Thrown by long work that was asked to stop. Whatever the work was building
// is dropped; nothing it was given has changed.
class TCancelled final : public std::runtime_error {
public:
    TCancelled() : std::runtime_error("cancelled") {}
};

// How far one piece of long work has come, and whether it should stop:
// written by the thread doing the work, read and cancelled from any other.
// Units are the work's own (rows of a picture, pictures of a folder); only
// their ratio is shown. Not copyable: both sides hold the same one.
class TWorkProgress {
public:
    TWorkProgress() = default;
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;

    // The work says how much there is to do; 0 until it knows.
    void SetTotal(std::uint64_t total) { total_.store(total, std::memory_order_relaxed); }
    // The work says how much is done, and stops (throws TCancelled) if asked to.
    void SetDone(std::uint64_t done) {
        done_.store(done, std::memory_order_relaxed);
        ThrowIfCancelled();
    }
    void ThrowIfCancelled() const {
        if (cancelled_.load(std::memory_order_relaxed)) throw TCancelled();
    }

    // Any thread: asks the work to stop at its next step.
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // Before the work starts: it stops (TCancelled) rather than make a
    // picture of more than pixels. Work done ahead of need (a read ahead)
    // stops so where a picture would cost more memory than it is worth.
    void StopAbovePixels(std::uint64_t pixels) { mostPixels_.store(pixels, std::memory_order_relaxed); }
    // The work says how many pixels the picture it is about to make has,
    // before it makes it, and stops if that is more than is wanted.
    void ThrowIfMorePixelsThanWanted(std::uint64_t pixels) const {
        if (pixels > mostPixels_.load(std::memory_order_relaxed)) throw TCancelled();
    }

    std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
    std::uint64_t Total() const { return total_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> mostPixels_{UINT64_MAX};
};

// Work that takes an optional progress: reports to it when there is one.
inline void ReportTotal(TWorkProgress* progress, std::uint64_t total) {
    if (progress) progress->SetTotal(total);
}
inline void ReportDone(TWorkProgress* progress, std::uint64_t done) {
    if (progress) progress->SetDone(done);
}
