#include "window/work/read_ahead.h"

#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

#include "core/picture/user_error.h"
#include "files/file_stamp.h"

struct TReadAhead::TEntry {
    TPageWanted wanted;
    std::uint64_t mostPixels = kMostPixels;  // a larger picture is not kept
    TWorkProgress progress;  // cancelled when no longer wanted; stops above mostPixels
    std::mutex mutex;
    std::condition_variable endedSignal;
    bool started = false;  // under mutex, as the rest
    bool ended = false;
    std::optional<TFileStamp> stamp;  // the file's, taken before its read
    std::optional<TPageRead> read;
    std::exception_ptr error;
};

namespace {

// How often a step waiting for a read ahead looks whether it was cancelled.
constexpr std::chrono::milliseconds kCancelCheck(20);

std::mutex hookMutex;
TReadAhead::THook readHook;

void RunHook(const TPageWanted& wanted, bool ahead, TWorkProgress& progress) {
    TReadAhead::THook hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = readHook;
    }
    if (hook) hook(wanted, ahead, progress);
}

TReadAhead::TSource FreshRead(const TPageWanted& wanted) {
    return [wanted](TWorkProgress& progress) {
        RunHook(wanted, false, progress);
        return ReadPageForView(wanted.path, wanted.page, wanted.blackBelow, false, progress);
    };
}

bool IsUserError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TUserError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void TReadAhead::SetReadHook(THook hook) {
    const std::lock_guard lock(hookMutex);
    readHook = std::move(hook);
}

TReadAhead::TReadAhead() : pool_(std::make_unique<QThreadPool>()) { pool_->setMaxThreadCount(1); }

TReadAhead::~TReadAhead() {
    Clear();
    pool_->waitForDone();
}

void TReadAhead::Read(const std::shared_ptr<TEntry>& entry) {
    {
        const std::lock_guard lock(entry->mutex);
        if (entry->progress.Cancelled()) {
            entry->ended = true;
            entry->endedSignal.notify_all();
            return;
        }
        entry->started = true;
    }
    std::optional<TFileStamp> stamp = StampOf(entry->wanted.path);
    std::optional<TPageRead> read;
    std::exception_ptr error;
    try {
        const TPageWanted& wanted = entry->wanted;
        RunHook(wanted, true, entry->progress);
        read = ReadPageForView(wanted.path, wanted.page, wanted.blackBelow, false, entry->progress);
        // Where a format declares no size, the size is known only now.
        const TPixelSurface& picture = read->picture;
        if (static_cast<std::uint64_t>(picture.Width()) * static_cast<std::uint64_t>(picture.Height()) > entry->mostPixels)
            read.reset();
    } catch (const TCancelled&) {
        // No longer wanted, or larger than is worth holding: a step reads it then.
    } catch (...) {
        error = std::current_exception();  // kept for a step, never shown from here
    }
    const std::lock_guard lock(entry->mutex);
    entry->stamp = stamp;
    entry->read = std::move(read);
    entry->error = error;
    entry->ended = true;
    entry->endedSignal.notify_all();
}

void TReadAhead::ReadAhead(const std::vector<TPageWanted>& wanted) {
    std::vector<std::shared_ptr<TEntry>> kept;
    for (const TPageWanted& w : wanted) {
        auto same = std::find_if(kept_.begin(), kept_.end(), [&](const auto& e) { return e->wanted == w; });
        if (same != kept_.end()) {
            kept.push_back(*same);
            kept_.erase(same);
            continue;
        }
        auto entry = std::make_shared<TEntry>();
        entry->wanted = w;
        entry->mostPixels = mostPixels_;
        entry->progress.StopAbovePixels(mostPixels_);  // at the size the file declares, before decoding
        kept.push_back(entry);
        pool_->start([entry] { Read(entry); });
    }
    Clear();  // what is left was not asked for again
    kept_ = std::move(kept);
}

void TReadAhead::Clear() {
    for (const auto& entry : kept_) entry->progress.Cancel();
    kept_.clear();
}

void TReadAhead::GiveWay() {
    std::erase_if(kept_, [](const std::shared_ptr<TEntry>& entry) {
        const std::lock_guard lock(entry->mutex);
        if (entry->ended) return false;
        entry->progress.Cancel();
        return true;
    });
}

std::shared_ptr<TReadAhead::TEntry> TReadAhead::Find(const TPageWanted& wanted) const {
    for (const auto& entry : kept_)
        if (entry->wanted == wanted) return entry;
    return nullptr;
}

TReadAhead::TSource TReadAhead::Take(const TPageWanted& wanted) {
    auto found = std::find_if(kept_.begin(), kept_.end(), [&](const auto& e) { return e->wanted == wanted; });
    std::shared_ptr<TEntry> entry = found == kept_.end() ? nullptr : *found;
    if (entry) kept_.erase(found);
    Clear();
    if (!entry) return FreshRead(wanted);
    {
        const std::lock_guard lock(entry->mutex);
        // Still queued behind another read: reading now is sooner than waiting for both.
        if (!entry->started && !entry->ended) {
            entry->progress.Cancel();
            return FreshRead(wanted);
        }
    }
    return [entry, fresh = FreshRead(wanted)](TWorkProgress& progress) -> TPageRead {
        {
            std::unique_lock lock(entry->mutex);
            while (!entry->endedSignal.wait_for(lock, kCancelCheck, [&] { return entry->ended; })) {
                if (progress.Cancelled()) {
                    entry->progress.Cancel();
                    throw TCancelled();
                }
            }
        }
        // Ended: nothing else touches the entry now. Its read stands for the
        // file only while the file is as it was when read.
        if (entry->stamp && StampOf(entry->wanted.path) == entry->stamp) {
            if (entry->read) return std::move(*entry->read);
            // The file's own fault, as a read now would find it; anything
            // else (memory short while the neighbours were held) is tried again.
            if (entry->error && IsUserError(entry->error)) std::rethrow_exception(entry->error);
        }
        return fresh(progress);
    };
}

bool TReadAhead::HasEnded(const TPageWanted& wanted) const {
    const std::shared_ptr<TEntry> entry = Find(wanted);
    if (!entry) return false;
    const std::lock_guard lock(entry->mutex);
    return entry->ended;
}

bool TReadAhead::HasRead(const TPageWanted& wanted) const {
    const std::shared_ptr<TEntry> entry = Find(wanted);
    if (!entry) return false;
    const std::lock_guard lock(entry->mutex);
    return entry->ended && entry->read.has_value();
}
