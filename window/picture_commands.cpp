#include "window/picture_commands.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>

#include "core/picture/black_below.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "files/file_name_bytes.h"
#include "files/folder_names.h"
#include "files/picture_writer.h"
#include "files/save_formats.h"
#include "formats/built_in_picture.h"
#include "window/readable_types.h"
#include "window/work/page_read.h"

namespace {

// The window's title for page of pages of the file called name: the name
// alone for a picture of one page, as for every picture that is no document.
QString PageTitle(const QString& name, int page, int pages) {
    if (pages <= 1) return name;
    return QObject::tr("%1 (page %2 of %3)").arg(name).arg(page).arg(pages);
}

}  // namespace

TPictureCommands::TPictureCommands(TImageView* view, TLongWork* work, QWidget* window)
    : QObject(window),
      view_(view),
      work_(work),
      window_(window),
      open_(new QAction(tr("Open picture…"), window)),
      save_(new QAction(tr("Save picture as…"), window)),
      builtIn_(new QAction(tr("Built-in picture"), window)) {
    open_->setShortcut(QKeySequence::Open);
    save_->setShortcut(QKeySequence::Save);
    for (QAction* action : {open_, save_}) action->setShortcutContext(Qt::WindowShortcut);
    connect(open_, &QAction::triggered, this, &TPictureCommands::AskToOpen);
    connect(save_, &QAction::triggered, this, &TPictureCommands::AskToSave);
    connect(builtIn_, &QAction::triggered, this, &TPictureCommands::ShowBuiltIn);
    // No menu bar: the keys work anywhere in the window, the menu is the picture's own.
    window->addActions({open_, save_});
    view->addActions({open_, save_, builtIn_});
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    connect(work, &TLongWork::busyChanged, this, [this](bool busy) { SetEnabled(!busy); });
}

bool TPictureCommands::Open(const QString& path) { return StartOpening(path, 1, {}, {}, {}, false); }

bool TPictureCommands::OpenNoting(const QString& path, std::function<void()> failed) { return OpenPage(path, 1, std::move(failed)); }

bool TPictureCommands::OpenPage(const QString& path, int page, std::function<void()> failed) {
    return StartOpening(path, page, {}, {}, [this, path, failed = std::move(failed)](const QString& reason) {
        ShowError(tr("Cannot open the picture"), path, reason);
        if (failed) failed();
    }, false);
}

bool TPictureCommands::OpenPageFrom(const QString& path, int page, TPageSource source,
                                    std::function<void(const QString& reason)> failed) {
    return StartOpening(path, page, std::move(source), {}, std::move(failed), false);
}

void TPictureCommands::OpenAtStart(const QString& path, std::function<void()> shown, std::function<void(const QString&)> failed) {
    StartOpening(path, 1, {}, std::move(shown), std::move(failed), true);
}

bool TPictureCommands::StartOpening(const QString& path, int page, TPageSource source, std::function<void()> shown,
                                    std::function<void(const QString&)> failed, bool atStart) {
    if (work_->Busy()) return false;
    if (!failed) {
        failed = [this, path](const QString& reason) { ShowError(tr("Cannot open the picture"), path, reason); };
    }
    if (!source) {
        source = [path, page, blackBelow = blackBelow_, atStart](TWorkProgress& progress) {
            return ReadPageForView(path, page, blackBelow, atStart, progress);
        };
    }
    const QString name = ShownFileName(QFileInfo(path).fileName());
    auto job = [this, source = std::move(source), name, shown, path](TWorkProgress& progress) -> TLongWork::TApply {
        // unreadable, no picture, too large, out of memory: TLongWork passes the reason on
        auto read = std::make_shared<TPageRead>(source(progress));
        progress.ThrowIfCancelled();
        return [this, read, name, shown, path] {
            view_->SetPicture(std::move(read->picture), std::move(read->reduced));
            file_ = path == "-" ? QString() : QFileInfo(path).absoluteFilePath();
            page_ = read->page;
            pages_ = read->pages;
            builtInShown_ = false;
            emit pictureShown(PageTitle(name, page_, pages_));
            if (shown) shown();
        };
    };
    const QString what = page == 1 ? tr("Reading %1…").arg(name)
                         : page == kLastPage ? tr("Reading the last page of %1…").arg(name)
                                             : tr("Reading page %1 of %2…").arg(page).arg(name);
    return work_->Start(what, job, failed, {.waitBriefly = !atStart}) != TLongWork::TOutcome::kFailed;
}

