#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "window/work/page_read.h"

class QAction;
class QWidget;
class TImageView;
class TLongWork;

// The window's picture commands: open a picture (Ctrl+O, a file dropped on
// the window, or the picture's context menu; the dialog starts on every
// picture type at once, in the shown picture's folder), save it in one of the save formats (SaveFormats())
// (Ctrl+S or the context menu), and go back to the built-in picture. A
// failure shows one message naming the file and the reason, and leaves the
// picture and both lists as they were. Reading and writing run as the
// window's long work: with progress past half a second, and reading with
// Cancel, which also leaves everything as it was. While other long work
// runs, the commands are disabled and drops are refused.
//
// Not copyable (a QObject).
class TPictureCommands final : public QObject {
    Q_OBJECT

public:
    // Shows pictures in view, reads and writes them as work, and puts the
    // commands on window's keys, drops and dialogs and on view's context menu.
    // REQUIRES: view, work and window outlive this.
    TPictureCommands(TImageView* view, TLongWork* work, QWidget* window);

    // Pixels below level in red, green and blue alike become black in every
    // picture opened from now on (1: none).
    void SetBlackBelow(int level) { blackBelow_ = level; }
    int BlackBelow() const { return blackBelow_; }

    // Each gives true when done or still running (its result shows when it
    // ends); false after showing why not, or while other work runs.
    bool Open(const QString& path);
    // As Open; once a failure has been shown, failed runs too (not after a
    // cancel, which leaves everything as it was).
    bool OpenNoting(const QString& path, std::function<void()> failed);
    // As OpenNoting, for page page of a document (counted from 1, as
    // viewers count; kLastPage: its last). A picture that is no document
    // has one page.
    static constexpr int kLastPage = kLastPageOfFile;
    bool OpenPage(const QString& path, int page, std::function<void()> failed);
    // As OpenPage, with the page got from source (a read made ahead, say),
    // and a failure handed to failed with its reason instead of shown.
    using TPageSource = std::function<TPageRead(TWorkProgress& progress)>;
    bool OpenPageFrom(const QString& path, int page, TPageSource source, std::function<void(const QString& reason)> failed);
    bool Save(const QString& path);
    void ShowBuiltIn();
    // As Open, for a window that has just appeared, of the picture named on
    // the command line ("-": standard input): returns at once, calls
    // shown once the picture is shown, and hands the reason it could not be
    // read to failed instead of showing a message.
    void OpenAtStart(const QString& path, std::function<void()> shown, std::function<void(const QString& reason)> failed);

    // The shown picture's file, as an absolute path; empty for the built-in
    // picture and standard input.
    const QString& ShownFile() const { return file_; }
    // Which page of its file is shown, of how many (1 of 1 for a picture
    // that is no document, and for the built-in picture).
    int ShownPage() const { return page_; }
    int PageCount() const { return pages_; }
    // True while the built-in picture is shown (as at start), false once a
    // picture has been opened.
    bool ShowsBuiltIn() const { return builtInShown_; }

    QAction* OpenAction() const { return open_; }
    QAction* SaveAction() const { return save_; }
    QAction* BuiltInAction() const { return builtIn_; }

signals:
    // A picture is in the view in place of the one before, whole, at 1:1:
    // one opened (titled with its file's name, and for a page of a document
    // of several, which: "scan.tif (page 3 of 12)") or the built-in one
    // ("Form1").
    void pictureShown(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // drops on the window

private:
    // At start the window is new: the name may be "-" (standard input), and
    // the reading returns at once.
    // Without source, the page is read from path.
    bool StartOpening(const QString& path, int page, TPageSource source, std::function<void()> shown,
                      std::function<void(const QString&)> failed, bool atStart);
    void AskToOpen();
    void AskToSave();
    void ShowError(const QString& what, const QString& path, const QString& reason);
    void SetEnabled(bool enabled);

    TImageView* view_;
    TLongWork* work_;
    QWidget* window_;
    QAction* open_;
    QAction* save_;
    QAction* builtIn_;
    int blackBelow_ = 1;
    QString file_;  // the shown picture's file; its folder is where the dialogs start
    int page_ = 1;
    int pages_ = 1;
    bool builtInShown_ = true;
};
