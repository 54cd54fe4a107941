#pragma once

#include <QColor>
#include <QWidget>

class TImageView;

// A preview over the picture of what a level of black-below would do: each
// pixel that BlackenBelow would turn black (every channel below the level,
// not black already) shows in kTint; zoomed out, a screen pixel shows it if
// any of the picture's pixels under it would turn. Drawn on screen only,
// from the picture's pixels as they are at each paint, never into them;
// clicks and the pointer's tooltip go to the picture beneath. Hidden until
// a level above 1 is set.
class TBelowLevelTint final : public QWidget {
    Q_OBJECT

public:
    static inline const QColor kTint{255, 0, 0, 192};

    // Covers view, following its size as it zooms or takes another picture.
    // REQUIRES: view outlives this (it is this widget's parent).
    explicit TBelowLevelTint(TImageView* view);

    // Tints what level would turn black; 1 (or less): nothing, hidden.
    void SetLevel(int level);
    int Level() const { return level_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // the view's resizes
    void paintEvent(QPaintEvent* event) override;

private:
    TImageView* view_;
    int level_ = 1;
};
