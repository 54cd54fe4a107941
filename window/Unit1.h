#pragma once

#include <QWidget>
#include <memory>

#include "core/picture/pixel_surface.h"
#include "core/search/random_source.h"
#include "core/picture/reduced_copies.h"
#include "window/memo_position_list.h"

class QPushButton;
class QScrollArea;
class TImageView;
class TLongWork;
class TMemo;
class TPictureCommands;
class TZoomCommands;

// The program's one window: the picture, a button that places a random black
// square, a button that searches for black squares, and the two lists.
// Long operations (a search, placing many squares, opening and saving) run
// off the window's thread; while one runs, the picture and the lists cannot
// be changed, but the window draws, scrolls and zooms.
class TForm1 final : public QWidget {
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
    // "find black point": logs the squares found in Memo2, time in the title.
    void Button2Click();

    // Opening, saving and the built-in picture; the window owns it.
    TPictureCommands* Pictures = nullptr;
    // The picture's zoom; the window owns it.
    TZoomCommands* Zoom = nullptr;
    // Runs the long operations; the window owns it.
    TLongWork* Work = nullptr;

    // Shows picture in place of the current one, whole, titled title; both
    // lists keep every line. The window's client area fits the picture
    // (never more than the screen's: a larger picture scrolls).
    void ShowPicture(TPixelSurface picture, const QString& title);
    // As above, with the picture's reduced copies built already.
    void ShowPicture(TPixelSurface picture, TReducedCopies reduced, const QString& title);
    // Places n random squares as Button1 does, logging each in Memo1: as
    // long work, so it may still run when this returns. Does nothing while
    // other work runs.
    void PlaceSquares(int n);

    // Where the picture may stand in the client area: its top-left corner at
    // the layout's place, up to the margins right and below.
    QRect PictureRoom() const;
    // Puts the picture straight into the window when it fits its room at
    // its zoom, or into a scroll area over the room when not.
    void ArrangePicture();
    // The scroll area that holds the picture, or nullptr while it fits.
    QScrollArea* Scroller() const { return scroller_; }
    // Draws the squares' places from generator from now on.
    void UseGenerator(std::unique_ptr<TRandomSource> generator);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    // Outlines the squares written on the focused list's cursor lines.
    void ShowOutlines();
    void FitToPicture();
    // Locks the picture and the lists against changes while long work runs.
    void SetBusy(bool busy);

    std::unique_ptr<TMemoPositionList> createList_;
    std::unique_ptr<TMemoPositionList> findList_;
    std::unique_ptr<TRandomSource> generator_;
    QScrollArea* scroller_ = nullptr;  // holds Image1 only while the zoomed picture is too large for its room
    TCorner scrolledTo_;                // the square last scrolled into view
    QWidget* focusBeforeWork_ = nullptr;
};
