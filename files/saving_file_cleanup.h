#pragma once

#include <QByteArray>

struct TSavingName;

// While a save writes a new file under a name of its own (NAME.saving-XXXX),
// a signal that would end the program first removes that file, then takes
// its course: the program ends as it would have, or the handler that was
// there runs. Signals meant to end the program are covered: those whose
// default action ends it and that can be caught (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGXFSZ, the real-time signals...). A
// signal that was ignored stays ignored.
//
// Not the signals of a fault of the program itself (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS): after one of those the names
// held in memory may be what broke, and removing a file that is not the
// save's would be worse than leaving its NAME.saving-XXXX; a handler there
// would also stand in the way of core dumps, debuggers and sanitizers.
//
// One guard a save, on any thread; the signals are handled while any guard
// lives. Not copyable.
class TSavingNameGuard {
public:
    TSavingNameGuard();
    ~TSavingNameGuard();
    TSavingNameGuard(const TSavingNameGuard&) = delete;
    TSavingNameGuard& operator=(const TSavingNameGuard&) = delete;

    // name is about to be created and is removed on such a signal until
    // Forget(). A name longer than PATH_MAX is not held (creating it fails).
    void Hold(const QByteArray& name);
    void Forget();

private:
    TSavingName* slot_ = nullptr;  // none when all are taken: the file is then not removed
};
