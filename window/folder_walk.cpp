#include "window/folder_walk.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "files/file_name_bytes.h"
#include "window/folder_pictures.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "window/view/passing_note.h"
#include "window/view/picture_area.h"
#include "window/picture_commands.h"
#include "window/readable_types.h"

namespace {

QAction* MakeAction(const QString& text, Qt::Key key, QObject* parent) {
    auto* action = new QAction(text, parent);
    action->setShortcut(QKeySequence(Qt::CTRL | key));
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// Why folder cannot be listed, or empty if it can.
QString WhyNotListed(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) return QObject::tr("the folder is gone");
    if (!info.isDir()) return QObject::tr("not a folder");
    if (!info.isReadable() || !info.isExecutable()) return QObject::tr("no permission to list the folder");
    return {};
}

// The full path of name in folder, spelled as the shown file's path is.
QString PathIn(const QString& folder, const QString& name) { return QFileInfo(QDir(folder).filePath(name)).absoluteFilePath(); }

}  // namespace

TFolderWalk::TFolderWalk(TPictureCommands* pictures, TLongWork* work, TPictureArea* area, QWidget* window)
    : QObject(window),
      pictures_(pictures),
      work_(work),
      window_(window),
      next_(MakeAction(tr("Next picture in folder"), Qt::Key_PageDown, window)),
      previous_(MakeAction(tr("Previous picture in folder"), Qt::Key_PageUp, window)),
      page_(new QAction(window)),
      note_(new TPassingNote(area, window, Qt::BottomLeftCorner)),
      ahead_(std::make_unique<TReadAhead>()) {
    connect(next_, &QAction::triggered, this, &TFolderWalk::Next);
    connect(previous_, &QAction::triggered, this, &TFolderWalk::Previous);
    // No menu bar: the keys work anywhere in the window, the menu is the picture's own.
    window->addActions({next_, previous_});
    page_->setEnabled(false);  // it names, it does nothing
    page_->setVisible(false);
    area->View()->addActions({next_, previous_, page_});
    connect(pictures, &TPictureCommands::pictureShown, this, &TFolderWalk::Follow);
    connect(work, &TLongWork::busyChanged, this, &TFolderWalk::SetEnabled);
    // The window's own work has the processor to itself: the reads ahead
    // under way stop as it starts (a step has taken its read already), and
    // are asked for again once it has ended: after a search, a step
    // cancelled, or the black-below level changed. After the apply that
    // follows (a picture shown reads around itself already).
    connect(work, &TLongWork::workStarts, this, [this] { ahead_->GiveWay(); });
    connect(work, &TLongWork::workEnds, this, [this] {
        QMetaObject::invokeMethod(this, &TFolderWalk::ReadAround, Qt::QueuedConnection);
    });
    SetEnabled();
}

TFolderWalk::~TFolderWalk() = default;

void TFolderWalk::Next() { Step(true); }
void TFolderWalk::Previous() { Step(false); }

void TFolderWalk::Step(bool forward) {
    if (work_->Busy() || folder_.isEmpty()) return;
    if (const std::optional<int> page = PageBeside(forward)) {
        Open({.path = shownFile_, .page = *page, .blackBelow = pictures_->BlackBelow()}, true);
        return;
    }
    const QString why = WhyNotListed(folder_);
    if (!why.isEmpty()) {
        ahead_->Clear();
        note_->Show(QString("%1: %2").arg(QDir::toNativeSeparators(folder_), why), kReasonShowsForMs);
        return;
    }
    const std::optional<TPageWanted> wanted = FileBeside(PicturesInFolder(folder_, ReadablePatterns()), forward);
    if (!wanted) {
        note_->Show(forward ? tr("Last picture in the folder") : tr("First picture in the folder"));
        return;
    }
    Open(*wanted, false);
}

