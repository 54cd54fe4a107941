#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "window/Unit1.h"
#include "cli/batch_run.h"
#include "cli/command_line.h"
#include "cli/error_line.h"
#include "cli/standard_streams.h"
#include "window/start_from_command_line.h"
#include "cli/run_without_window.h"

int main(int argc, char** argv) try {
    OpenClosedStandardStreams();
    QCoreApplication::setApplicationName("blacksquares");
    QCoreApplication::setApplicationVersion(BLACKSQUARES_VERSION);
    // --find and --save open no window: they need no display.
    const std::unique_ptr<QCoreApplication> app = AsksForNoWindow(ArgumentsOf(argc, argv))
                                                      ? std::make_unique<QCoreApplication>(argc, argv)
                                                      : std::make_unique<QApplication>(argc, argv);
    QString error;
    // What is left once Qt has taken its own options out of argv, each name
    // kept byte for byte (Qt's arguments() would make bytes that are no UTF-8
    // U+FFFD).
    const std::optional<TCommandLine> options = ParseCommandLine(ArgumentsOf(argc, argv), error);
    if (!options) {
        PrintErrorLine(stderr, error);
        return 2;
    }
    if (options->help || options->helpAll) {
        std::fputs(qPrintable(CommandLineHelp(options->helpAll)), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("blacksquares %s\n", BLACKSQUARES_VERSION);
        return 0;
    }
    if (options->Batch()) return RunBatch(*options, stdout, stderr);
    if (options->Windowless()) return RunWithoutWindow(*options, stdout, stderr);

    TForm1 Form1;
    Form1.show();  // at once: a large picture is read with its progress showing
    StartWindow(Form1, {.picture = options->picture, .blackBelow = options->blackBelow, .seed = options->seed, .place = options->place}, [&](const QString& reason) {
        PrintErrorLine(stderr, FileFailure(options->picture, reason));
        Form1.close();
        app->exit(1);
    });
    return app->exec();
} catch (const std::bad_alloc&) {
    std::fputs("blacksquares: not enough memory\n", stderr);
    return 1;
} catch (const std::exception& e) {
    PrintErrorLine(stderr, InternalError(e));  // a fault of the program
    return 1;
}
