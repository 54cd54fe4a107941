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
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/picture/user_error.h"
#include "core/search/square_finder.h"
#include "core/search/picture_search.h"
#include "cli/batch_output.h"
#include "cli/error_line.h"
#include "files/folder_path.h"
#include "files/not_a_picture.h"
#include "files/picture_input.h"
#include "files/picture_pages.h"
#include "cli/picture_list.h"
#include "cli/marked_pages.h"
#include "cli/progress_line.h"

namespace {

// One piece of work, in the order the run takes them: a page of a file, a
// file read as one picture, or a file's failure found while its pages were
// walked (nothing to search).
struct TWork {
    qsizetype file = 0;               // among the names
    std::optional<TPageOfFile> page;  // none: the file read as named, one picture (standard input; the caller's reader)
    std::string error;                // the failure the walk found; empty: a picture to search
    int errorPage = 0;                // the page that failure is about, in a file of several pages; 0: the file
    bool notPicture = false;          // that failure: the file is no picture at all (TNotAPicture)
    std::optional<TMarkedPage> marked;  // where its marked page goes; none: no marked pages
};

struct TSearched {
    TPictureReport report;
    bool ofSeveral = false;  // a page of a file of several pages
    std::string elapsed;  // the search's time, as a single run shows it
    TMarkedPage marked;  // its marked page as written
    QString markPath;  // where its marked page was to go
    std::string markError;  // why its marked page was not written; empty: written, or none asked for
    bool passedOver = false;  // no picture at all, passed over: report.error says why, and it is no failure
};

// How each picture is read and searched: the options that apply to all.
struct TBatchSettings {
    TSearchSettings search;
    bool recursive = false;
    std::vector<bool> passOver;  // for each file: passed over when it is no picture at all (TNotAPicture)
};

TSearched Search(const QString& name, const TWork& work, const TBatchSettings& settings, TMarkedPages* pages,
                 const TPictureReader& read) {
    TSearched result;
    result.report.name = name;
    result.ofSeveral = work.page && work.page->ofSeveral;
    result.report.page = result.ofSeveral ? work.page->number : work.errorPage;
    if (!work.error.empty()) {
        result.report.error = work.error;
        result.passedOver = work.notPicture && settings.passOver[static_cast<std::size_t>(work.file)];
        return result;
    }
    try {
        TPixelSurface picture = read        ? read(name)
                                : work.page ? ReadPage(name, *work.page)
                                            : ReadListedPicture(name, settings.recursive);
        // The marked page shows the scan as it was read: when the level
        // changes pixels for the search, a copy keeps them.
        std::optional<TPixelSurface> asRead;
        if (pages && work.marked && settings.search.blackBelow > 1) asRead.emplace(CopyOfPicture(picture.View()));
        PrepareForSearch(picture, settings.search);
        result.report.width = picture.Width();
        result.report.height = picture.Height();
        // Corners, not lines: what a picture found is kept in 8 bytes a square.
        result.elapsed = FindInPicture(picture, settings.search, result.report.squares);
        // Its own try: the squares found stand even when the page cannot be written.
        if (pages && work.marked) try {
                result.markPath = work.marked->path;
                result.marked = pages->Write(*work.marked, picture, result.report.squares, asRead ? &*asRead : nullptr);
            } catch (const TUserError& e) {
                result.markError = e.what();
            } catch (const std::bad_alloc&) {
                result.markError = "not enough memory to write it";
            }
    } catch (const TNotAPicture& e) {
        result.report.error = e.what();
        result.passedOver = settings.passOver[static_cast<std::size_t>(work.file)];
    } catch (const TPageError& e) {
        // The page is named beside the file's name, not in the reason.
        result.report.error = result.report.page == e.Page() ? e.Reason() : e.what();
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

// The run's work, handed out in order: each file's pages as its walk finds
// them, one at a time, so that a document of 100,000 pages is never listed
// whole, and the pages of one file go to every worker. Not thread-safe: its
// owner hands out one piece at a time.
class TWorkFeed {
public:
    TWorkFeed(const QStringList& names, const TBatchSettings& settings, TMarkedPages* pages, const TPictureReader& read)
        : names_(names), settings_(settings), pages_(pages), read_(read) {}

    // The next piece of work; none when every file is done. morePages: the
    // pages a file just opened has beyond its first, for the progress line.
    std::optional<TWork> Next(int& morePages) {
        morePages = 0;
        for (;;) {
            if (walk_) {
                TWork work;
                work.file = walkFile_;
                try {
                    if (const std::optional<TPageOfFile> page = walk_->Next()) {
                        work.page = page;
                        ++pagesOfFile_;
                        return Planned(std::move(work));
                    }
                } catch (const TPageError& e) {
                    // Before any page the file is refused as a whole, in its format's words.
                    if (pagesOfFile_ > 0) work.errorPage = e.Page();
                    work.error = pagesOfFile_ > 0 ? e.Reason() : e.what();
                } catch (const TUserError& e) {
                    work.error = e.what();
                } catch (const std::bad_alloc&) {
                    work.error = "not enough memory to hold the picture";
                } catch (const std::exception& e) {
                    work.error = InternalError(e).toStdString();
                }
                walk_.reset();
                if (!work.error.empty()) return work;
                continue;
            }
            if (nextFile_ >= names_.size()) return std::nullopt;
            TWork work;
            work.file = nextFile_++;
            const QString& name = names_[work.file];
            if (read_ || name == "-") return Planned(std::move(work));
            try {
                walk_ = std::make_unique<TPicturePageWalk>(name);
                walkFile_ = work.file;
                pagesOfFile_ = 0;
                morePages = std::max(walk_->PageCount(), 1) - 1;
                continue;
            } catch (const TNotAPicture& e) {
                work.error = e.what();
                work.notPicture = true;
            } catch (const TUserError& e) {
                work.error = ListedReason(name, settings_.recursive, e.what());
            } catch (const std::bad_alloc&) {
                work.error = "not enough memory to hold the picture";
            } catch (const std::exception& e) {
                work.error = InternalError(e).toStdString();
            }
            walk_.reset();
            return work;
        }
    }

private:
    // work with its marked page named: in the run's order, so that the same
    // run names the same pages the same way.
    TWork Planned(TWork work) {
        if (pages_) work.marked = pages_->Plan(work.file, work.page && work.page->ofSeveral ? work.page->number : 0);
        return work;
    }

    const QStringList& names_;
    const TBatchSettings settings_;
    TMarkedPages* pages_;
    const TPictureReader& read_;
    qsizetype nextFile_ = 0;
    std::unique_ptr<TPicturePageWalk> walk_;  // the file whose pages are being handed out
    qsizetype walkFile_ = 0;
    int pagesOfFile_ = 0;
};

// The pictures' results as the workers finish them, until the writer takes
// them in order. The workers take the next piece of work as they become
// free, so at most as many pictures as workers are in memory at once.
class TResults {
public:
    TResults(const QStringList& names, const TBatchSettings& settings, TMarkedPages* pages, const TPictureReader& read)
        : names_(names), settings_(settings), pages_(pages), read_(read), feed_(names, settings, pages, read),
          total_(static_cast<int>(names.size())) {}

    // A worker's loop: searches the next piece of work until there is none,
    // or the writer has stopped.
    void Work() {
        const TPictureBufferReuse reuse;  // each picture this worker reads writes into the last one's memory
        for (;;) {
            if (stopped_.load()) return;
            std::optional<std::pair<qsizetype, TWork>> next = Next();
            if (!next) return;
            TSearched searched = Search(names_[next->second.file], next->second, settings_, pages_, read_);
            {
                const std::lock_guard lock(mutex_);
                finished_.emplace(next->first, std::move(searched));
            }
            ready_.notify_all();
        }
    }

    // The result of piece index, once it is there, or none when the run has
    // fewer; waiting, calls whileWaiting(done, total) about five times a
    // second with the pieces finished and the pictures known so far.
    template <class TTick>
    std::optional<TSearched> Take(qsizetype index, TTick whileWaiting) {
        std::unique_lock lock(mutex_);
        const auto there = [&] { return finished_.contains(index) || (exhausted_ && index >= issued_); };
        while (!there()) {
            const int done = static_cast<int>(index + static_cast<qsizetype>(finished_.size()));
            const int total = total_;
            lock.unlock();
            whileWaiting(done, total);
            lock.lock();
            ready_.wait_for(lock, std::chrono::milliseconds(200), there);
        }
        const auto found = finished_.find(index);
        if (found == finished_.end()) return std::nullopt;
        TSearched searched = std::move(found->second);
        finished_.erase(found);
        return searched;
    }

    int Finished(qsizetype taken) {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(taken + static_cast<qsizetype>(finished_.size()));
    }

    // The pictures known so far: every file at least one, a document its pages.
    int Total() {
        const std::lock_guard lock(mutex_);
        return total_;
    }

    // Workers take no more pictures.
    void Stop() { stopped_.store(true); }

private:
    // The next piece of work and its place in the output.
    std::optional<std::pair<qsizetype, TWork>> Next() {
        const std::lock_guard feedLock(feedMutex_);
        int morePages = 0;
        std::optional<TWork> work = feed_.Next(morePages);
        {
            const std::lock_guard lock(mutex_);
            total_ += morePages;
            if (!work) exhausted_ = true;
            else {
                const qsizetype index = issued_++;
                total_ = std::max(total_, static_cast<int>(issued_));
                return std::pair{index, std::move(*work)};
            }
        }
        ready_.notify_all();  // the writer may be waiting for a piece there will never be
        return std::nullopt;
    }

    const QStringList& names_;
    const TBatchSettings settings_;
    TMarkedPages* pages_;  // none: no marked pages
    const TPictureReader& read_;
    std::mutex feedMutex_;  // held while the feed finds the next piece (opening files, walking pages)
    TWorkFeed feed_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::map<qsizetype, TSearched> finished_;
    qsizetype issued_ = 0;   // pieces handed out
    bool exhausted_ = false;  // the feed has no more
    int total_ = 0;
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
    std::vector<bool> beneath;
    if (options.recursive) names = WithFoldersExpanded(names, &beneath);
    beneath.resize(static_cast<std::size_t>(names.size()), false);  // the names of a list, and those named
    std::vector<bool> passOver(beneath.size(), options.notPictures == TNotPictures::kPassOver);
    if (options.notPictures == TNotPictures::kPassOverBeneath) passOver = beneath;
    std::optional<TMarkedPages> pages;
    if (!options.marked.isEmpty()) {
        // Made as `mkdir -p` makes it, before any picture is read.
        if (const std::optional<TFolderFailure> failure = MakeFolderPath(options.marked)) {
            PrintErrorLine(err, FileFailure(failure->name, "cannot make the folder for the marked pages: " +
                                                               QString::fromStdString(failure->reason)));
            return 1;
        }
        pages.emplace(options.marked, names);
    }
    // Several pictures: several files, or one of several pages (known from
    // its first page, before anything is written).
    bool several = names.size() > 1 || options.Listed();
    const auto start = std::chrono::steady_clock::now();
    TProgressLine progress(isatty(fileno(err)) && !options.quiet ? err : nullptr);
    const auto showProgress = [&](int done, int total) {
        if (several) progress.Show(done, std::max(done, total));
    };
    const bool outOnTerminal = isatty(fileno(out));

    TResults results(names, {.search = options.Search(), .recursive = options.recursive, .passOver = std::move(passOver)},
                     pages ? &*pages : nullptr, read);
    // Not fewer workers than files: the pages of one file are spread too.
    const int jobs = options.jobs > 0 ? options.jobs : AvailableProcessors();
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
    int count = 0;
    int failed = 0;
    int marksFailed = 0;  // marked pages not written, of pictures searched
    int passedOver = 0;   // files that are no pictures, passed over
    std::size_t squares = 0;
    for (qsizetype i = 0; written; ++i) {
        const std::optional<TSearched> searched = results.Take(i, showProgress);
        if (!searched) break;
        if (searched->passedOver) {
            // No picture, so nothing on standard output in any format: only its
            // line here, which --quiet leaves out with the other notes.
            ++passedOver;
            progress.Hide();
            if (!options.quiet)
                PrintErrorLine(err, FileFailure(searched->report.name, "passed over: " + QString::fromStdString(searched->report.error)));
            showProgress(results.Finished(i + 1), results.Total());
            continue;
        }
        ++count;
        if (i == 0 && searched->ofSeveral) several = true;
        const TPictureReport& report = searched->report;
        if (!report.error.empty()) {
            ++failed;
            progress.Hide();
            PrintErrorLine(err, FileFailure(report.name, QString::fromStdString(report.error), report.page));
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
        const TMarkedPage& page = searched->marked;
        if (!searched->markError.empty()) {
            ++marksFailed;
            progress.Hide();
            PrintErrorLine(err, FileFailure(searched->markPath, QString::fromStdString(searched->markError)));
        } else if (report.error.empty() && page.renamed != TMarkedPage::kNot) {
            progress.Hide();
            PrintErrorLine(err, FileFailure(report.name,
                                            QString(page.renamed == TMarkedPage::kByAnotherPicture
                                                        ? "marked page written as %1, %2 being another picture's"
                                                        : "marked page written as %1, %2 being there already")
                                                .arg(QDir::toNativeSeparators(page.path), QDir::toNativeSeparators(page.wanted)),
                                            report.page));
        }
        if (!several && report.error.empty() && !options.quiet) std::fprintf(err, "%s\n", searched->elapsed.c_str());
        showProgress(results.Finished(i + 1), results.Total());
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
    if (several && !options.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Files passed over are named only when there are some, so that a run
        // without any sums up as it always did.
        const std::string passed = passedOver > 0 ? ", " + std::to_string(passedOver) + " passed over" : std::string();
        std::fprintf(err, "blacksquares: %d pictures, %zu squares, %d failed%s, %.2f s, %.0f pictures a minute\n", count,
                     squares, failed, passed.c_str(), seconds, seconds > 0 ? count * 60 / seconds : 0.0);
    }
    return failed > 0 || marksFailed > 0 ? 1 : 0;
}
