/*
 * Sets the level and generator first, as both paths rely on them; squares for a named picture wait
 * in a callback.
 */
#include "window/start_from_command_line.h"

#include <QFileInfo>

#include "core/search/random_source.h"
#include "files/file_name_bytes.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/picture_commands.h"

void StartWindow(TForm1& form, const TWindowStart& options, std::function<void(const QString& reason)> unreadable) {
    form.Pictures->SetBlackBelow(options.blackBelow);
    // Tests that a seed was given, not its value: 0 counts.
    if (options.seed) form.UseGenerator(MakeGenerator(options.seed));
    // Copied for the callback, which may outlive options; form is captured by reference and must
    // outlive it.
    const int place = options.place;
    if (!options.picture.isEmpty()) {
        // Nothing to show until the picture is read: not the built-in one.
        form.Image1->SetPicture(TPixelSurface(0, 0));
        form.setWindowTitle(ShownFileName(QFileInfo(options.picture).fileName()));
        form.Pictures->OpenAtStart(options.picture, [&form, place] { form.PlaceSquares(place); }, std::move(unreadable));
        return;
    }
    // At 1 only channels already 0 lie below.
    if (options.blackBelow > 1) form.Pictures->ShowBuiltIn();  // made black below the level
    form.PlaceSquares(place);
}
