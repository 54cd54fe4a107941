#include "files/saving_file_cleanup.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unistd.h>

// The names of new files being written, for a signal that ends the program
// to remove: a slot is filled before its file is created and emptied once
// the file is renamed or removed.
struct TSavingName {
    std::atomic<bool> held{false};  // taken by a save
    std::atomic<bool> named{false};  // name holds a file's name
    char name[PATH_MAX + 1] = {};
};

namespace {

TSavingName savingNames[16];

// Whether the default action of signal ends the program, and a handler may
// take it first; faults of the program's own are left to their default.
bool EndsTheProgram(int signal) {
    static constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,   SIGUSR1, SIGUSR2,
                                      SIGPOLL, SIGPROF, SIGXCPU, SIGXFSZ, SIGVTALRM,
#ifdef SIGPWR
                                      SIGPWR,
#endif
#ifdef SIGSTKFLT
                                      SIGSTKFLT,
#endif
    };
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) return true;
    return std::find(std::begin(kEnding), std::end(kEnding), signal) != std::end(kEnding);
}

std::mutex handlersMutex;
int savesRunning = 0;  // under handlersMutex
struct sigaction previousActions[NSIG];  // of the signals handled, set before the handler

extern "C" void RemoveSavingFiles(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    for (TSavingName& slot : savingNames)
        if (slot.named.load()) unlink(slot.name);
    // Then the signal does what it did before: ends the program, or runs
    // the handler that was there.
    const struct sigaction& previous = previousActions[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        sigaction(signal, &previous, nullptr);
        raise(signal);  // delivered once this handler returns
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
    errno = savedErrno;
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == RemoveSavingFiles;
}

}  // namespace

TSavingNameGuard::TSavingNameGuard() {
    for (TSavingName& slot : savingNames) {
        bool expected = false;
        if (slot.held.compare_exchange_strong(expected, true)) {
            slot_ = &slot;
            break;
        }
    }
    const std::lock_guard lock(handlersMutex);
    if (savesRunning++ > 0) return;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!EndsTheProgram(signal) || sigaction(signal, nullptr, &previousActions[signal]) != 0) continue;
        const struct sigaction& previous = previousActions[signal];
        if (IsOurs(previous) || (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)) continue;
        struct sigaction remove {};
        remove.sa_sigaction = RemoveSavingFiles;
        remove.sa_flags = SA_SIGINFO;
        sigemptyset(&remove.sa_mask);
        sigaction(signal, &remove, nullptr);
    }
}

TSavingNameGuard::~TSavingNameGuard() {
    Forget();
    if (slot_) slot_->held.store(false);
    const std::lock_guard lock(handlersMutex);
    if (--savesRunning > 0) return;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (EndsTheProgram(signal) && sigaction(signal, nullptr, &current) == 0 && IsOurs(current))
            sigaction(signal, &previousActions[signal], nullptr);
    }
}

void TSavingNameGuard::Hold(const QByteArray& name) {
    if (!slot_ || name.size() > PATH_MAX) return;
    slot_->named.store(false);
    std::memcpy(slot_->name, name.constData(), static_cast<std::size_t>(name.size()));
    slot_->name[name.size()] = '\0';
    slot_->named.store(true);
}

void TSavingNameGuard::Forget() {
    if (slot_) slot_->named.store(false);
}
