#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QProgressDialog>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cmath>
#include <memory>

#include "files/picture_file.h"
#include "formats/bitmap/bitmap_codec.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/Unit1.h"
#include "window/view/below_level_tint.h"
#include "window/black_below_command.h"
#include "window/black_below_dialog.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "window/view/picture_area.h"
#include "window/picture_commands.h"

namespace {

// A hand-made picture: on white, four 10 x 10 blocks at (10, 10), (30, 10),
// (50, 10) and (70, 10) in a dark grey, a lighter grey, a dark green and
// black; a lone dark pixel at (101, 13); and rows 50 ... 53 of every value
// in grey and in each channel alone, for the rule's every edge.
QImage HandMadePicture() {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb blocks[] = {qRgb(10, 10, 10), qRgb(60, 60, 60), qRgb(10, 200, 10), qRgb(0, 0, 0)};
    for (int i = 0; i < 4; ++i)
        for (int y = 10; y < 20; ++y)
            for (int x = 10 + 20 * i; x < 20 + 20 * i; ++x) image.setPixel(x, y, blocks[i]);
    image.setPixel(101, 13, qRgb(10, 10, 10));
    for (int v = 0; v < 256; ++v) {
        image.setPixel(20 + v, 50, qRgb(v, v, v));
        image.setPixel(20 + v, 51, qRgb(v, 0, 0));
        image.setPixel(20 + v, 52, qRgb(0, v, 0));
        image.setPixel(20 + v, 53, qRgb(0, 0, v));
    }
    return image;
}

// A dark grey picture whose sides at 150 % end halfway through a screen pixel.
constexpr QSize kDarkSize(101, 41);
const QRgb kDark = qRgb(10, 10, 10);

// What the picture is after black below level, by the rule itself.
TPixelSurface Blackened(const QImage& image, int level) {
    TPixelSurface picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const bool below = qRed(c) < level && qGreen(c) < level && qBlue(c) < level;
            picture.FillRect(x, y, x + 1, y + 1, below ? kBlack : ColourValue(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16));
        }
    return picture;
}

// The tint laid over colour, as the screen shows it.
QRgb TintedOver(QRgb colour) {
    const QColor tint = TBelowLevelTint::kTint;
    const double a = tint.alphaF();
    auto mix = [a](int over, int under) { return static_cast<int>(std::lround(over * a + under * (1 - a))); };
    return qRgb(mix(tint.red(), qRed(colour)), mix(tint.green(), qGreen(colour)), mix(tint.blue(), qBlue(colour)));
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// The picture's part of the screen, as the X server has it.
QImage ShownPicture(TForm1& form) {
    QCoreApplication::processEvents();
    const QRect shown(form.Image1->mapTo(&form, QPoint(0, 0)), form.Image1->size());
    return form.screen()->grabWindow(form.winId(), shown.x(), shown.y(), shown.width(), shown.height()).toImage();
}

// Holds every job back on its worker until cancelled, so that the test
// decides when the work ends, however fast or loaded the machine.
class THeldJobs {
public:
    THeldJobs() {
        TLongWork::SetJobHook([this](TWorkProgress& progress) {
            held_ = true;
            while (!progress.Cancelled()) QThread::msleep(2);
        });
    }
    ~THeldJobs() { TLongWork::SetJobHook({}); }
    bool Held() const { return held_; }

private:
    std::atomic<bool> held_{false};
};

// The state that a cancel must leave alone.
struct TSnapshot {
    std::vector<std::uint8_t> picture;
    QString created, found, title;
    int level;
    friend bool operator==(const TSnapshot&, const TSnapshot&) = default;
};
TSnapshot Take(const TForm1& form) {
    return {EncodeBitmap(form.Image1->Picture()), form.Memo1->toPlainText(), form.Memo2->toPlainText(), form.windowTitle(),
            form.Pictures->BlackBelow()};
}

}  // namespace

class BlackBelowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        image_ = HandMadePicture();
        QVERIFY(image_.save(dir_.filePath("hand-made.png")));
        QImage dark(kDarkSize, QImage::Format_RGB32);
        dark.fill(kDark);
        QVERIFY(dark.save(dir_.filePath("dark.png")));
    }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        form_->Memo1->appendPlainText("a line the user typed");
        QVERIFY(form_->Pictures->Open(dir_.filePath("hand-made.png")));
        QVERIFY(WorkEnded(*form_));
    }
    void cleanup() { form_.reset(); }

    // As the level changes, the pixels it would turn black show tinted on
    // the screen, at every zoom (zoomed out, a lone one too); the others
    // show as they are, black ones included.
    void theLevelTintsWhatItWouldTurnBlack_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("level");
        QTest::newRow("1:1") << 1.0 << 50;
        QTest::newRow("1:1, the lighter grey too") << 1.0 << 70;
        QTest::newRow("zoomed out") << 0.25 << 50;
        QTest::newRow("zoomed in") << 2.0 << 50;
    }
    void theLevelTintsWhatItWouldTurnBlack() {
        QFETCH(double, zoom);
        QFETCH(int, level);
        form_->PictureArea->ZoomTo(zoom, QPoint(0, 0));  // the top left stays in view
        QCOMPARE(form_->Image1->Zoom(), zoom);
        TBlackBelowDialog* dialog = OpenDialog();
        QCOMPARE(dialog->Level(), 1);  // the level that holds now: none
        dialog->LevelBox()->setValue(level);
        QCOMPARE(dialog->Slider()->value(), level);

        // Its neighbour at (102, 13) shares the lone pixel's screen pixel zoomed out.
        QList<QPoint> samples = {{15, 15}, {35, 15}, {55, 15}, {75, 15}, {101, 13}, {120, 30}};
        if (zoom >= 1) samples << QPoint(102, 13);
        auto mismatches = [&]() -> QString {
            const QImage screen = ShownPicture(*form_);
            QString wrong;
            for (const QPoint& p : samples) {
                const QPoint at = zoom >= 1 ? QPoint(std::floor((p.x() + 0.5) * zoom), std::floor((p.y() + 0.5) * zoom))
                                            : QPoint(std::floor(p.x() * zoom), std::floor(p.y() * zoom));
                const QRgb colour = image_.pixel(p);
                const bool turns = colour != qRgb(0, 0, 0) && qRed(colour) < level && qGreen(colour) < level &&
                                   qBlue(colour) < level;
                // Zoomed out, each sample's 4 x 4 pixels are of its colour,
                // but for the lone pixel's: it is their darkest.
                const QRgb expected = turns ? TintedOver(colour) : colour;
                const QRgb shown = screen.pixel(at);
                if (!Near(shown, expected))
                    wrong += QString("(%1,%2): %3 not %4; ").arg(p.x()).arg(p.y()).arg(QColor(shown).name(), QColor(expected).name());
            }
            return wrong;
        };
        QTRY_COMPARE_WITH_TIMEOUT(mismatches(), QString(), kShowsWithinMs);
        dialog->reject();
    }

    // At 150 % a picture pixel spans one and a half screen pixels: a
    // repaint of part of the view tints every screen column and row it
    // repaints, whichever part of a picture pixel its edges fall on.
    void aPartialRepaintAtOneAndAHalfIsTintedToItsEdges_data() {
        QTest::addColumn<QRect>("repainted");
        for (int first = 30; first <= 32; ++first)
            for (int last = 60; last <= 62; ++last)
                QTest::addRow("from %d to %d", first, last) << QRect(QPoint(first, first), QPoint(last, last));
        QTest::newRow("to the picture's edges") << QRect(QPoint(100, 30), QPoint(151, 61));
    }
    void aPartialRepaintAtOneAndAHalfIsTintedToItsEdges() {
        QFETCH(QRect, repainted);
        QVERIFY(form_->Pictures->Open(dir_.filePath("dark.png")));
        QVERIFY(WorkEnded(*form_));
        form_->PictureArea->ZoomTo(1.5, QPoint(0, 0));
        QCOMPARE(form_->Image1->Zoom(), 1.5);
        TBlackBelowDialog* dialog = OpenDialog();
        dialog->LevelBox()->setValue(50);
        // The screen pixels whose centres lie on the picture; the last
        // half column and row show the white beyond it.
        const QRect picture(0, 0, kDarkSize.width() * 3 / 2, kDarkSize.height() * 3 / 2);
        const QRgb tinted = TintedOver(kDark);
        auto untinted = [&]() -> QString {
            const QImage screen = ShownPicture(*form_);
            for (int y = picture.top(); y <= picture.bottom(); ++y)
                for (int x = picture.left(); x <= picture.right(); ++x)
                    if (!Near(screen.pixel(x, y), tinted))
                        return QString("(%1, %2) is %3").arg(x).arg(y).arg(QColor(screen.pixel(x, y)).name());
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(untinted(), QString(), kShowsWithinMs);
        form_->Image1->repaint(repainted);  // painted and on the screen before it is read back
        QCOMPARE(untinted(), QString());
        dialog->reject();
    }

    // Apply makes black exactly the pixels below the level, in place: the
    // zoom, the lists and the title stay. The level holds for a picture
    // opened later, as --black-below's does.
    void applyBlackensAndTheLevelHoldsForPicturesOpenedLater() {
        form_->PictureArea->ZoomTo(2, QPoint(0, 0));
        const QString created = form_->Memo1->toPlainText(), found = form_->Memo2->toPlainText();
        TBlackBelowDialog* dialog = OpenDialog();
        dialog->LevelBox()->setValue(70);
        QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
        QVERIFY(WorkEnded(*form_));
        QTRY_VERIFY_WITH_TIMEOUT(form_->BlackBelow->Dialog() == nullptr, kShowsWithinMs);
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(Blackened(image_, 70)));
        QCOMPARE(form_->Image1->Zoom(), 2.0);
        QCOMPARE(form_->Memo1->toPlainText(), created);
        QCOMPARE(form_->Memo2->toPlainText(), found);
        QCOMPARE(form_->windowTitle(), QString("hand-made.png"));
        // No tint left over what is now black.
        QVERIFY(!form_->BlackBelow->Tint()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(ShownPicture(*form_).pixel(31, 31), qRgb(0, 0, 0), kShowsWithinMs);

        QImage later = image_.copy();
        later.setPixel(5, 5, qRgb(69, 69, 69));
        later.setPixel(6, 5, qRgb(70, 70, 70));
        const QString path = dir_.filePath("later.png");
        QVERIFY(later.save(path));
        QVERIFY(form_->Pictures->Open(path));
        QVERIFY(WorkEnded(*form_));
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(Blackened(later, 70)));
        // The dialog starts at the level that holds.
        QCOMPARE(OpenDialog()->Level(), 70);
    }

    // Cancelled or closed, the dialog takes its tint away and changes nothing.
    void aDialogCancelledChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("closed") << "closed";
    }
    void aDialogCancelledChangesNothing() {
        QFETCH(QString, how);
        const TSnapshot before = Take(*form_);
        const QImage shownBefore = ShownPicture(*form_);
        TBlackBelowDialog* dialog = OpenDialog();
        dialog->LevelBox()->setValue(70);
        QTRY_VERIFY_WITH_TIMEOUT(ShownPicture(*form_) != shownBefore, kShowsWithinMs);  // tinted
        if (how == "Cancel") {
            auto* cancel = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (how == "Escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(form_->BlackBelow->Dialog() == nullptr, kShowsWithinMs);
        QVERIFY(WorkEnded(*form_));
        QTRY_COMPARE_WITH_TIMEOUT(ShownPicture(*form_), shownBefore, kShowsWithinMs);
        QVERIFY(Take(*form_) == before);
    }

    // Applying, cancelled while it runs, leaves the picture, the lists, the
    // title and the level exactly as they were.
    void aCancelledApplyChangesNothing() {
        const TSnapshot before = Take(*form_);
        const QImage shownBefore = ShownPicture(*form_);
        TBlackBelowDialog* dialog = OpenDialog();
        dialog->LevelBox()->setValue(70);
        THeldJobs held;
        QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
        QVERIFY(form_->Work->Busy());
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kShowsWithinMs);
        QVERIFY(!form_->BlackBelow->Action()->isEnabled());
        QProgressDialog* progress = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((progress = form_->findChild<QProgressDialog*>()) && progress->isVisible(), kShowsWithinMs);
        QCOMPARE(progress->labelText(), QString("Making pixels below 70 black…"));
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(Take(*form_) == before);
        QVERIFY(form_->BlackBelow->Action()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ShownPicture(*form_), shownBefore, kShowsWithinMs);
    }

private:
    // The dialog, from the picture's context menu's command, moved clear of the picture.
    TBlackBelowDialog* OpenDialog() {
        form_->BlackBelow->Action()->trigger();
        TBlackBelowDialog* dialog = form_->BlackBelow->Dialog();
        if (!dialog) return nullptr;
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        const QRect screen = form_->screen()->availableGeometry();
        dialog->move(screen.right() - dialog->frameGeometry().width(), screen.bottom() - dialog->frameGeometry().height());
        return dialog;
    }

    QTemporaryDir dir_;
    QImage image_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(BlackBelowTest)
#include "black_below_test.moc"
