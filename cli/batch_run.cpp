#include "cli/batch_run.h"

#include <unistd.h>

#include <QDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "core/picture/user_error.h"
#include "core/search/square_finder.h"
#include "core/search/exact_squares.h"
#include "cli/batch_output.h"
#include "cli/error_line.h"
#include "files/picture_input.h"
#include "cli/picture_list.h"
#include "cli/marked_pages.h"
#include "cli/progress_line.h"

namespace {

struct TSearched {
    TPictureReport report;
    std::string elapsed;  // the search's time, as a single run shows it
    TMarkedPage page;  // its marked page as written
    std::string markError;  // why its marked page was not written; empty: written, or none asked for
};

// How each picture is read and searched: the options that apply to all.
struct TSearchSettings {
    int blackBelow = 1;
    bool exact = false;
    bool recursive = false;
};

// pages: where its marked page goes, as page index; none: no page.
TSearched Search(const QString& name, const TSearchSettings& settings, TMarkedPages* pages, qsizetype index,
                 const TPictureReader& read) {
    TSearched result;
    result.report.name = name;
    try {
        TPixelSurface picture = read ? read(name) : ReadListedPicture(name, settings.recursive);
        BlackenBelow(picture, settings.blackBelow);
        result.report.width = picture.Width();
        result.report.height = picture.Height();
        // Corners, not lines: what a picture found is kept in 8 bytes a square.
        result.elapsed = FindSquareCorners(picture, result.report.squares);
        if (settings.exact) KeepExactSquares(picture.View(), result.report.squares);
        // Its own try: the squares found stand even when the page cannot be written.
        if (pages) try {
                result.page = pages->Write(index, picture, result.report.squares);
            } catch (const TUserError& e) {
                result.markError = e.what();
            } catch (const std::bad_alloc&) {
                result.markError = "not enough memory to write it";
            }
    } catch (const TUserError& e) {
        result.report.error = e.what();
    } catch (const std::bad_alloc&) {
        result.report.error = "not enough memory to hold the picture";
    } catch (const std::exception& e) {
        result.report.error = InternalError(e).toStdString();  // a fault of the program, not the file's reason
    } catch (...) {
        result.report.error = "internal error: an exception of no known type";  // nothing escapes a worker
    }
    return result;
}

// The pictures' results as the workers finish them, until the writer takes
// them in order. The workers take the next picture as they become free, so
// at most as many pictures as workers are in memory at once.
class TResults {
public:
    TResults(const QStringList& names, const TSearchSettings& settings, TMarkedPages* pages, const TPictureReader& read)
        : names_(names), settings_(settings), pages_(pages), read_(read) {}

    // A worker's loop: searches the next picture not taken until there are
    // none, or the writer has stopped.
    void Work() {
        for (;;) {
            const qsizetype index = next_.fetch_add(1);
            if (index >= names_.size() || stopped_.load()) return;
            TSearched searched = Search(names_[index], settings_, pages_, index, read_);
            {
                const std::lock_guard lock(mutex_);
                finished_.emplace(index, std::move(searched));
            }
            ready_.notify_one();
        }
    }

    // The result of picture index, once it is there; waiting, calls
    // whileWaiting with the number of pictures finished about five times a
    // second.
    template <class TTick>
    TSearched Take(qsizetype index, TTick whileWaiting) {
        std::unique_lock lock(mutex_);
        while (!finished_.contains(index)) {
            const int done = static_cast<int>(index + static_cast<qsizetype>(finished_.size()));
            lock.unlock();
            whileWaiting(done);
            lock.lock();
            ready_.wait_for(lock, std::chrono::milliseconds(200), [&] { return finished_.contains(index); });
        }
        const auto found = finished_.find(index);
        TSearched searched = std::move(found->second);
        finished_.erase(found);
        return searched;
    }

    int Finished(qsizetype taken) {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(taken + static_cast<qsizetype>(finished_.size()));
    }

