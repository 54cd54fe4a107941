/*
 * Starts the program and chooses between a printed answer, a batch run, a run without a window,
 * and the window itself. The arguments are looked at twice: first raw, to choose the application
 * object, then parsed from that object. A wrong command line exits with 2, and an unreadable
 * picture or lack of memory with 1.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "ui/Unit1.h"
#include "ui/batch_run.h"
#include "ui/command_line.h"
#include "ui/picture_commands.h"
#include "ui/picture_file.h"
#include "ui/picture_input.h"
#include "ui/run_setup.h"
#include "ui/standard_streams.h"
#include "ui/windowless_run.h"

// The try block spans the whole body, so running out of memory anywhere in it ends in the handler
// below.
int main(int argc, char** argv) try {
    OpenClosedStandardStreams();
    QCoreApplication::setApplicationName("blacksquares");
    QCoreApplication::setApplicationVersion(BLACKSQUARES_VERSION);
    QStringList arguments;
    // Gathered by hand because no application object exists yet, and its type depends on them.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // --find and --save open no window: they need no display.
    const std::unique_ptr<QCoreApplication> app = AsksForNoWindow(arguments)
                                                      ? std::make_unique<QCoreApplication>(argc, argv)
                                                      : std::make_unique<QApplication>(argc, argv);
    QString error;
    // Parsed from the application's own list, from which QApplication has already removed the
    // options Qt handles itself.
    const std::optional<TCommandLine> options = ParseCommandLine(app->arguments(), error);
    if (!options) {
        std::fprintf(stderr, "blacksquares: %s\n", qPrintable(error));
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
    if (!options->picture.isEmpty() || options->blackBelow > 1) {
        // An empty placeholder, declared outside the try so that the picture outlives it.
        TPixelSurface picture(0, 0);
        try {
            picture = options->picture.isEmpty() ? BuiltInPicture() : ReadNamedPicture(options->picture);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "blacksquares: %s: %s\n", qPrintable(QDir::toNativeSeparators(options->picture)), e.what());
            return 1;
        }
        BlackenBelow(picture, options->blackBelow);
        Form1.ShowPicture(std::move(picture), options->picture.isEmpty() ? "Form1" : QFileInfo(options->picture).fileName());
    }
    // Applied after the picture is in place and before the window is first shown.
    ApplyStartOptions(Form1, *options);
    Form1.show();
    return app->exec();
} catch (const std::bad_alloc&) {
    std::fputs("blacksquares: not enough memory\n", stderr);
    return 1;
}
