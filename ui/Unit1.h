#pragma once

#include <QWidget>
#include <memory>

#include "core/random_source.h"
#include "ui/memo_position_list.h"

class QPushButton;
class TImageView;
class TMemo;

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

private:
    void BuildControls();
    // Outlines the squares written on the focused list's cursor lines.
    void ShowOutlines();

    std::unique_ptr<TMemoPositionList> createList_;
    std::unique_ptr<TMemoPositionList> findList_;
    std::unique_ptr<TStdRandomSource> generator_;
};