    // Workers take no more pictures.
    void Stop() { stopped_.store(true); }

private:
    const QStringList& names_;
    const TSearchSettings settings_;
    TMarkedPages* pages_;  // none: no marked pages
    const TPictureReader& read_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::map<qsizetype, TSearched> finished_;
};

bool Write(std::FILE* out, std::string_view text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// The processors this process may run on, at least 1. On Linux, Qt counts
// the processors of the process's CPU affinity (sched_getaffinity), so
// taskset and cgroup cpusets are respected.
int AvailableProcessors() { return std::max(1, QThread::idealThreadCount()); }

}  // namespace

int RunBatch(const TCommandLine& options, std::FILE* out, std::FILE* err, const TPictureReader& read) {
    QStringList names = options.pictures;
    if (!options.filesFrom.isEmpty()) {
        try {
            names += NamesInList(ReadList(options.filesFrom), options.nulSeparated);
        } catch (const TUserError& e) {
            PrintErrorLine(err, FileFailure(options.filesFrom == "-" ? "standard input" : options.filesFrom, e.what()));
            return 1;
        }
    }
    if (options.recursive) names = WithFoldersExpanded(names);
    std::optional<TMarkedPages> pages;
    if (!options.marked.isEmpty()) {
        if (!IsFolder(options.marked)) {
            PrintErrorLine(err, FileFailure(options.marked, "no such folder for the marked pages"));
            return 1;
        }
        pages.emplace(options.marked, names);
    }
    const int count = static_cast<int>(names.size());
    const bool several = count > 1 || options.Listed();
    const auto start = std::chrono::steady_clock::now();
    TProgressLine progress(several && isatty(fileno(err)) ? err : nullptr, count);
    const bool outOnTerminal = isatty(fileno(out));

    TResults results(names, {options.blackBelow, options.exact, options.recursive}, pages ? &*pages : nullptr, read);
    const int jobs = std::min(options.jobs > 0 ? options.jobs : AvailableProcessors(), count);
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(jobs));
    try {
        for (int i = 0; i < jobs; ++i) workers.emplace_back([&results] { results.Work(); });
    } catch (const std::system_error& e) {
        // Fewer workers than asked for still search every picture.
        if (workers.empty()) {
            std::fprintf(err, "blacksquares: cannot start a thread: %s\n", e.what());
            return 1;
        }
    }

    bool written = Write(out, options.format->header);
    int writeError = errno;
    int failed = 0;
    int marksFailed = 0;  // marked pages not written, of pictures searched
    std::size_t squares = 0;
    for (int i = 0; i < count && written; ++i) {
        const TSearched searched = results.Take(i, [&](int done) { progress.Show(done); });
        const TPictureReport& report = searched.report;
        if (!report.error.empty()) {
            ++failed;
            progress.Hide();
            PrintErrorLine(err, FileFailure(report.name, QString::fromStdString(report.error)));
        }
        squares += report.squares.size();
        const auto write = [&](std::string_view text) {
            if (!text.empty() && outOnTerminal) progress.Hide();
            return Write(out, text);
        };
        // Flushed a picture at a time: whoever reads the output sees each
        // picture as soon as it is done.
        written = options.format->report(report, several, write) && std::fflush(out) == 0;
        if (!written) writeError = errno;
        const TMarkedPage& page = searched.page;
        if (!searched.markError.empty()) {
            ++marksFailed;
            progress.Hide();
            PrintErrorLine(err, FileFailure(pages->Planned(i).path, QString::fromStdString(searched.markError)));
        } else if (report.error.empty() && page.renamed != TMarkedPage::kNot) {
            progress.Hide();
            PrintErrorLine(err, FileFailure(report.name, QString(page.renamed == TMarkedPage::kByAnotherPicture
                                                                     ? "marked page written as %1, %2 being another picture's"
                                                                     : "marked page written as %1, %2 being there already")
                                                             .arg(QDir::toNativeSeparators(page.path), QDir::toNativeSeparators(page.wanted))));
        }
        if (!several && report.error.empty()) std::fprintf(err, "%s\n", searched.elapsed.c_str());
        progress.Show(results.Finished(i + 1));
    }
    results.Stop();
    workers.clear();  // joins them
    progress.Hide();
    if (written && std::fflush(out) != 0) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        std::fprintf(err, "blacksquares: standard output: %s\n", std::strerror(writeError));
        return 1;
    }
    if (several) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(err, "blacksquares: %d pictures, %zu squares, %d failed, %.2f s, %.0f pictures a minute\n", count,
                     squares, failed, seconds, seconds > 0 ? count * 60 / seconds : 0.0);
    }
    return failed > 0 || marksFailed > 0 ? 1 : 0;
}
