/*
 * Runs a job on a pool thread and brings its result back to the window's thread. Start either sees
 * the job end within a short wait, or keeps it in running_, emits busyChanged and sets up a
 * progress dialog, and a QFutureWatcher later calls Ended. Both ways lead to Finish, which calls
 * the function the job returned, reports its error, or does neither after a cancel. Cancelling
 * only marks the TWorkProgress; the job stops when it looks there.
 */
#include "window/long_work.h"

#include <QAction>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <mutex>
#include <new>

#include "core/picture/user_error.h"
#include "window/escape_filter.h"

namespace {

std::mutex hookMutex;
std::function<void(TWorkProgress&)> jobHook;

}  // namespace

// Shared by the worker's lambda and the window's side, so it lives until both let go. The job
// writes apply and error; Finish reads them only once the future has finished.
struct TLongWork::TRun {
    TWorkProgress progress;
    TApply apply;
    QString error;
    bool cancellable = true;
    QString what;
    TFailed failed;
    QSemaphore ended;  // released once the job has returned or thrown
    QFuture<void> future;
};

void TLongWork::SetJobHook(std::function<void(TWorkProgress&)> hook) {
    const std::lock_guard lock(hookMutex);
    jobHook = std::move(hook);
}

TLongWork::TLongWork(QWidget* window) : QObject(window), window_(window) {
    escape_ = new QAction(tr("Cancel"), window);
    escape_->setShortcut(Qt::Key_Escape);
    escape_->setShortcutContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QAction::triggered, this, &TLongWork::Cancel);
    window->addAction(escape_);
}

// Blocks until the job ends, even one the user could not cancel. Neither apply nor failed is
// called then.
TLongWork::~TLongWork() {
    if (!running_) return;
    running_->progress.Cancel();
    running_->future.waitForFinished();
}

TLongWork::TOutcome TLongWork::Start(const QString& what, TJob job, TFailed failed, TWorkOptions options) {
    started_.start();
    auto run = std::make_shared<TRun>();
    run->cancellable = options.cancellable;
    run->what = what;
    run->failed = std::move(failed);
    std::function<void(TWorkProgress&)> hook;
    {
        // Copied under the lock but called outside it, so a slow hook does not hold up SetJobHook.
        const std::lock_guard lock(hookMutex);
        hook = jobHook;
    }
    run->future = QtConcurrent::run([run, job = std::move(job), hook = std::move(hook)] {
        try {
            if (hook) hook(run->progress);
            run->apply = job(run->progress);
        } catch (const TCancelled&) {
        } catch (const TUserError& e) {
            run->error = QString::fromUtf8(e.what());
            // Finish takes an empty error for no failure, so a failure needs some text.
            if (run->error.isEmpty()) run->error = tr("failed");
        } catch (const std::bad_alloc&) {
            run->error = tr("not enough memory");
        } catch (const std::exception& e) {
            // A fault of the program: never given as the reason of what it worked on.
            run->error = tr("internal error: %1").arg(QString::fromUtf8(e.what()));
        } catch (...) {
            run->error = tr("internal error: an exception of no known type");
        }
        run->ended.release();
    });
    // QFuture has no wait with a time limit, hence the semaphore. It is released as the lambda's
    // last step, so the wait below is short. Work that ends in time never sets running_ or emits
    // busyChanged.
    if (options.waitBriefly && run->ended.tryAcquire(1, kPatienceMs)) {
        run->future.waitForFinished();
        return Finish(*run);
    }

    running_ = run;
    escape_->setEnabled(options.cancellable);
    emit busyChanged(true);
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        Ended();
    });
    watcher->setFuture(run->future);
    ShowProgress();
    return TOutcome::kRunning;
}

void TLongWork::ShowProgress() {
    dialog_ = new QProgressDialog(running_->what, running_->cancellable ? tr("Cancel") : QString(), 0, 0, window_);
    dialog_->setWindowModality(Qt::NonModal);  // the window stays usable: it scrolls and zooms
    dialog_->setAttribute(Qt::WA_ShowWithoutActivating);  // the window keeps its keys
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    if (!running_->cancellable) dialog_->setCancelButton(nullptr);
    // The time since Start began counts: with a limit of 500 ms and 200 gone, 300 would remain.
    dialog_->setMinimumDuration(std::max(0, kShowProgressAfterMs - static_cast<int>(started_.elapsed())));
    connect(dialog_, &QProgressDialog::canceled, this, &TLongWork::Cancel);
    // Escape in the dialog cancels, as in the window.
    auto* escape = new TEscapeFilter(dialog_);
    connect(escape, &TEscapeFilter::escapePressed, this, &TLongWork::Cancel);
    dialog_->installEventFilter(escape);

    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, [this] {
        const std::uint64_t total = running_->progress.Total(), done = running_->progress.Done();
        if (total == 0) return;  // a busy bar until the work knows how much there is
        dialog_->setMaximum(1000);
        // In thousandths: 300 of 1200 gives 250. The cap on done keeps the value within the
        // maximum of 1000.
        dialog_->setValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
    });
    poll_->start();
}

void TLongWork::Cancel() {
    if (running_ && running_->cancellable) running_->progress.Cancel();
}

void TLongWork::Ended() {
    // Emptied first, so that Finish's callbacks may start the next work; the local pointer keeps
    // this run alive until they return.
    const std::shared_ptr<TRun> run = std::move(running_);
    delete poll_;
    poll_ = nullptr;
    delete dialog_;
    dialog_ = nullptr;
    escape_->setEnabled(false);
    emit busyChanged(false);
    Finish(*run);
}

TLongWork::TOutcome TLongWork::Finish(TRun& run) {
    // Work that heard the cancel too late to stop still leaves everything as it was.
    if (run.progress.Cancelled()) return TOutcome::kCancelled;
    if (!run.error.isEmpty()) {
        if (run.failed) run.failed(run.error);
        return TOutcome::kFailed;
    }
    // A job stopped by TCancelled leaves apply empty and no error.
    if (!run.apply) return TOutcome::kCancelled;
    run.apply();
    return TOutcome::kDone;
}