bool TPictureCommands::Save(const QString& path) {
    if (work_->Busy()) return false;
    const TPixelSurface& picture = view_->Picture();  // unchanged while the work runs
    auto job = [&picture, path](TWorkProgress&) -> TLongWork::TApply {
        WritePicture(picture, path);
        return [] {};
    };
    auto failed = [this, path](const QString& reason) { ShowError(tr("Cannot save the picture"), path, reason); };
    // A file half replaced cannot be put back: saving runs to its end.
    return work_->Start(tr("Saving %1…").arg(QFileInfo(path).fileName()), job, failed, {.cancellable = false}) !=
           TLongWork::TOutcome::kFailed;
}

void TPictureCommands::SetEnabled(bool enabled) {
    for (QAction* action : {open_, save_, builtIn_}) action->setEnabled(enabled);
}

void TPictureCommands::ShowBuiltIn() {
    if (work_->Busy()) return;
    TPixelSurface picture = BuiltInPicture();
    BlackenBelow(picture, blackBelow_);
    view_->SetPicture(std::move(picture));
    file_.clear();
    page_ = pages_ = 1;
    builtInShown_ = true;
    emit pictureShown("Form1");
}

void TPictureCommands::AskToOpen() {
    auto* dialog = new QFileDialog(window_, tr("Open picture"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setMimeTypeFilters(QStringList{"application/octet-stream"} + ReadableMimeTypes());  // "All files" first
    // First, and chosen: every type at once, from the same types' patterns.
    const QString all = tr("All pictures (%1)").arg(ReadablePatterns().join(' '));
    dialog->setNameFilters(QStringList{all} + dialog->nameFilters());
    dialog->selectNameFilter(all);
    if (!file_.isEmpty()) dialog->setDirectory(QFileInfo(file_).absolutePath());
    // The dialog gives a name that is no UTF-8 back decoded: the file on
    // disk is the one that name was made from.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& chosen) { Open(FileOnDisk(chosen)); });
    dialog->open();  // the window stays responsive; the answer comes by signal
}

void TPictureCommands::AskToSave() {
    auto* dialog = new QFileDialog(window_, tr("Save picture as"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Only the suffixes that saving takes; a name typed without one gets the
    // chosen filter's.
    dialog->setNameFilters(SaveDialogFilters());
    dialog->setDefaultSuffix(DefaultSaveSuffix());
    if (!file_.isEmpty()) dialog->setDirectory(QFileInfo(file_).absolutePath());
    // An opened picture's own name is suggested, with the chosen format's
    // suffix (and for a page of a document, which page); the built-in
    // picture and standard input have no name to suggest.
    QString base = file_.isEmpty() ? QString() : QFileInfo(file_).completeBaseName();
    if (!base.isEmpty() && pages_ > 1) base += QString("-page%1").arg(page_);
    // The dialog itself gives the name in its box the suffix of each type chosen.
    if (!base.isEmpty()) dialog->selectFile(base + '.' + DefaultSaveSuffix());
    connect(dialog, &QFileDialog::filterSelected, dialog,
            [dialog](const QString& filter) { dialog->setDefaultSuffix(SaveSuffixForFilter(filter)); });
    connect(dialog, &QFileDialog::fileSelected, this, &TPictureCommands::Save);
    dialog->open();
}

void TPictureCommands::ShowError(const QString& what, const QString& path, const QString& reason) {
    auto* box = new QMessageBox(QMessageBox::Warning, what,
                                QString("%1: %2").arg(ShownFileName(QDir::toNativeSeparators(path)), reason), QMessageBox::Ok, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TPictureCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (enter->mimeData()->hasUrls()) enter->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.isEmpty() || work_->Busy()) return true;
        drop->acceptProposedAction();
        if (urls.front().isLocalFile())
            Open(FileNameOfUrl(urls.front()));
        else
            ShowError(tr("Cannot open the picture"), urls.front().toDisplayString(), tr("only files can be opened"));
        return true;
    }
    return false;
}
