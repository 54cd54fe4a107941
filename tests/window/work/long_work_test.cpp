#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "core/picture/user_error.h"
#include "core/search/random_source.h"
#include "core/search/square_placer.h"
#include "core/search/square_finder.h"
#include "window/Unit1.h"
#include "tests/window/held_jobs.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "window/view/image_view.h"
#include "window/work/long_work.h"
#include "window/lists/memo.h"
#include "window/picture_commands.h"
#include "window/start_from_command_line.h"
#include "formats/bitmap/bitmap_codec.h"
#include "formats/built_in_picture.h"

namespace {

// The state that cancelled work must leave alone.
struct TSnapshot {
    std::vector<std::uint8_t> picture;
    QString created, found, title;
    friend bool operator==(const TSnapshot&, const TSnapshot&) = default;
};
TSnapshot Take(const TForm1& form) {
    return {EncodeBitmap(form.Image1->Picture()), form.Memo1->toPlainText(), form.Memo2->toPlainText(), form.windowTitle()};
}

QStringList Lines(const TMemo* memo) { return memo->toPlainText().split(QChar('\n')); }

QProgressDialog* VisibleProgress(const TForm1& form) {
    auto* dialog = form.findChild<QProgressDialog*>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// True while the window lets nothing change the picture or the lists.
bool Locked(const TForm1& form) {
    return !form.Button1->isEnabled() && !form.Button2->isEnabled() && form.Memo1->isReadOnly() &&
           form.Memo2->isReadOnly() && !form.Pictures->OpenAction()->isEnabled() &&
           !form.Pictures->SaveAction()->isEnabled() && !form.Pictures->BuiltInAction()->isEnabled();
}
bool Unlocked(const TForm1& form) {
    return form.Button1->isEnabled() && form.Button2->isEnabled() && !form.Memo1->isReadOnly() &&
           !form.Memo2->isReadOnly() && form.Pictures->OpenAction()->isEnabled();
}

// The class of object as the compiler knows it, "TForm1" or "QAction".
QString ClassOf(const QObject& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 ? name : mangled);
    std::free(name);
    return result;
}

// Draws as the generator it wraps draws, and counts the draws of itself and
// of its copies, on any thread.
class TCountedDraws final : public TRandomSource {
public:
    TCountedDraws(std::unique_ptr<TRandomSource> inner, std::shared_ptr<std::atomic<int>> draws)
        : inner_(std::move(inner)), draws_(std::move(draws)) {}
    int Draw(int range) override {
        ++*draws_;
        return inner_->Draw(range);
    }
    std::unique_ptr<TRandomSource> Copy() const override { return std::make_unique<TCountedDraws>(inner_->Copy(), draws_); }

private:
    std::unique_ptr<TRandomSource> inner_;
    std::shared_ptr<std::atomic<int>> draws_;
};

}  // namespace

class LongWorkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowActive(*form_));
        // Squares to find, a line already found and a line the user typed
        // that holds one of them back.
        for (int x : {100, 300, 500}) form_->Image1->Picture().FillRect(x, 200, x + 10, 210, kBlack);
        form_->Image1->Picture().FillRect(700, 400, 710, 410, kBlack);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        form_->Memo2->appendPlainText("300,200");
        form_->Image1->Picture().FillRect(300, 300, 600, 580, kBlack);  // a dark patch: many squares
    }
    void cleanup() { form_.reset(); }

    void aCancelledSearchChangesNothing_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape in the window") << true;
        QTest::newRow("the progress's Cancel") << false;
    }
    void aCancelledSearchChangesNothing() {
        QFETCH(bool, byEscape);
        const TSnapshot before = Take(*form_);
        THeldJobs held;
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QVERIFY(form_->Work->Busy());
        QVERIFY(Locked(*form_));
        QTRY_VERIFY_WITH_TIMEOUT(VisibleProgress(*form_), kShowsWithinMs);
        QCOMPARE(VisibleProgress(*form_)->labelText(), QString("Searching for black squares…"));

        // Meanwhile the window zooms, and nothing else changes.
        QTest::keyClick(form_.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(form_->Image1->Zoom(), 2.0 / 3);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QTest::keyClicks(form_->Memo2, "typed");
        const QFont font = form_->Memo2->font();
        QWheelEvent wheel(QPointF(20, 20), form_->Memo2->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form_->Memo2->viewport(), &wheel);
        QCOMPARE(form_->Memo2->font(), font);  // a read-only list's font stays as it is
        QVERIFY(Take(*form_) == before);

        if (byEscape)
            QTest::keyClick(form_.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(VisibleProgress(*form_)->findChild<QPushButton*>(), Qt::LeftButton);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(Take(*form_) == before);
        QVERIFY(Unlocked(*form_));
        QCOMPARE(form_->findChild<QProgressDialog*>(), nullptr);
    }

    // Finished, a long search adds exactly what a search straight into the
    // list adds, and the title shows its time.
    void aCompletedLongSearchAddsWhatADirectSearchAdds() {
        std::vector<std::string> lines;
        for (const QString& line : Lines(form_->Memo2)) lines.push_back(line.toStdString());
        TStringPositionList direct(lines);
        ScanForSquares(form_->Image1->Picture(), direct);
        QVERIFY(direct.Count() > 300);

        THeldJobs held;
        form_->setWindowTitle("before");
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QVERIFY(form_->Work->Busy());
        QCOMPARE(form_->windowTitle(), QString("before"));
        held.Release();
        QVERIFY(WorkEnded(*form_));
        QStringList expected;
        for (const std::string& line : direct.Lines()) expected << QString::fromStdString(line);
        QCOMPARE(Lines(form_->Memo2), expected);
        QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\d$").match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
        QVERIFY(form_->Button2->toolTip().contains(QString("Lines added: %L1").arg(direct.Count() - int(lines.size()))));
        QVERIFY(Unlocked(*form_));
    }

    // Placing many squares: the same squares and lines as one by one.
    void placingManySquaresGivesWhatPlacingOneByOneGives() {
        TPixelSurface expected = BuiltInPicture();
        TStringPositionList expectedLines({"create position"});
        TSeededRandomSource generator(77);
        for (int i = 0; i < 5000; ++i) PlaceRandomSquare(expected, expectedLines, generator);

        form_->Image1->SetPicture(BuiltInPicture());
        form_->UseGenerator(std::make_unique<TSeededRandomSource>(77));
        THeldJobs held;
        form_->PlaceSquares(5000);
        QVERIFY(form_->Work->Busy());
        QCOMPARE(Lines(form_->Memo1), QStringList{"create position"});
        held.Release();
        QVERIFY(WorkEnded(*form_));
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(expected));
        QCOMPARE(form_->Memo1->toPlainText().toStdString(), [&] {
            std::string all;
            for (const std::string& line : expectedLines.Lines()) all += (all.empty() ? "" : "\n") + line;
            return all;
        }());
    }

    // A placing cancelled after it has drawn all its squares, before the
    // window applies them, leaves the generator as it was: the squares placed
    // next are the ones the seed promises, as if nothing had been drawn.
    void aCancelledPlacingLeavesTheSeedsSquaresToCome() {
        TPixelSurface expected = BuiltInPicture();
        TStringPositionList expectedLines({"create position"});
        const std::unique_ptr<TRandomSource> seeded = MakeGenerator(77);
        for (int i = 0; i < 3; ++i) PlaceRandomSquare(expected, expectedLines, *seeded);

        form_->Image1->SetPicture(BuiltInPicture());
        auto draws = std::make_shared<std::atomic<int>>(0);
        form_->UseGenerator(std::make_unique<TCountedDraws>(MakeGenerator(77), draws));
        {
            THeldJobs held;
            form_->PlaceSquares(100);
            QVERIFY(form_->Work->Busy());
            held.Release();
            // Two draws a square. No events are handled meanwhile, so the
            // window cannot apply the squares before the cancel.
            while (draws->load() < 2 * 100) QThread::msleep(1);
            form_->Work->Cancel();
            QVERIFY(WorkEnded(*form_));
        }
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(BuiltInPicture()));
        QCOMPARE(Lines(form_->Memo1), QStringList{"create position"});

        form_->PlaceSquares(3);
        QVERIFY(WorkEnded(*form_));
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == EncodeBitmap(expected));
        QStringList expectedText;
        for (const std::string& line : expectedLines.Lines()) expectedText << QString::fromStdString(line);
        QCOMPARE(Lines(form_->Memo1), expectedText);
    }

    // Started with a picture, the window is up before the picture is read;
    // then the picture shows and the squares asked for are placed on it.
    void startedWithAPictureTheWindowShowsFirst() {
        QImage image(1500, 900, QImage::Format_RGB32);
        image.fill(QColor(30, 30, 30));
        const QString path = dir_.filePath("start.png");
        QVERIFY(image.save(path));

        THeldJobs held;
        TForm1 form;
        form.show();
        TWindowStart options;
        options.picture = path;
        options.place = 3;
        options.seed = 5;
        options.blackBelow = 31;  // the grey becomes black
        QString failure;
        StartWindow(form, options, [&](const QString& reason) { failure = reason; });
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), kShowsWithinMs);
        QCOMPARE(form.windowTitle(), QString("start.png"));
        QCOMPARE(form.Image1->Picture().Width(), 0);
        QVERIFY(Locked(form));
        QTRY_VERIFY_WITH_TIMEOUT(VisibleProgress(form), kShowsWithinMs);

        held.Release();
        QTRY_VERIFY_WITH_TIMEOUT(form.Image1->Picture().Width() == 1500, 60000);
        QVERIFY(WorkEnded(form));
        QVERIFY(failure.isEmpty());
        QCOMPARE(form.Image1->Picture().Pixel(0, 0), kBlack);
        TPixelSurface expected(1500, 900, kBlack);
        TStringPositionList expectedLines({"create position"});
        TSeededRandomSource generator(5);
        for (int i = 0; i < 3; ++i) PlaceRandomSquare(expected, expectedLines, generator);
        QStringList lines;
        for (const std::string& line : expectedLines.Lines()) lines << QString::fromStdString(line);
        QCOMPARE(Lines(form.Memo1), lines);
        QVERIFY(Unlocked(form));
    }

    void startedWithAPictureThatCannotBeReadSaysWhy() {
        QFile notes(dir_.filePath("notes.png"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("hello");
        notes.close();
        TForm1 form;
        form.show();
        TWindowStart options;
        options.picture = notes.fileName();
        QString failure;
        StartWindow(form, options, [&](const QString& reason) { failure = reason; });
        QTRY_VERIFY_WITH_TIMEOUT(!failure.isEmpty(), kWorkEndsWithinMs);
        QVERIFY(!form.Work->Busy());
    }

    // Only a TUserError's reason is shown as the reason work failed: memory
    // running out says so, and any other exception is a fault of the
    // program, said to be one.
    void tellsAFaultOfTheProgramFromAReason() {
        struct Case {
            std::function<void()> fail;
            QString reason;
        };
        const Case cases[] = {
            {[] { throw TUserError("the picture's data ends early"); }, "the picture's data ends early"},
            {[] { throw std::bad_alloc(); }, "not enough memory"},
            {[] { throw std::logic_error("a promise broken"); }, "internal error: a promise broken"},
            {[] { throw std::runtime_error("vector too long"); }, "internal error: vector too long"},
            {[] { throw 42; }, "internal error: an exception of no known type"},
        };
        for (const Case& c : cases) {
            QWidget window;
            TLongWork work(&window);
            QString reason;
            const auto job = [&c](TWorkProgress&) -> TLongWork::TApply {
                c.fail();
                return {};
            };
            work.Start("Reading", job, [&reason](const QString& why) { reason = why; });
            QVERIFY(QTest::qWaitFor([&] { return !work.Busy(); }, kWorkEndsWithinMs));
            QCOMPARE(reason, c.reason);
        }
    }

    // Work tells its owner when it runs past the window's patience and when
    // it ends, before the result applies; quick work says nothing.
    void workSaysWhenItIsBusy_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QList<bool>>("told");
        QTest::newRow("quick") << false << false << QList<bool>{};
        QTest::newRow("long, to its end") << true << false << QList<bool>{true, false};
        QTest::newRow("long, cancelled") << true << true << QList<bool>{true, false};
    }
    void workSaysWhenItIsBusy() {
        QFETCH(bool, held);
        QFETCH(bool, cancelled);
        QFETCH(QList<bool>, told);
        QWidget window;
        TLongWork work(&window);
        QList<bool> busy;
        connect(&work, &TLongWork::busyChanged, [&](bool b) { busy << b; });
        std::optional<THeldJobs> holding;
        if (held) holding.emplace();
        QList<bool> toldBeforeApplying;
        const TLongWork::TOutcome started =
            work.Start("work", [&](TWorkProgress&) -> TLongWork::TApply { return [&] { toldBeforeApplying = busy; }; }, {});
        if (!held && started == TLongWork::TOutcome::kRunning)
            QSKIP("work that does nothing outlasted the window's patience on this machine");
        QCOMPARE(started, held ? TLongWork::TOutcome::kRunning : TLongWork::TOutcome::kDone);
        QCOMPARE(work.Busy(), held);
        if (held) {
            QTRY_VERIFY_WITH_TIMEOUT(holding->Held(), kShowsWithinMs);
            QCOMPARE(busy, QList<bool>{true});
            if (cancelled)
                work.Cancel();
            else
                holding->Release();
            QVERIFY(QTest::qWaitFor([&] { return !work.Busy(); }, kWorkEndsWithinMs));
        }
        QCOMPARE(busy, told);
        if (!cancelled) QCOMPARE(toldBeforeApplying, told);
    }

    // The Open dialog deletes itself while the picture it chose is read:
    // the focus it had when the work started is gone when the work ends.
    void theFocusMayGoWhileWorkRuns() {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = dir_.filePath("chosen.png");
        QVERIFY(image.save(path));
        QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = form_->findChild<QFileDialog*>()) && dialog->isVisible(); }, 20000));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        QApplication::setActiveWindow(dialog);
        name->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), name, kShowsWithinMs);
        const QPointer<QWidget> focused = name;

        THeldJobs held;
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);  // Open
        QVERIFY(form_->Work->Busy());
        QTRY_VERIFY_WITH_TIMEOUT(!focused, kShowsWithinMs);  // deleted with its dialog
        held.Release();
        QVERIFY(WorkEnded(*form_));
        QCOMPARE(form_->windowTitle(), QString("chosen.png"));
        QVERIFY(Unlocked(*form_));
    }

    // Each of the program's own objects in the window has its own
    // meta-object, so that signals, qobject_cast and tr() know its class:
    // everything alive while work runs, its progress included.
    void everyObjectOfTheWindowKnowsItsClass() {
        THeldJobs held;
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(VisibleProgress(*form_), kShowsWithinMs);
        QObjectList objects = form_->findChildren<QObject*>();
        objects << form_.get();
        QStringList ours;
        for (const QObject* object : objects) {
            const QString type = ClassOf(*object);
            if (type.startsWith('Q')) continue;  // Qt's own
            ours << type;
            QCOMPARE(QString::fromLatin1(object->metaObject()->className()), type);
        }
        for (const char* type : {"TForm1", "TImageView", "TMemo", "TPictureArea", "TLongWork", "TPictureCommands",
                                 "TZoomCommands", "TEscapeFilter"})
            QVERIFY2(ours.contains(type), type);
        held.Release();
        QVERIFY(WorkEnded(*form_));
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(LongWorkTest)
#include "long_work_test.moc"
