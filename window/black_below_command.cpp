#include "window/black_below_command.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "core/picture/black_below.h"
#include "core/picture/pixel_surface.h"
#include "core/picture/reduced_copies.h"
#include "window/view/below_level_tint.h"
#include "window/black_below_dialog.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "window/picture_commands.h"

namespace {

constexpr int kBand = 256;  // rows between looks for a cancel

// True if level would turn any pixel of picture black.
bool AnyTurns(TPixelView picture, int level, TWorkProgress& progress) {
    const auto width = static_cast<std::size_t>(picture.Width());
    for (int top = 0; top < picture.Height(); top += kBand) {
        const int rows = std::min(picture.Height() - top, kBand);
        if (AnyTurnsBlack(picture.RowWords(top), width * static_cast<std::size_t>(rows), level)) return true;
        progress.ThrowIfCancelled();
    }
    return false;
}

// A copy of picture's pixels with those below level black, made in bands
// of rows so that a cancel is heard within a moment.
TPixelSurface BlackenedCopyOf(TPixelView picture, int level, TWorkProgress& progress) {
    TPixelSurface copy = TPixelSurface::Unfilled(picture.Width(), picture.Height());
    progress.SetTotal(static_cast<std::uint64_t>(picture.Height()));
    const auto width = static_cast<std::size_t>(picture.Width());
    for (int top = 0; top < picture.Height(); top += kBand) {
        const int bottom = std::min(picture.Height(), top + kBand);
        CopyBlackenedBelow(picture.RowWords(top), copy.MutableRowWords(top), width * static_cast<std::size_t>(bottom - top), level);
        progress.SetDone(static_cast<std::uint64_t>(bottom));
    }
    return copy;
}

}  // namespace

TBlackBelowCommand::TBlackBelowCommand(TImageView* view, TPictureCommands* pictures, TLongWork* work, QWidget* window)
    : QObject(window),
      view_(view),
      pictures_(pictures),
      work_(work),
      window_(window),
      action_(new QAction(tr("Black below…"), window)),
      tint_(new TBelowLevelTint(view)) {
    connect(action_, &QAction::triggered, this, &TBlackBelowCommand::Ask);
    auto* separator = new QAction(window);
    separator->setSeparator(true);
    view->addActions({separator, action_});
    connect(work, &TLongWork::busyChanged, this, [this](bool busy) {
        action_->setEnabled(!busy);
        if (dialog_) dialog_->ApplyButton()->setEnabled(!busy);
    });
}

void TBlackBelowCommand::Ask() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new TBlackBelowDialog(pictures_->BlackBelow(), window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->ApplyButton()->setEnabled(!work_->Busy());
    tint_->SetLevel(dialog_->Level());
    connect(dialog_, &TBlackBelowDialog::levelChanged, tint_, &TBelowLevelTint::SetLevel);
    connect(dialog_, &QDialog::finished, this, [this, dialog = dialog_.data()](int result) {
        dialog_ = nullptr;  // closed; it deletes itself later
        tint_->SetLevel(1);  // before the work starts: a cancelled one leaves no tint behind
        if (result == QDialog::Accepted) Apply(dialog->Level());
    });
    // Not modal: the picture under the tint scrolls and zooms meanwhile.
    dialog_->show();
}

TBlackBelowDialog* TBlackBelowCommand::Dialog() const { return dialog_; }

bool TBlackBelowCommand::Apply(int level) {
    if (work_->Busy()) return false;
    const TPixelSurface& picture = view_->Picture();  // unchanged while the work runs
    auto job = [this, &picture, level](TWorkProgress& progress) -> TLongWork::TApply {
        // Nothing to change needs no copy: the level alone holds from now on.
        if (!AnyTurns(picture.View(), level, progress))
            return [this, level] { pictures_->SetBlackBelow(level); };
        auto copy = std::make_shared<TPixelSurface>(BlackenedCopyOf(picture.View(), level, progress));
        progress.ThrowIfCancelled();
        auto reduced = std::make_shared<TReducedCopies>(copy->View(), &progress);
        progress.ThrowIfCancelled();
        return [this, copy, reduced, level] {
            view_->ReplacePixels(std::move(*copy), std::move(*reduced));
            pictures_->SetBlackBelow(level);
        };
    };
    auto failed = [this](const QString& reason) {  // not enough memory for the copy
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Cannot make the pixels black"), reason, QMessageBox::Ok, window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    return work_->Start(tr("Making pixels below %1 black…").arg(level), job, failed) != TLongWork::TOutcome::kFailed;
}
