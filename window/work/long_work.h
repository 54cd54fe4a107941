#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QString>
#include <concepts>
#include <functional>
#include <memory>

#include "core/picture/work_progress.h"

class QAction;
class QProgressDialog;
class QTimer;
class QWidget;

// How a piece of long work runs.
struct TWorkOptions {
    bool cancellable = true;  // false: it runs to its end (its progress shows no Cancel)
    bool waitBriefly = true;  // false: Start returns at once, even for quick work
};

// What a job may hand back when its result is too big to apply in one step
// (a search's hundreds of thousands of found lines): the window's thread
// applies it a slice at a time, drawing and answering keys between slices.
//
// Not copyable: it holds the result being applied.
class TSlicedApply {
public:
    TSlicedApply() = default;
    virtual ~TSlicedApply() = default;
    TSlicedApply(const TSlicedApply&) = delete;
    TSlicedApply& operator=(const TSlicedApply&) = delete;

    // Applies the next slice, short enough not to stall the window; true once
    // all is applied.
    virtual bool Step() = 0;
    // Takes back a slice of what the steps applied; true once nothing is left.
    virtual bool Undo() = 0;
    // Applies what comes in one step after the last slice (a title, say).
    virtual void Finish() = 0;
    // How much of the whole has been applied, 0 to 1.
    virtual double Fraction() const = 0;
};

// Runs the window's long work (opening, saving, a search, placing many
// squares) on a worker thread, one piece at a time, so that the window keeps
// drawing, scrolling and zooming meanwhile.
//
// A job reads only data that nobody changes while it runs and hands back what
// to do with its result; that runs on the window's thread, in one step, so a
// cancelled job needs no undo: it simply never applies. A job that ends within
// kPatience finishes before Start returns, exactly as if it had run on the
// window's thread (no flicker of locked controls for quick work). Past that
// busyChanged tells the owner to lock what the work depends on, and once the
// work has run for kShowProgressAfter a progress dialog shows, with Cancel for
// work that can stop; Escape in the window or the dialog cancels too.
//
// Not copyable: it owns the running work.
class TLongWork final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPatienceMs = 400;
    static constexpr int kShowProgressAfterMs = 500;

    // Runs on the window's thread with the job's result.
    using TApply = std::function<void()>;
    // A job's result: one apply, or slices. Empty: nothing to apply.
    struct TResult {
        TResult() = default;
        template <typename F>
            requires std::convertible_to<F, TApply>
        TResult(F f) : apply(std::move(f)) {}  // a job returns its apply as it is
        TResult(std::shared_ptr<TSlicedApply> s) : slices(std::move(s)) {}
        TApply apply;
        std::shared_ptr<TSlicedApply> slices;
    };
    // Runs on a worker thread: reports to progress and heeds it (TCancelled),
    // throws TUserError with a reason a user understands when it fails (any
    // other exception is told as a fault of the program).
    using TJob = std::function<TResult(TWorkProgress& progress)>;
    // Runs on the window's thread with the reason the job failed.
    using TFailed = std::function<void(const QString& reason)>;

    enum class TOutcome { kDone, kFailed, kCancelled, kRunning };

    // REQUIRES: window outlives this.
    explicit TLongWork(QWidget* window);
    // Cancels work still running and waits for its thread to stop.
    ~TLongWork() override;
    TLongWork(const TLongWork&) = delete;
    TLongWork& operator=(const TLongWork&) = delete;

    // Starts job, described to the user as what. kRunning when it is still
    // running after kPatience (at once without waitBriefly): its apply or
    // failed runs when it ends. Otherwise it has ended, its apply or failed
    // already run.
    // REQUIRES: !Busy().
    TOutcome Start(const QString& what, TJob job, TFailed failed, TWorkOptions options = {});

    // True from the kRunning of Start until the work has ended (its slices
    // applied or taken back).
    bool Busy() const { return running_ != nullptr; }
    // Asks the running work to stop; it ends without applying anything.
    void Cancel();

    // Tests only: hook runs first in every job, on the worker's thread, to
    // hold a job back for as long as a test needs. Empty: none.
    static void SetJobHook(std::function<void(TWorkProgress& progress)> hook);

signals:
    // True when work starts to run past kPatience, false when it ends
    // (before its apply or failed runs). Quick work sends neither.
    void busyChanged(bool busy);
    // Every piece of work, quick or long, sends these: as Start begins,
    // before the job runs, and once it has ended, cancelled or not. Work
    // done ahead of need gives way meanwhile.
    void workStarts();
    void workEnds();

private:
    struct TRun;
    TOutcome Finish(TRun& run);
    TOutcome EndQuickly(TRun& run);  // work that ended within Start
    void Ended();
    void ShowProgress();
    void BeRunning(const std::shared_ptr<TRun>& run);
    void StartSlices();
    void ApplySlice();
    void EndRunning();
    int ShownPermille() const;

    QWidget* window_;
    std::shared_ptr<TRun> running_;
    QProgressDialog* dialog_ = nullptr;
    QTimer* poll_ = nullptr;
    QAction* escape_ = nullptr;
    QTimer* slicing_ = nullptr;   // applies the next slice once the event loop is back
    QElapsedTimer started_;
    qint64 jobMs_ = 0;            // how long the worker's part took, for the progress
    QElapsedTimer slicingFor_;    // since the first slice
};
