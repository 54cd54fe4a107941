#include "window/folder_walk.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "window/folder_pictures.h"
#include "window/image_view.h"
#include "window/long_work.h"
#include "window/passing_note.h"
#include "window/picture_area.h"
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
      note_(new TPassingNote(area, window)) {
    connect(next_, &QAction::triggered, this, &TFolderWalk::Next);
    connect(previous_, &QAction::triggered, this, &TFolderWalk::Previous);
    // No menu bar: the keys work anywhere in the window, the menu is the picture's own.
    window->addActions({next_, previous_});
    area->View()->addActions({next_, previous_});
    connect(pictures, &TPictureCommands::pictureShown, this, &TFolderWalk::Follow);
    connect(work, &TLongWork::busyChanged, this, &TFolderWalk::SetEnabled);
    SetEnabled();
}

void TFolderWalk::Next() { Step(true); }
void TFolderWalk::Previous() { Step(false); }

void TFolderWalk::Step(bool forward) {
    if (work_->Busy() || folder_.isEmpty()) return;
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
    const QString path = PathIn(folder_, name);
    pictures_->OpenNoting(path, [this, path] {
        if (QFileInfo(path).absolutePath() == folder_) unread_.insert(path);  // reported once; the next step goes beyond it
    });
}

void TFolderWalk::Follow() {
    const QString file = pictures_->ShownFile();
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    if (folder != folder_) unread_.clear();  // another folder, or none
    folder_ = folder;
    if (!file.isEmpty()) unread_.remove(file);  // read after all
    SetEnabled();
}

void TFolderWalk::SetEnabled() {
    const bool enabled = !work_->Busy() && !folder_.isEmpty();
    for (QAction* action : {next_, previous_}) action->setEnabled(enabled);
}
