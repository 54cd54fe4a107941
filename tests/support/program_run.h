#pragma once

// Runs the program as users run it, for the tests of what it prints and
// does. Shared by every test that starts it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// However loaded the machine, a run of the program ends well within this;
// a run that does not has hung. Below CTest's limit for a test program, so
// that the function that waited is the one that fails, with what it read.
inline constexpr int kProgramEndsWithinMs = 240000;

struct TProgramRun {
    int status = -1;  // the exit status; -1: it did not end normally
    int signal = 0;   // the signal that ended it, if one did
    bool started = false;
    bool ended = false;
    QByteArray out, err;

    // What a failed check prints: how the run ended and its standard error.
    QString Story() const {
        const QString how = !started ? QString("did not start")
                            : !ended ? QString("did not end within %1 s").arg(kProgramEndsWithinMs / 1000)
                            : signal ? QString("ended by signal %1").arg(signal)
                                     : QString("ended with status %1").arg(status);
        return how + "; standard error: \"" + QString::fromLocal8Bit(err) + '"';
    }
};

struct TRunSettings {
    QString folder;                // the working folder; empty: the test's own
    QByteArray input;              // standard input, then closed
    std::function<void()> setUp;   // run in the child just before the program starts
    bool display = false;          // keeps the display: the program may open its window
    // Run in the test once the program has started, before its input is
    // written: to act while it runs.
    std::function<void(QProcess&)> started;
};

// Runs the program with arguments and waits for it to end. Without a
// display, as --find and --save need none.
inline TProgramRun RunProgram(const QString& program, const QStringList& arguments, const TRunSettings& settings = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!settings.display)
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    process.setProcessEnvironment(environment);
    if (!settings.folder.isEmpty()) process.setWorkingDirectory(settings.folder);
    if (settings.setUp) process.setChildProcessModifier(settings.setUp);
    process.start(program, arguments);
    TProgramRun run;
    if (!process.waitForStarted()) {
        run.err = process.errorString().toLocal8Bit();
        return run;
    }
    run.started = true;
    if (settings.started) settings.started(process);
    if (!settings.input.isEmpty()) process.write(settings.input);
    process.closeWriteChannel();
    run.ended = process.waitForFinished(kProgramEndsWithinMs);
    if (!run.ended) {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (run.ended && process.exitStatus() == QProcess::NormalExit) run.status = process.exitCode();
    else if (run.ended) run.signal = process.exitCode();  // QProcess gives the signal as the crash's exit code
    return run;
}

// For the runs that should end by themselves: one that hung or that a
// signal ended tells its story in the test's log, beside the check of its
// status that then fails.
inline void TellIfAbnormal(const QStringList& arguments, const TProgramRun& run) {
    if (run.status < 0) qWarning("blacksquares %s: %s", qPrintable(arguments.join(' ')), qPrintable(run.Story()));
}
