#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "window/lists/memo.h"

namespace {

// The ways a user pastes: the clipboard's two keys, and the X selection's middle click.
enum class TPaste { ControlV, ShiftInsert, MiddleClick };

void Paste(TMemo& memo, TPaste how) {
    switch (how) {
    case TPaste::ControlV:
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        break;
    case TPaste::ShiftInsert:
        QTest::keyClick(&memo, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case TPaste::MiddleClick:
        QTest::mouseClick(memo.viewport(), Qt::MiddleButton, {}, QPoint(100, 5));
        break;
    }
}

void PutOnClipboardAndSelection(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
}

}  // namespace

class MemoTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        memo_ = std::make_unique<TMemo>("find position");
        memo_->resize(213, 123);
        memo_->show();
        QVERIFY(QTest::qWaitForWindowExposed(memo_.get()));
        memo_->setFocus();
        memo_->MoveToEnd();
    }
    void cleanup() { memo_.reset(); }

    void pastes_data() {
        QTest::addColumn<TPaste>("how");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        // Nothing owns the clipboard or the selection: a paste does nothing.
        QTest::newRow("Ctrl+V, nothing") << TPaste::ControlV << QString() << "find position";
        QTest::newRow("Shift+Insert, nothing") << TPaste::ShiftInsert << QString() << "find position";
        QTest::newRow("middle click, nothing") << TPaste::MiddleClick << QString() << "find position";
        QTest::newRow("Ctrl+V, a line") << TPaste::ControlV << "\n1,2" << "find position\n1,2";
        QTest::newRow("middle click, a line") << TPaste::MiddleClick << "\n1,2" << "find position\n1,2";
        // A line separator ends a line like a line break does.
        QTest::newRow("Ctrl+V, line separators") << TPaste::ControlV << QString::fromUtf16(u"\u20281,2\u20283,4")
                                                 << "find position\n1,2\n3,4";
    }
    void pastes() {
        QFETCH(TPaste, how);
        QFETCH(QString, pasted);
        QFETCH(QString, text);
        if (pasted.isNull()) {
            // Giving up ownership leaves the X server with no owner for either.
            QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
            QGuiApplication::clipboard()->clear(QClipboard::Selection);
        } else {
            PutOnClipboardAndSelection(pasted);
        }
        Paste(*memo_, how);
        QCOMPARE(memo_->toPlainText(), text);
        QCOMPARE(memo_->Lines().Count(), static_cast<int>(text.count('\n')) + 1);
    }

    void shiftReturnStartsALineOfItsOwn_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Shift+Return") << static_cast<int>(Qt::Key_Return);
        QTest::newRow("Shift+Enter") << static_cast<int>(Qt::Key_Enter);
    }
    void shiftReturnStartsALineOfItsOwn() {
        QFETCH(int, key);
        QTest::keyClick(memo_.get(), static_cast<Qt::Key>(key), Qt::ShiftModifier);
        QTest::keyClicks(memo_.get(), "1,2");
        QCOMPARE(memo_->Lines().Count(), 2);
        QCOMPARE(memo_->Lines().Line(1), QString("1,2"));
        QVERIFY(!memo_->toPlainText().contains(QChar::LineSeparator));
    }

    // Laid out in quadratic time, this line took minutes; cut off at the
    // box's edge, its end (and the cursor) would be out of sight.
    void laysOutAMillionCharacterLineAndStillWrapsIt() {
        PutOnClipboardAndSelection(QString(1'000'000, QChar('7')));
        QTest::keyClick(memo_.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo_->Lines().Count(), 1);
        QCOMPARE(memo_->Lines().Line(0).size(), QString("find position").size() + 1'000'000);
        const QRect cursor = memo_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(memo_->rect().contains(cursor.center()), qPrintable(QString("cursor at %1,%2").arg(cursor.x()).arg(cursor.y())));
    }

private:
    std::unique_ptr<TMemo> memo_;
};

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