std::optional<int> TFolderWalk::PageBeside(bool forward) const {
    const int pages = pictures_->PageCount();
    int page = pictures_->ShownPage();
    do page += forward ? 1 : -1;
    while (page >= 1 && page <= pages && unreadPages_.contains(page));
    if (page < 1 || page > pages) return std::nullopt;
    return page;
}

std::optional<TPageWanted> TFolderWalk::FileBeside(const QStringList& names, bool forward) const {
    const QString current = QFileInfo(shownFile_).fileName();
    QSet<QString> passedOver;
    for (const QString& name : names)
        if (unread_.contains(PathIn(folder_, name))) passedOver.insert(name);
    const QString name = NameBeside(names, current, forward, passedOver);
    if (name.isEmpty()) return std::nullopt;
    // Going back, a document is entered at its end, as if its pages were files.
    return TPageWanted{.path = PathIn(folder_, name),
                       .page = forward ? 1 : TPictureCommands::kLastPage,
                       .blackBelow = pictures_->BlackBelow()};
}

std::optional<TPageWanted> TFolderWalk::Beside(bool forward) const {
    if (folder_.isEmpty()) return std::nullopt;
    if (const std::optional<int> page = PageBeside(forward))
        return TPageWanted{.path = shownFile_, .page = *page, .blackBelow = pictures_->BlackBelow()};
    return FileBeside(PicturesInFolder(folder_, ReadablePatterns()), forward);
}

void TFolderWalk::Open(const TPageWanted& wanted, bool sameFile) {
    pictures_->OpenPageFrom(wanted.path, wanted.page, ahead_->Take(wanted),
                            [this, wanted, sameFile](const QString& reason) { Failed(wanted, sameFile, reason); });
}

void TFolderWalk::Failed(const TPageWanted& wanted, bool sameFile, const QString& reason) {
    // Said once, in place; the steps that follow go beyond it.
    if (sameFile) {
        if (wanted.path == shownFile_) unreadPages_.insert(wanted.page);
    } else if (QFileInfo(wanted.path).absolutePath() == folder_) {
        unread_.insert(wanted.path);
    }
    note_->Show(QString("%1: %2").arg(ShownFileName(QFileInfo(wanted.path).fileName()), reason), kReasonShowsForMs);
    ReadAround();
}

void TFolderWalk::Follow() {
    const QString file = pictures_->ShownFile();
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    if (folder != folder_) unread_.clear();  // another folder, or none
    if (file != shownFile_) unreadPages_.clear();
    folder_ = folder;
    shownFile_ = file;
    if (!file.isEmpty()) unread_.remove(file);  // read after all
    unreadPages_.remove(pictures_->ShownPage());
    page_->setText(tr("Page %1 of %2").arg(pictures_->ShownPage()).arg(pictures_->PageCount()));
    page_->setVisible(pictures_->PageCount() > 1);
    SetEnabled();
    ReadAround();
}

void TFolderWalk::ReadAround() {
    if (folder_.isEmpty()) {
        ahead_->Clear();
        return;
    }
    if (work_->Busy()) return;  // read around once it ends
    // The next first: a walk mostly goes forward.
    std::vector<TPageWanted> wanted;
    std::optional<QStringList> names;  // listed only when a step would leave the file
    for (bool forward : {true, false}) {
        if (const std::optional<int> page = PageBeside(forward)) {
            wanted.push_back({.path = shownFile_, .page = *page, .blackBelow = pictures_->BlackBelow()});
            continue;
        }
        if (!names) names = WhyNotListed(folder_).isEmpty() ? PicturesInFolder(folder_, ReadablePatterns()) : QStringList();
        if (const std::optional<TPageWanted> beside = FileBeside(*names, forward)) wanted.push_back(*beside);
    }
    ahead_->ReadAhead(wanted);
}

void TFolderWalk::SetEnabled() {
    const bool enabled = !work_->Busy() && !folder_.isEmpty();
    for (QAction* action : {next_, previous_}) action->setEnabled(enabled);
}
