#include "window/folder_walk.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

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
      note_(new TPassingNote(area, window)) {
    connect(next_, &QAction::triggered, this, &TFolderWalk::Next);
    connect(previous_, &QAction::triggered, this, &TFolderWalk::Previous);
    // No menu bar: the keys work anywhere in the window, the menu is the picture's own.
    window->addActions({next_, previous_});
    page_->setEnabled(false);  // it names, it does nothing
    page_->setVisible(false);
    area->View()->addActions({next_, previous_, page_});
    connect(pictures, &TPictureCommands::pictureShown, this, &TFolderWalk::Follow);
    connect(work, &TLongWork::busyChanged, this, &TFolderWalk::SetEnabled);
    SetEnabled();
}

void TFolderWalk::Next() { Step(true); }
void TFolderWalk::Previous() { Step(false); }

void TFolderWalk::Step(bool forward) {
    if (work_->Busy() || folder_.isEmpty()) return;
    if (StepPage(forward)) return;
    const QString why = WhyNotListed(folder_);
    if (!why.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Cannot list the folder"),
                                    QString("%1: %2").arg(QDir::toNativeSeparators(folder_), why), QMessageBox::Ok, window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    const QString current = QFileInfo(pictures_->ShownFile()).fileName();
    const QStringList names = PicturesInFolder(folder_, ReadablePatterns());
    QSet<QString> passedOver;
    for (const QString& name : names)
        if (unread_.contains(PathIn(folder_, name))) passedOver.insert(name);
    const QString name = NameBeside(names, current, forward, passedOver);
    if (name.isEmpty()) {
        note_->Show(forward ? tr("Last picture in the folder") : tr("First picture in the folder"));
        return;
    }
    // Going back, a document is entered at its end, as if its pages were files.
    const QString path = PathIn(folder_, name);
    pictures_->OpenPage(path, forward ? 1 : TPictureCommands::kLastPage, [this, path] {
        if (QFileInfo(path).absolutePath() == folder_) unread_.insert(path);  // reported once; the next step goes beyond it
    });
}

bool TFolderWalk::StepPage(bool forward) {
    const int pages = pictures_->PageCount();
    int page = pictures_->ShownPage();
    do page += forward ? 1 : -1;
    while (page >= 1 && page <= pages && unreadPages_.contains(page));
    if (page < 1 || page > pages) return false;
    const QString file = pictures_->ShownFile();
    pictures_->OpenPage(file, page, [this, file, page] {
        if (file == pictures_->ShownFile()) unreadPages_.insert(page);  // as a file that cannot be read
    });
    return true;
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
}

void TFolderWalk::SetEnabled() {
    const bool enabled = !work_->Busy() && !folder_.isEmpty();
    for (QAction* action : {next_, previous_}) action->setEnabled(enabled);
}
