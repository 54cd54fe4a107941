#pragma once

#include <QDialog>

class QPushButton;
class QSlider;
class QSpinBox;

// Asks for a level of black-below, 1 to 256, as --black-below takes it:
// a slider and a box that follow each other, Apply and Cancel. Every change
// of the level is told at once (for a preview); Apply accepts the dialog,
// Cancel, Escape and closing it reject it.
class TBlackBelowDialog final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kLowest = 1;
    static constexpr int kHighest = 256;

    // Starts at level. REQUIRES: kLowest <= level <= kHighest.
    TBlackBelowDialog(int level, QWidget* parent);

    int Level() const;
    void SetLevel(int level);
    QSlider* Slider() const { return slider_; }
    QSpinBox* LevelBox() const { return box_; }
    QPushButton* ApplyButton() const { return apply_; }

signals:
    void levelChanged(int level);

private:
    QSlider* slider_;
    QSpinBox* box_;
    QPushButton* apply_;
};
