/*
 * Opens and saves the window's picture, from a context menu, two shortcuts, file dialogs and files
 * dropped on the window. The dialogs don't block: their fileSelected signal later runs Open or
 * Save, while a drop runs Open directly. Both of these turn an exception into a message box and a
 * false result. File pictures and the built-in one alike pass through BlackenBelow with the
 * current blackBelow_ before the form shows them.
 */
#include "ui/picture_commands.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeData>
#include <stdexcept>

#include "ui/Unit1.h"
#include "ui/image_view.h"
#include "ui/picture_file.h"
#include "ui/picture_writer.h"

// Dereferences form->Image1, so the form must have created its picture view first. The form is the
// parent of this object and of the actions, and deletes them.
TPictureCommands::TPictureCommands(TForm1* form)
    : QObject(form),
      form_(form),
      open_(new QAction(tr("Open picture…"), form)),
      save_(new QAction(tr("Save picture as…"), form)),
      builtIn_(new QAction(tr("Built-in picture"), form)) {
    open_->setShortcut(QKeySequence::Open);
    save_->setShortcut(QKeySequence::Save);
    for (QAction* action : {open_, save_}) action->setShortcutContext(Qt::WindowShortcut);
    connect(open_, &QAction::triggered, this, &TPictureCommands::AskToOpen);
    connect(save_, &QAction::triggered, this, &TPictureCommands::AskToSave);
    connect(builtIn_, &QAction::triggered, this, &TPictureCommands::ShowBuiltIn);
    // No menu bar: the keys work anywhere in the window, the menu is the picture's own.
    form->addActions({open_, save_});
    form->Image1->addActions({open_, save_, builtIn_});
    form->Image1->setContextMenuPolicy(Qt::ActionsContextMenu);
    form->setAcceptDrops(true);
    // Drops arrive at the form, not here; the filter sees them before the form does.
    form->installEventFilter(this);
}

// Reads and blackens a local surface first, so a failure in either step leaves the shown picture
// as it was.
bool TPictureCommands::Open(const QString& path) {
    try {
        TPixelSurface picture = ReadPicture(path);
        BlackenBelow(picture, blackBelow_);
        form_->ShowPicture(std::move(picture), QFileInfo(path).fileName());
        return true;
    } catch (const std::exception& e) {  // unreadable, no picture, too large, out of memory
        ShowError(tr("Cannot open the picture"), path, QString::fromUtf8(e.what()));
        return false;
    }
}

bool TPictureCommands::Save(const QString& path) {
    try {
        WritePicture(form_->Image1->Picture(), path);
        return true;
    } catch (const std::exception& e) {
        ShowError(tr("Cannot save the picture"), path, QString::fromUtf8(e.what()));
        return false;
    }
}

void TPictureCommands::ShowBuiltIn() {
    TPixelSurface picture = BuiltInPicture();
    BlackenBelow(picture, blackBelow_);
    form_->ShowPicture(std::move(picture), "Form1");
}

void TPictureCommands::AskToOpen() {
    auto* dialog = new QFileDialog(form_, tr("Open picture"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) types << QString::fromLatin1(type);
    types.sort();
    // Prepended after the sort, so that it stays at the head of the list.
    types.prepend("application/octet-stream");  // "All files"
    dialog->setMimeTypeFilters(types);
    dialog->selectMimeTypeFilter("image/png");
    connect(dialog, &QFileDialog::fileSelected, this, &TPictureCommands::Open);
    dialog->open();  // the window stays responsive; the answer comes by signal
}

void TPictureCommands::AskToSave() {
    auto* dialog = new QFileDialog(form_, tr("Save picture as"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Only the suffixes that saving takes (the BMP type's own filter also
    // offers .dib); a name typed without one gets the chosen filter's.
    const QMimeDatabase types;
    // The type's description varies with the language, but the ending in brackets is fixed: the
    // filterSelected handler below tells the formats apart by it.
    const QStringList filters{types.mimeTypeForName("image/png").comment() + " (*.png)",
                              types.mimeTypeForName("image/bmp").comment() + " (*.bmp)"};
    dialog->setNameFilters(filters);
    // Matches the first filter, which is the one chosen at the start: "shot" becomes "shot.png".
    dialog->setDefaultSuffix("png");
    connect(dialog, &QFileDialog::filterSelected, dialog,
            [dialog](const QString& filter) { dialog->setDefaultSuffix(filter.endsWith("(*.bmp)") ? "bmp" : "png"); });
    connect(dialog, &QFileDialog::fileSelected, this, &TPictureCommands::Save);
    dialog->open();
}

void TPictureCommands::ShowError(const QString& what, const QString& path, const QString& reason) {
    // Both arguments go in with one arg call, so a "%2" within the path is not taken for a
    // placeholder.
    auto* box = new QMessageBox(QMessageBox::Warning, what,
                                QString("%1: %2").arg(QDir::toNativeSeparators(path), reason), QMessageBox::Ok, form_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Returning true ends the event here; false lets it go on to the form.
bool TPictureCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_) return false;
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // A drag without URLs, such as plain text, is consumed but not accepted.
        if (enter->mimeData()->hasUrls()) enter->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.isEmpty()) return true;
        drop->acceptProposedAction();
        // Of several items dropped, only the first counts. A web link has no local path to read,
        // so it gets a message instead.
        if (urls.front().isLocalFile())
            Open(urls.front().toLocalFile());
        else
            ShowError(tr("Cannot open the picture"), urls.front().toDisplayString(), tr("only files can be opened"));
        return true;
    }
    return false;
}
