/*
 * Builds a form in which a slider and a number box hold one level. The box is the side that
 * counts: Level reads it, SetLevel writes it, and levelChanged is passed on from it alone. Apply
 * and Cancel end the dialog through accept and reject, and the level can still be read afterwards,
 * until the dialog is deleted.
 */
#include "window/black_below_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

TBlackBelowDialog::TBlackBelowDialog(int level, QWidget* parent)
    : QDialog(parent), slider_(new QSlider(Qt::Horizontal, this)), box_(new QSpinBox(this)) {
    setWindowTitle(tr("Black below"));
    auto* text = new QLabel(tr("Every pixel whose red, green and blue are all below the level becomes black "
                               "(1: none). Those shown in red over the picture would."), this);
    text->setWordWrap(true);
    // The ranges come before the values: a Qt spin box starts at 0 to 99 and would cut a level of
    // 256 down to 99.
    slider_->setRange(kLowest, kHighest);
    box_->setRange(kLowest, kHighest);
    slider_->setPageStep(16);
    slider_->setAccessibleName(tr("Level"));
    box_->setAccessibleName(tr("Level"));
    auto* label = new QLabel(tr("&Level:"), this);
    label->setBuddy(box_);
    slider_->setValue(level);
    box_->setValue(level);
    // The two connections make no endless loop, since setValue with the value already held emits
    // nothing: a slider moved to 40 sets the box to 40, the box sets the slider to 40 again, and
    // it ends there.
    connect(slider_, &QSlider::valueChanged, box_, &QSpinBox::setValue);
    connect(box_, &QSpinBox::valueChanged, slider_, &QSlider::setValue);
    connect(box_, &QSpinBox::valueChanged, this, &TBlackBelowDialog::levelChanged);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    apply_ = buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    apply_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(slider_, 1);
    row->addWidget(box_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

int TBlackBelowDialog::Level() const { return box_->value(); }
void TBlackBelowDialog::SetLevel(int level) { box_->setValue(level); }
