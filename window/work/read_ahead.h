#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "window/work/page_read.h"

class QThreadPool;

// A read that a step of the folder walk asks for: which page of which file,
// at which black-below level.
struct TPageWanted {
    QString path;
    int page = 1;  // kLastPageOfFile: the last
    int blackBelow = 1;

    friend bool operator==(const TPageWanted&, const TPageWanted&) = default;
};

// Reads ahead the pictures that the folder walk's next steps would show
// (the next and the previous), while the user looks at the shown one, so
// that a step finds its picture read. One read at a time, on a thread of its
// own, so that the window's long work is never queued behind it; nor does
// that work share the processor with it: as work starts (a search the user
// starts just after a step, say) the reads under way stop at their next
// rows (GiveWay), to be asked for again when the work ends.
//
// Memory stays bounded: only the reads last asked for are kept (the walk
// asks for two), a read no longer wanted is cancelled and dropped, and a
// picture of more than MostPixels() pixels is not read ahead at all: its
// read stops at the size its file declares, before its pixels are decoded
// (or, where a format declares none, is dropped once read). A step to such
// a picture reads it then, as if nothing had been read ahead. A read that
// fails keeps its reason quietly: it says nothing until a step asks for
// that picture, which then fails as a read made then would. A read is used
// only while its file is as it was read (its TFileStamp unchanged);
// otherwise the step reads the file afresh.
//
// Not copyable: it owns the reads under way.
class TReadAhead final {
public:
    // What a step runs on the window's worker thread to get its page.
    using TSource = std::function<TPageRead(TWorkProgress& progress)>;

    // The most pixels of a picture read ahead: half the largest picture the
    // window opens, so that both neighbours together never hold more than
    // the one largest picture (each pixel 4 bytes, and a third more for
    // the view's reduced copies: at most some 270 MB a neighbour). Every
    // common scan stays within it: an A4 or Letter page at 600 dpi is some
    // 35 million pixels.
    static constexpr std::uint64_t kMostPixels = 50'000'000;

    TReadAhead();
    // Cancels the reads under way and waits for them to stop.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Reads wanted ahead, in this order; keeps what is already read or under
    // way of them, and cancels and drops every other read.
    void ReadAhead(const std::vector<TPageWanted>& wanted);
    // Cancels and drops every read.
    void Clear();
    // Cancels and drops the reads not yet ended, under way or waiting; the
    // reads ended stay. The window's own work is about to run.
    void GiveWay();

    // Pictures of more pixels than this are not read ahead, from the reads
    // asked for next on. Tests use small pictures with a small limit.
    void SetMostPixels(std::uint64_t pixels) { mostPixels_ = pixels; }
    std::uint64_t MostPixels() const { return mostPixels_; }

    // The source for a step to wanted: the read made ahead when it has
    // ended or is under way (the step waits for it, and cancelling the step
    // cancels it), or a fresh read. Every other read is cancelled and dropped:
    // the user is moving away from them.
    TSource Take(const TPageWanted& wanted);

    // True once the read ahead of wanted has ended, read or failed: a step to
    // it now is only a hand-over. For tests and benchmarks.
    bool HasEnded(const TPageWanted& wanted) const;
    // True once the read ahead of wanted has ended with its picture in hand.
    bool HasRead(const TPageWanted& wanted) const;
    // How many reads are kept, ended or under way.
    int Kept() const { return static_cast<int>(kept_.size()); }

    // Tests only: hook runs first in every read of a file, on the thread
    // that reads: a read ahead (ahead true) or one that a step makes because
    // nothing was read ahead for it. It may hold the read back until progress
    // is cancelled. Empty: none.
    using THook = std::function<void(const TPageWanted& wanted, bool ahead, TWorkProgress& progress)>;
    static void SetReadHook(THook hook);

private:
    struct TEntry;
    static void Read(const std::shared_ptr<TEntry>& entry);

    // The kept entry for wanted; nullptr: none.
    std::shared_ptr<TEntry> Find(const TPageWanted& wanted) const;

    std::vector<std::shared_ptr<TEntry>> kept_;
    std::unique_ptr<QThreadPool> pool_;
    std::uint64_t mostPixels_ = kMostPixels;
};
