#include "window/work/long_work.h"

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
#include "window/work/escape_filter.h"

namespace {

std::mutex hookMutex;
std::function<void(TWorkProgress&)> jobHook;

}  // namespace

struct TLongWork::TRun {
    TWorkProgress progress;
    TResult result;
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

TLongWork::~TLongWork() {
    if (!running_) return;
    running_->progress.Cancel();
    running_->future.waitForFinished();
}

TLongWork::TOutcome TLongWork::Start(const QString& what, TJob job, TFailed failed, TWorkOptions options) {
    emit workStarts();
    started_.start();
    auto run = std::make_shared<TRun>();
    run->cancellable = options.cancellable;
    run->what = what;
    run->failed = std::move(failed);
    std::function<void(TWorkProgress&)> hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = jobHook;
    }
    run->future = QtConcurrent::run([run, job = std::move(job), hook = std::move(hook)] {
        try {
            if (hook) hook(run->progress);
            run->result = job(run->progress);
        } catch (const TCancelled&) {
        } catch (const TUserError& e) {
            run->error = QString::fromUtf8(e.what());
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
    if (options.waitBriefly && run->ended.tryAcquire(1, kPatienceMs)) {
        run->future.waitForFinished();
        const std::shared_ptr<TSlicedApply>& slices = run->result.slices;
        if (!slices || run->progress.Cancelled() || !run->error.isEmpty()) return EndQuickly(*run);
        // A result that applies within the patience left looks like any quick work.
        bool applied = false;
        while (!(applied = slices->Step()) && started_.elapsed() < kPatienceMs) {
        }
        if (applied) return EndQuickly(*run);
        BeRunning(run);
        StartSlices();
        return TOutcome::kRunning;
    }

    BeRunning(run);
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        Ended();
    });
    watcher->setFuture(run->future);
    return TOutcome::kRunning;
}

void TLongWork::BeRunning(const std::shared_ptr<TRun>& run) {
    running_ = run;
    escape_->setEnabled(run->cancellable);
    emit busyChanged(true);
    ShowProgress();
}

void TLongWork::ShowProgress() {
    dialog_ = new QProgressDialog(running_->what, running_->cancellable ? tr("Cancel") : QString(), 0, 0, window_);
    dialog_->setWindowModality(Qt::NonModal);  // the window stays usable: it scrolls and zooms
    dialog_->setAttribute(Qt::WA_ShowWithoutActivating);  // the window keeps its keys
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    if (!running_->cancellable) dialog_->setCancelButton(nullptr);
    dialog_->setMinimumDuration(std::max(0, kShowProgressAfterMs - static_cast<int>(started_.elapsed())));
    connect(dialog_, &QProgressDialog::canceled, this, &TLongWork::Cancel);
    // Escape in the dialog cancels, as in the window.
    auto* escape = new TEscapeFilter(dialog_);
    connect(escape, &TEscapeFilter::escapePressed, this, &TLongWork::Cancel);
    dialog_->installEventFilter(escape);

    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, [this] {
        const int permille = ShownPermille();
        if (permille < 0) return;  // a busy bar until the work knows how much there is
        dialog_->setMaximum(1000);
        dialog_->setValue(permille);
    });
    poll_->start();
}

int TLongWork::ShownPermille() const {
    if (!slicing_) {
        const std::uint64_t total = running_->progress.Total(), done = running_->progress.Done();
        if (total == 0) return -1;
        return static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total);
    }
    // The whole work's time so far against the time the slices still need,
    // judged by their pace so far: the bar tells the whole work, the
    // worker's part and the slices alike.
    const double fraction = running_->result.slices->Fraction();
    if (fraction <= 0) return -1;
    const double spent = static_cast<double>(jobMs_ + slicingFor_.elapsed());
    const double left = static_cast<double>(slicingFor_.elapsed()) * (1 - fraction) / fraction;
    return static_cast<int>(std::clamp(1000 * spent / std::max(1.0, spent + left), 0.0, 1000.0));
}

void TLongWork::StartSlices() {
    jobMs_ = started_.elapsed();
    slicingFor_.start();
    slicing_ = new QTimer(this);
    slicing_->setSingleShot(true);
    slicing_->setInterval(0);  // the next slice once the window has drawn and read its input
    connect(slicing_, &QTimer::timeout, this, &TLongWork::ApplySlice);
    slicing_->start();
}

void TLongWork::ApplySlice() {
    TSlicedApply& slices = *running_->result.slices;
    if (running_->progress.Cancelled()) {
        if (dialog_) dialog_->setLabelText(tr("Cancelling…"));
        // What the slices applied goes as it came, a slice at a time.
        if (!slices.Undo()) return slicing_->start();
        EndRunning();
        return;
    }
    if (!slices.Step()) return slicing_->start();
    const std::shared_ptr<TRun> run = running_;
    EndRunning();
    run->result.slices->Finish();
}

void TLongWork::Cancel() {
    if (running_ && running_->cancellable) running_->progress.Cancel();
}

void TLongWork::Ended() {
    const bool applies = !running_->progress.Cancelled() && running_->error.isEmpty() && running_->result.slices;
    if (applies) return StartSlices();
    const std::shared_ptr<TRun> run = running_;
    EndRunning();
    Finish(*run);
}

void TLongWork::EndRunning() {
    running_.reset();
    delete poll_;
    poll_ = nullptr;
    delete slicing_;
    slicing_ = nullptr;
    delete dialog_;
    dialog_ = nullptr;
    escape_->setEnabled(false);
    emit busyChanged(false);
    emit workEnds();
}

TLongWork::TOutcome TLongWork::EndQuickly(TRun& run) {
    emit workEnds();
    return Finish(run);
}

TLongWork::TOutcome TLongWork::Finish(TRun& run) {
    // Work that heard the cancel too late to stop still leaves everything as it was.
    if (run.progress.Cancelled()) return TOutcome::kCancelled;
    if (!run.error.isEmpty()) {
        if (run.failed) run.failed(run.error);
        return TOutcome::kFailed;
    }
    if (run.result.slices) {
        run.result.slices->Finish();  // its slices all applied before Start returned
        return TOutcome::kDone;
    }
    if (!run.result.apply) return TOutcome::kCancelled;
    run.result.apply();
    return TOutcome::kDone;
}
