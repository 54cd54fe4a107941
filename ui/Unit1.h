#pragma once

#include <QWidget>
#include <memory>

#include "core/pixel_surface.h"
#include "core/random_source.h"
#include "ui/memo_position_list.h"

class QPushButton;
class QScrollArea;
class TImageView;
class TMemo;
class TPictureCommands;

// The program's one window: the picture, a button that places a random black
// square, a button that searches for black squares, and the two lists.
// Clicks run the operations to their end on the event loop's thread.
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

    // Shows picture in place of the current one, whole, titled title; both
    // lists keep every line. The window's client area fits the picture
    // (never more than the screen's: a larger picture scrolls).
    void ShowPicture(TPixelSurface picture, const QString& title);
    // Places n random squares as Button1 does, logging each in Memo1.
    void PlaceSquares(int n);
    // Draws the squares' places from generator from now on.
    void UseGenerator(std::unique_ptr<TRandomSource> generator);

private:
    void BuildControls();
    // Outlines the squares written on the focused list's cursor lines.
    void ShowOutlines();
    void FitToPicture();

    std::unique_ptr<TMemoPositionList> createList_;
    std::unique_ptr<TMemoPositionList> findList_;
    std::unique_ptr<TRandomSource> generator_;
    QScrollArea* scroller_ = nullptr;  // holds Image1 only while the picture is too large for the screen
};
