#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/picture/pixel_surface.h"
#include "core/search/random_source.h"
#include "window/lists/memo_position_list.h"

class QPushButton;
class TBlackBelowCommand;
class TExactSquaresChoice;
class TFolderWalk;
class TImageView;
class TListsShown;
class TLongWork;
class TMemo;
class TNearBlackHint;
class TPanByDrag;
class TPictureArea;
class TPictureCommands;
class TSelectionOutlines;
class TWindowKeys;
class TZoomCommands;
class TZoomReadout;

// The program's one window: the picture, a button that places a random black
// square, a button that searches for black squares, and the two lists, which
// are the shown picture's: a picture opened starts them afresh.
// Long operations (a search, placing many squares, opening and saving) run
// off the window's thread; while one runs, the picture and the lists cannot
// be changed, but the window draws, scrolls and zooms.
//
// The window builds its controls and parts and wires them together; each
// part does its own work.
class TForm1 final : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, named as in the window's layout. The window owns them.
    TImageView* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    TMemo* Memo1 = nullptr;
    TMemo* Memo2 = nullptr;

    // "random create black point": paints a square and logs it in Memo1.
    void Button1Click();
    // Seeds the run's one random generator.
    void FormCreate();
    // "find black point": logs the squares found in Memo2, time in the title
    // (for a picture opened, beside its name and the squares found).
    void Button2Click();

    // The parts; the window owns them.
    TPictureArea* PictureArea = nullptr;   // where Image1 stands, its scrolling and zoom
    TLongWork* Work = nullptr;             // runs the long operations
    TPictureCommands* Pictures = nullptr;  // opening, saving and the built-in picture
    TFolderWalk* Walk = nullptr;           // the next and previous picture of the folder
    TBlackBelowCommand* BlackBelow = nullptr;  // black below a level, with its preview
    TExactSquaresChoice* Exact = nullptr;  // whether a search lists exact squares only
    TZoomCommands* Zoom = nullptr;         // the zoom's keys, menu items and wheel
    TPanByDrag* Pan = nullptr;             // dragging the picture scrolls it
    TWindowKeys* Keys = nullptr;           // full screen and close, as viewers have them
    TZoomReadout* ZoomLevel = nullptr;     // the zoom level, for a moment over the picture and in its menu
    TListsShown* Lists = nullptr;          // the lists hidden and shown again
    TNearBlackHint* NearBlack = nullptr;   // says when a search that found none would find near-black squares

    // Shows picture in place of the current one, whole, titled title; both
    // lists keep every line. The window's client area fits the picture
    // (never more than the screen's: a larger picture scrolls).
    void ShowPicture(TPixelSurface picture, const QString& title);
    // Places n random squares as Button1 does, logging each in Memo1: as
    // long work, so it may still run when this returns. Does nothing while
    // other work runs.
    void PlaceSquares(int n);
    // Draws the squares' places from generator from now on.
    void UseGenerator(std::unique_ptr<TRandomSource> generator);

private:
    void BuildControls();
    // Outlines the squares written on the focused list's cursor lines.
    void ShowOutlines();
    // Titles the window for the picture just put in Image1 and fits it.
    void FitToPicture(const QString& title);
    // As FitToPicture, for a picture opened: one larger than the window's
    // room shows whole (zoomed to fit, in the middle), as viewers open them.
    void FitOpenedPicture(const QString& title);
    // Locks the picture and the lists against changes while long work runs.
    void SetBusy(bool busy);
    // Another picture is shown: the lines of the one before say nothing of
    // it, and the search would turn away its squares where they stood, so
    // both lists hold only their headers again (each list's Ctrl+Z brings
    // its lines back).
    void StartListsAfresh();

    std::unique_ptr<TMemoPositionList> createList_;
    std::unique_ptr<TMemoPositionList> findList_;
    std::unique_ptr<TRandomSource> generator_;
    // The focus when work started, back when it ends. Guarded: the widget
    // may be gone by then (the Open dialog's, deleted while its picture is read).
    QPointer<QWidget> focusBeforeWork_;
    // The opened picture's title, which a search keeps beside its count and
    // time; empty for the built-in picture, titled by the time alone.
    QString pictureTitle_;
    TSelectionOutlines* outlines_ = nullptr;  // the squares of the focused list's cursor lines
};
