#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include "core/search/square_size.h"
#include "window/Unit1.h"
#include "window/view/image_view.h"
#include "window/lists/memo.h"
#include "tests/window/on_screen.h"
#include "tests/window/work_waits.h"
#include "formats/bitmap/bitmap_codec.h"
#include "formats/built_in_picture.h"

namespace {

const QColor kMoneyGreen(192, 220, 192);
const QRegularExpression kElapsed("^\\d\\d\\.\\d\\d\\d$");

QStringList Lines(const TMemo* memo) { return memo->toPlainText().split(QChar('\n')); }

// The first and last places along a line of the screen that show colour.
QPair<int, int> ColourSpan(const QImage& screen, const QColor& colour, QPoint from, QPoint step, int count) {
    int first = -1, last = -1;
    for (int k = 0; k < count; ++k) {
        const QPoint p = from + k * step;
        if (screen.pixelColor(p) != colour) continue;
        if (first < 0) first = k;
        last = k;
    }
    return {first, last};
}

const QColor kOutline(255, 0, 0);

// The 44 picture pixels of the frame just outside the square at corner.
QList<QPoint> Ring(QPoint corner) {
    QList<QPoint> ring;
    for (int k = -1; k <= kSquareSize; ++k) {
        ring << corner + QPoint(k, -1) << corner + QPoint(k, kSquareSize);
        if (k >= 0 && k < kSquareSize) ring << corner + QPoint(-1, k) << corner + QPoint(kSquareSize, k);
    }
    return ring;
}

// True if picture pixel (x, y) lies under one of the lists.
bool UnderAList(const TForm1& form, int x, int y) {
    const QPoint p(10 + x, 36 + y);
    return form.Memo1->geometry().contains(p) || form.Memo2->geometry().contains(p);
}

}  // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(ShowExposed(*form_));
    }
    void cleanup() { form_.reset(); }

    void runsOnARealXServer() { QCOMPARE(QGuiApplication::platformName(), QString("xcb")); }

    void startsWithTitleListsAndPicture() {
        QCOMPARE(form_->windowTitle(), QString("Form1"));
        QCOMPARE(form_->Memo1->toPlainText(), QString("create position"));
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position"));
        const TPixelSurface builtIn = BuiltInPicture();
        const TPixelSurface& shown = form_->Image1->Picture();
        QVERIFY(EncodeBitmap(shown) == EncodeBitmap(builtIn));
    }

    void laysOutTheControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Image1") << "picture" << QRect(10, 36, 1041, 610);
        QTest::newRow("Button1") << "random create black point" << QRect(12, 6, 159, 25);
        QTest::newRow("Button2") << "find black point" << QRect(194, 6, 205, 25);
        QTest::newRow("Memo1") << "create position" << QRect(428, 8, 185, 125);
        QTest::newRow("Memo2") << "find position" << QRect(634, 8, 213, 123);
    }
    void laysOutTheControls() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget* control = nullptr;
        for (QWidget* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->accessibleName() == name) control = child;
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->geometry(), geometry);
    }

    void windowSettings() {
        QCOMPARE(form_->size(), QSize(1071, 646));
        QCOMPARE(form_->Button1->text(), QString("random create black point"));
        QCOMPARE(form_->Button2->text(), QString("find black point"));
        QCOMPARE(form_->Button1->nextInFocusChain(), form_->Button2);
        QCOMPARE(form_->Button2->nextInFocusChain(), form_->Memo1);
        QWidget* afterMemo1 = form_->Memo1;
        do afterMemo1 = afterMemo1->nextInFocusChain();
        while (form_->Memo1->isAncestorOf(afterMemo1));  // skip the memo's own viewport and scroll bars
        QCOMPARE(afterMemo1, form_->Memo2);
    }

    // The window asks to stand at (182, 98): with no window manager that is
    // where its client area is; a window manager that honours the request
    // puts its frame there. Either way the screen at the client area shows
    // exactly what the window shows.
    void standsAtItsPositionOnTheScreen() {
        const bool framed = form_->frameGeometry() != form_->geometry();
        QCOMPARE(framed ? form_->frameGeometry().topLeft() : form_->geometry().topLeft(), QPoint(182, 98));
        const QImage window = GrabFromScreen(*form_);
        const QPoint at = form_->mapToGlobal(QPoint(0, 0));
        const QImage screen = form_->screen()->grabWindow(0, at.x(), at.y(), 1071, 646).toImage();
        QCOMPARE(screen.convertToFormat(window.format()), window);
    }

    void asksForItsFont() {
        QCOMPARE(form_->font().family(), QString("MS Sans Serif"));
        QCOMPARE(form_->font().pointSize(), 8);
    }

    void tabInAListMovesTheFocusOnAndTypesNothing_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("Memo1 to Memo2") << 1 << 2;
        QTest::newRow("Memo2 to Button1") << 2 << 0;
    }
    void tabInAListMovesTheFocusOnAndTypesNothing() {
        QFETCH(int, from);
        QFETCH(int, to);
        TMemo* memo = from == 1 ? form_->Memo1 : form_->Memo2;
        QWidget* next = to == 2 ? static_cast<QWidget*>(form_->Memo2) : form_->Button1;
        const QString before = memo->toPlainText();
        QApplication::setActiveWindow(form_.get());
        memo->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), memo, kShowsWithinMs);
        QTest::keyClick(memo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(memo->toPlainText(), before);
    }

    // Each window seeds its own generator from the clock.
    void windowsMadeOneAfterTheOtherPlaceDifferentSquares() {
        TForm1 other;
        for (int i = 0; i < 5; ++i) {
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
            QTest::mouseClick(other.Button1, Qt::LeftButton);
        }
        QCOMPARE(Lines(other.Memo1).size(), 6);
        QVERIFY(Lines(form_->Memo1) != Lines(other.Memo1));
    }

    // Under the default style Button and Window are the same colour; here they
    // differ, and the background must be the button's.
    void paintsItsBackgroundInTheButtonColour() {
        const QPalette original = QApplication::palette();
        QPalette distinct = original;
        distinct.setColor(QPalette::Button, QColor(200, 10, 30));
        distinct.setColor(QPalette::Window, QColor(20, 140, 60));
        QApplication::setPalette(distinct);
        TForm1 form;
        form.show();
        const bool exposed = QTest::qWaitForWindowExposed(&form);
        const QImage screen = exposed ? GrabFromScreen(form) : QImage();
        QApplication::setPalette(original);
        QVERIFY(exposed);
        QCOMPARE(screen.pixelColor(3, 20), QColor(200, 10, 30));
    }

    // Read back from the X server, not from widget properties.
    void showsPictureListsAndBackgroundOnScreen() {
        const QImage screen = GrabFromScreen(*form_);
        QCOMPARE(screen.size(), QSize(1071, 646));
        const TPixelSurface& picture = form_->Image1->Picture();
        int compared = 0;
        for (int y = 0; y < picture.Height(); y += 7)
            for (int x = 0; x < picture.Width(); x += 5) {
                if (UnderAList(*form_, x, y)) continue;
                QCOMPARE(AsColourValue(screen.pixel(10 + x, 36 + y)), picture.Pixel(x, y));
                ++compared;
            }
        QVERIFY(compared > 15000);
        QCOMPARE(screen.pixelColor(3, 20), form_->palette().color(QPalette::Button));

        // Each list's green face fills its box, less a frame of a few pixels,
        // across (below the header line) and down.
        const struct {
            QRect box;
        } lists[] = {{QRect(428, 8, 185, 125)}, {QRect(634, 8, 213, 123)}};  // Memo1, Memo2
        for (const auto& list : lists) {
            const int row = list.box.bottom() - 10, column = list.box.center().x();
            // From 10 pixels before the box to 10 after: the other list stays out of sight.
            const int x0 = list.box.left() - 10;
            auto [left, right] = ColourSpan(screen, kMoneyGreen, QPoint(x0, row), QPoint(1, 0), list.box.width() + 20);
            left += x0;
            right += x0;
            const auto [top, bottom] = ColourSpan(screen, kMoneyGreen, QPoint(column, 0), QPoint(0, 1), 200);
            QVERIFY2(left >= list.box.left() && left <= list.box.left() + 3, qPrintable(QString::number(left)));
            QVERIFY2(right <= list.box.right() && right >= list.box.right() - 3, qPrintable(QString::number(right)));
            QVERIFY2(top >= list.box.top() && top <= list.box.top() + 3, qPrintable(QString::number(top)));
            QVERIFY2(bottom <= list.box.bottom() && bottom >= list.box.bottom() - 3, qPrintable(QString::number(bottom)));
        }
    }

    void button1PaintsASquareThatShowsAtOnce() {
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        const QStringList lines = Lines(form_->Memo1);
        QCOMPARE(lines.size(), 2);
        const QStringList corner = lines[1].split(',');
        const int x = corner[0].toInt(), y = corner[1].toInt();
        QVERIFY(x >= 50 && x <= 990 && y >= 50 && y <= 559);
        const TPixelSurface& picture = form_->Image1->Picture();
        for (int j = 0; j < kSquareSize; ++j)
            for (int i = 0; i < kSquareSize; ++i) QCOMPARE(picture.Pixel(x + i, y + j), kBlack);
        // On screen as soon as the repaint that the fill asked for arrives.
        auto shownBlack = [&] {
            const QImage screen = GrabFromScreen(*form_);
            for (int j = 0; j < kSquareSize; ++j)
                for (int i = 0; i < kSquareSize; ++i)
                    if (!UnderAList(*form_, x + i, y + j) && screen.pixelColor(10 + x + i, 36 + y + j) != QColor(Qt::black))
                        return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownBlack(), kShowsWithinMs);
    }

    void button2ShowsTheSearchTimeInTheTitle() {
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QVERIFY2(kElapsed.match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
        QCOMPARE(form_->Memo2->toPlainText(), QString("find position"));
        form_->setWindowTitle("stale");
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QVERIFY2(kElapsed.match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
    }

    // Seeded, so that every run places the same squares; with these seeds no
    // two of a run's squares overlap (where they do, a covered corner is
    // rightly never found).
    void findsWhatButton1Placed_data() {
        QTest::addColumn<int>("seed");
        for (int seed : {1, 2, 3, 4, 5, 301}) QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void findsWhatButton1Placed() {
        QFETCH(int, seed);
        form_->UseGenerator(std::make_unique<TSeededRandomSource>(seed));
        for (int i = 0; i < 5; ++i) QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        const QStringList created = Lines(form_->Memo1).mid(1), found = Lines(form_->Memo2).mid(1);
        QCOMPARE(created.size(), 5);
        QList<QPoint> corners;
        for (const QString& line : created) corners << QPoint(line.section(',', 0, 0).toInt(), line.section(',', 1, 1).toInt());
        for (int a = 0; a < 5; ++a)
            for (int b = a + 1; b < 5; ++b)
                QVERIFY2(qAbs(corners[a].x() - corners[b].x()) > kSquareSize || qAbs(corners[a].y() - corners[b].y()) > kSquareSize,
                         "a seed whose squares touch");
        for (const QString& line : created) QVERIFY2(found.contains(line), qPrintable(line));
        QCOMPARE(found.size(), 5);
    }

    void findsASquareHiddenUnderMemo1() {
        form_->Image1->Picture().FillRect(500, 60, 510, 70, kBlack);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(Lines(form_->Memo2), (QStringList{"find position", "500,60"}));
    }

    // However the user starts the new line, it is a line of the find list.
    void aTypedLineStopsTheSameCorner_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Return") << "Return";
        QTest::newRow("Shift+Return") << "Shift+Return";
        QTest::newRow("pasted line separator") << "paste";
    }
    void aTypedLineStopsTheSameCorner() {
        QFETCH(QString, how);
        form_->Memo2->setFocus();
        form_->Memo2->MoveToEnd();
        if (how == "paste") {
            QGuiApplication::clipboard()->setText(QString(QChar::LineSeparator));
            QTest::keyClick(form_->Memo2, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(form_->Memo2, Qt::Key_Return, how == "Return" ? Qt::NoModifier : Qt::ShiftModifier);
        }
        QTest::keyClicks(form_->Memo2, "100,100");
        form_->Image1->Picture().FillRect(100, 100, 110, 110, kBlack);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(Lines(form_->Memo2), (QStringList{"find position", "100,100"}));
    }

    void theNextSearchSeesTheUsersEdits() {
        form_->Image1->Picture().FillRect(200, 300, 210, 310, kBlack);
        form_->Image1->Picture().FillRect(400, 300, 410, 310, kBlack);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(Lines(form_->Memo2), (QStringList{"find position", "200,300", "400,300"}));
        // The user selects the line 200,300 and deletes it, line break and all.
        form_->Memo2->SetCursor({1, 0}, {2, 0});
        QTest::keyClick(form_->Memo2, Qt::Key_Delete);
        QCOMPARE(Lines(form_->Memo2), (QStringList{"find position", "400,300"}));
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(Lines(form_->Memo2), (QStringList{"find position", "400,300", "200,300"}));
    }

    // Squares away from the lists' boxes, found, then outlined as the find
    // list's cursor moves over their lines.
    void outlinesTheSquaresOnTheCursorLines_data() {
        QTest::addColumn<int>("firstLine");
        QTest::addColumn<int>("lastLine");  // of the selection; the same line: a cursor only
        QTest::addColumn<int>("endColumn");  // where in lastLine the selection ends
        QTest::addColumn<QList<QPoint>>("outlined");
        const QPoint a(200, 300), b(400, 300), c(600, 400);
        QTest::newRow("header line") << 0 << 0 << 0 << QList<QPoint>{};
        QTest::newRow("first square's line") << 1 << 1 << 0 << QList<QPoint>{a};
        QTest::newRow("third square's line") << 3 << 3 << 0 << QList<QPoint>{c};
        QTest::newRow("a selection over two lines") << 2 << 3 << 1 << QList<QPoint>{b, c};
        QTest::newRow("ending at the start of a line") << 1 << 3 << 0 << QList<QPoint>{a, b};
        QTest::newRow("everything") << 0 << 4 << 1 << QList<QPoint>{a, b, c};
        QTest::newRow("a typed line that is no position") << 4 << 4 << 0 << QList<QPoint>{};
    }
    void outlinesTheSquaresOnTheCursorLines() {
        QFETCH(int, firstLine);
        QFETCH(int, lastLine);
        QFETCH(int, endColumn);
        QFETCH(QList<QPoint>, outlined);
        const QList<QPoint> squares = {{200, 300}, {400, 300}, {600, 400}};
        for (const QPoint& s : squares) form_->Image1->Picture().FillRect(s.x(), s.y(), s.x() + 10, s.y() + 10, kBlack);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        form_->Memo2->appendPlainText("not a position");
        const std::vector<std::uint8_t> before = EncodeBitmap(form_->Image1->Picture());

        QApplication::setActiveWindow(form_.get());
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);
        const TTextPos anchor{firstLine, 0};
        form_->Memo2->SetCursor(anchor, lastLine != firstLine ? TTextPos{lastLine, endColumn} : anchor);

        // What the screen shows once the pending repaint has arrived: the
        // first pixel that differs from what it should show, or nothing.
        auto mismatch = [&](const QList<QPoint>& framed) -> QString {
            const QImage screen = GrabFromScreen(*form_);
            for (const QPoint& s : squares) {
                for (const QPoint& p : Ring(s)) {
                    const QColor shown = screen.pixelColor(QPoint(10, 36) + p);
                    const bool right = framed.contains(s)
                                           ? shown == kOutline
                                           : AsColourValue(shown.rgb()) == form_->Image1->Picture().Pixel(p.x(), p.y());
                    if (!right) return QString("ring of %1,%2 at %3,%4: %5").arg(s.x()).arg(s.y()).arg(p.x()).arg(p.y()).arg(shown.name());
                }
                for (int k = 0; k < kSquareSize; ++k)  // the square itself stays black
                    if (screen.pixelColor(QPoint(10, 36) + s + QPoint(k, k)) != QColor(Qt::black))
                        return QString("square %1,%2 not black").arg(s.x()).arg(s.y());
            }
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(mismatch(outlined), QString(), kShowsWithinMs);

        // Focus elsewhere: no frame is left on screen.
        form_->Button1->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Image1->Outlines().empty(), kShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(mismatch({}), QString(), kShowsWithinMs);

        // Drawn over the picture, never into it: the next search finds the same.
        QVERIFY(EncodeBitmap(form_->Image1->Picture()) == before);
        const QStringList lines = Lines(form_->Memo2);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(Lines(form_->Memo2), lines);
    }

    // After clicks on the buttons every pixel of the picture that the lists
    // leave in view is on screen as it is in the picture: no frame anywhere.
    void afterClicksTheScreenShowsThePictureOnly() {
        form_->Memo2->setFocus();
        for (int i = 0; i < 8; ++i) QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(form_->Image1->Outlines().empty());
        const TPixelSurface& picture = form_->Image1->Picture();
        auto mismatch = [&]() -> QString {
            const QImage screen = GrabFromScreen(*form_);
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width(); ++x)
                    if (!UnderAList(*form_, x, y) && AsColourValue(screen.pixel(10 + x, 36 + y)) != picture.Pixel(x, y))
                        return QString("pixel %1,%2").arg(x).arg(y);
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(mismatch(), QString(), kShowsWithinMs);
    }

    void describesThePixelUnderThePointer_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("text");
        QTest::newRow("white") << QPoint(0, 0) << "0,0 #FFFFFF";
        QTest::newRow("a placed square") << QPoint(105, 107) << "105,107 #000000";
        QTest::newRow("a coloured pixel, byte order") << QPoint(3, 4) << "3,4 #123456";
        QTest::newRow("the last pixel") << QPoint(1040, 609) << "1040,609 #FFFFFF";
    }
    void describesThePixelUnderThePointer() {
        QFETCH(QPoint, at);
        QFETCH(QString, text);
        form_->Image1->Picture().FillRect(100, 100, 110, 110, kBlack);
        form_->Image1->Picture().FillRect(3, 4, 4, 5, 0x00563412);  // red 0x12, green 0x34, blue 0x56
        QHelpEvent hover(QEvent::ToolTip, at, form_->Image1->mapToGlobal(at));
        QApplication::sendEvent(form_->Image1, &hover);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kShowsWithinMs);
        QCOMPARE(QToolTip::text(), text);
        QCOMPARE(form_->Image1->accessibleDescription(), text);
        QToolTip::hideText();
    }

    void theFindButtonTellsWhatTheLastSearchDid() {
        QVERIFY(form_->Button2->toolTip().isEmpty());  // nothing to tell before a search
        form_->Image1->Picture().FillRect(100, 100, 110, 110, kBlack);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        // Probes pass at x and y in 100 ... 103 on the grid 1, 4, ...: 100 and 103 each.
        const QRegularExpression details("^Last search: [0-9,]+ µs\nProbe positions tried: 69,892\nProbes passed: 4\n"
                                         "Windows read by the locates: 64\nLines added: 1$");
        QVERIFY2(details.match(form_->Button2->toolTip()).hasMatch(), qPrintable(form_->Button2->toolTip()));
        QCOMPARE(form_->Button2->accessibleDescription(), form_->Button2->toolTip());
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QVERIFY(form_->Button2->toolTip().endsWith("Lines added: 0"));
    }

    // The time in the tooltip, in microseconds, is the title's in
    // milliseconds. A picture on which many probes pass and no square lies
    // takes long enough to tell the units apart: black, with a white line
    // every ninth row and column.
    void theFindButtonsTimeIsInMicroseconds() {
        TPixelSurface picture(2000, 2000, kBlack);
        for (int k = 0; k < 2000; k += 9) {
            picture.FillRect(k, 0, k + 1, 2000, kWhite);
            picture.FillRect(0, k, 2000, k + 1, kWhite);
        }
        form_->ShowPicture(std::move(picture), "grid");
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QVERIFY2(kElapsed.match(form_->windowTitle()).hasMatch(), qPrintable(form_->windowTitle()));
        const int milliseconds = qRound(form_->windowTitle().toDouble() * 1000);
        const QRegularExpressionMatch time =
            QRegularExpression("^Last search: ([0-9,]+) µs\n").match(form_->Button2->toolTip());
        QVERIFY2(time.hasMatch(), qPrintable(form_->Button2->toolTip()));
        const double microseconds = QString(time.captured(1)).remove(',').toDouble();
        QVERIFY2(milliseconds >= 3, "too quick a search to tell the units apart");
        QVERIFY2(qAbs(microseconds / 1000 - milliseconds) <= 1, qPrintable(form_->Button2->toolTip()));
        QVERIFY(form_->Button2->toolTip().endsWith("Lines added: 0"));
    }

    // More squares outlined than are repainted one by one: when the cursor
    // moves to a single line, every other frame is gone from the screen.
    void framesOfManySquaresGoWhenTheCursorMoves() {
        QList<QPoint> squares;
        for (int i = 0; i < 14; ++i)
            for (int j = 0; j < 5; ++j) squares << QPoint(30 + 40 * i, 200 + 40 * j);  // 70, far apart
        for (const QPoint& s : squares) form_->Image1->Picture().FillRect(s.x(), s.y(), s.x() + 10, s.y() + 10, kBlack);
        QVERIFY(ClickAndWait(*form_, form_->Button2));
        QCOMPARE(Lines(form_->Memo2).size(), 71);
        QApplication::setActiveWindow(form_.get());
        form_->Memo2->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(form_->Memo2->hasFocus(), kShowsWithinMs);

        auto mismatch = [&](const QList<QPoint>& framed) -> QString {
            const QImage screen = GrabFromScreen(*form_);
            for (const QPoint& s : squares)
                for (const QPoint& p : Ring(s)) {
                    const QColor shown = screen.pixelColor(QPoint(10, 36) + p);
                    const bool right = framed.contains(s) ? shown == kOutline
                                                          : AsColourValue(shown.rgb()) == form_->Image1->Picture().Pixel(p.x(), p.y());
                    if (!right) return QString("ring of %1,%2 at %3,%4: %5").arg(s.x()).arg(s.y()).arg(p.x()).arg(p.y()).arg(shown.name());
                }
            return {};
        };
        form_->Memo2->selectAll();
        QTRY_COMPARE_WITH_TIMEOUT(form_->Image1->Outlines().size(), std::size_t{70}, kShowsWithinMs);
        QList<QPoint> all;
        for (const QString& line : Lines(form_->Memo2).mid(1)) all << QPoint(line.section(',', 0, 0).toInt(), line.section(',', 1, 1).toInt());
        QTRY_COMPARE_WITH_TIMEOUT(mismatch(all), QString(), kShowsWithinMs);

        form_->Memo2->SetCursor({3, 0}, {3, 0});
        QCOMPARE(form_->Image1->Outlines().size(), std::size_t{1});
        QTRY_COMPARE_WITH_TIMEOUT(mismatch({all[2]}), QString(), kShowsWithinMs);
    }

private:
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
