#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "window/work/read_ahead.h"

class QAction;
class QWidget;
class TLongWork;
class TPassingNote;
class TPictureArea;
class TPictureCommands;

// Next and previous picture of the shown picture's folder, as image viewers
// step through a folder: Ctrl+PageDown and Ctrl+PageUp anywhere in the
// window (the lists have no use for them), and the picture's context menu.
// A document's pages come before the folder's next file: a step goes to the
// next page, and from the last page to the next file (at its first page);
// back, from the first page to the file before, at its last page. A page
// that cannot be read is passed over like a file; a document that cannot
// be read where it is entered is passed over whole.
// The pictures are those the Open dialog's "All pictures" shows there, in
// the byte order of their names (PicturesInFolder), listed afresh at each
// step. While a picture of a folder is shown, the pictures a step either
// way would show are read ahead (TReadAhead), so that a step to one of them
// shows it at once. Each opens as Open opens a picture: as long work, with
// Cancel. A picture or page that cannot be read says why in a note over the
// picture's room, for longer than the end's note, with no box to close:
// the shown one stays, and the steps that follow pass over it, both ways,
// while the folder's pictures are shown. A step cancelled leaves the walk
// where it was, and the next one tries that picture again. At either end a
// step opens nothing and says so for a moment in a note: the walk does
// not wrap round, so that the end of a folder is never mistaken for more
// of it. Disabled for the built-in picture and standard input (no
// folder), and while long work runs.
//
// Not copyable (a QObject).
class TFolderWalk final : public QObject {
    Q_OBJECT

public:
    // REQUIRES: pictures, work, area and window outlive this; area's view
    // is in window.
    TFolderWalk(TPictureCommands* pictures, TLongWork* work, TPictureArea* area, QWidget* window);
    ~TFolderWalk() override;

    // How long the note that says why a picture cannot be read stays: a
    // reason takes longer to read than "Last picture in the folder".
    static constexpr int kReasonShowsForMs = 5000;

    void Next();
    void Previous();

    QAction* NextAction() const { return next_; }
    QAction* PreviousAction() const { return previous_; }
    // Where the walk says it is at an end, or why a picture cannot be read.
    TPassingNote* Note() const { return note_; }
    // The pictures read ahead of the steps.
    TReadAhead* Ahead() const { return ahead_.get(); }
    // The read a step that way would ask for now; none at an end of the
    // folder, or when there is no folder.
    std::optional<TPageWanted> Beside(bool forward) const;
    // The picture's context menu's entry that names the page shown ("Page 3
    // of 12"), inert, there only for a document of several pages: the
    // title says it too, and keeps it beside a search's count and time.
    QAction* PageAction() const { return page_; }

private:
    void Step(bool forward);
    // The page of the shown file a step that way goes to; none: no page that way.
    std::optional<int> PageBeside(bool forward) const;
    // The picture of names (the folder's, listed now) a step that way goes to.
    std::optional<TPageWanted> FileBeside(const QStringList& names, bool forward) const;
    void Open(const TPageWanted& wanted, bool sameFile);
    void Failed(const TPageWanted& wanted, bool sameFile, const QString& reason);
    void Follow();  // a picture was shown, by a step or otherwise
    void ReadAround();  // reads ahead what the next steps would show
    void SetEnabled();

    TPictureCommands* pictures_;
    TLongWork* work_;
    QWidget* window_;
    QAction* next_;
    QAction* previous_;
    QAction* page_;
    TPassingNote* note_;
    QString folder_;        // the shown picture's folder; empty: none
    // The files of folder_ that could not be read, passed over: by their
    // full paths, so that a name passed over says nothing of another
    // folder's file of that name.
    QSet<QString> unread_;
    QString shownFile_;       // the shown picture's file; empty: none
    QSet<int> unreadPages_;   // pages of shownFile_ that could not be read, passed over
    std::unique_ptr<TReadAhead> ahead_;
};
