#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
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

    // Keys as a user presses them: the text, and what one Ctrl+Z leaves.
    // Tokens with a leading ^ are key sequences, the rest typed text.
    void editsAsATextBoxDoes_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("undone");
        QTest::newRow("typing is one step") << QStringList{"12", "^Left", "^Right", ",3"} << "find position12,3" << "find position12";
        QTest::newRow("backspace") << QStringList{"^Backspace", "^Backspace"} << "find positi" << "find positio";
        QTest::newRow("return splits the line") << QStringList{"^Home", "^Right", "^Right", "^Right", "^Right", "^Return"}
                                                << "find\n position" << "find position";
        QTest::newRow("typed over everything") << QStringList{"^Ctrl+A", "7", "8"} << "78" << "find position";
        QTest::newRow("selected back and deleted") << QStringList{"^Shift+Left", "^Shift+Left", "^Shift+Left", "^Delete"}
                                                   << "find posit" << "find position";
        QTest::newRow("a word back") << QStringList{"^Ctrl+Backspace"} << "find " << "find position";
        QTest::newRow("cut and pasted twice") << QStringList{"^Ctrl+A", "^Ctrl+X", "^Ctrl+V", "^Return", "^Ctrl+V"}
                                              << "find position\nfind position" << "find position\n";
        QTest::newRow("down keeps the column") << QStringList{"^Return", "ab", "^Up", "^End", "^Down", "^Backspace"}
                                                << "find position\na" << "find position\nab";
        QTest::newRow("redo") << QStringList{"x", "^Ctrl+Z", "^Ctrl+Shift+Z"} << "find positionx" << "find position";
    }
    void editsAsATextBoxDoes() {
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(QString, undone);
        for (const QString& key : keys) {
            if (key.startsWith('^'))
                QTest::keySequence(memo_.get(), QKeySequence(key.mid(1)));
            else
                QTest::keyClicks(memo_.get(), key);
        }
        QCOMPARE(memo_->toPlainText(), text);
        QTest::keySequence(memo_.get(), QKeySequence::Undo);
        QCOMPARE(memo_->toPlainText(), undone);
    }

    // Unfocused, the box draws as Qt's plain text edit of the same size,
    // palette and wrapping: the window at start is the one described.
    void drawsAsAPlainTextEdit_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("header") << "find position";
        QTest::newRow("lines") << "find position\n100,100\n990,559\n\n50,50";
        QTest::newRow("a wrapped line") << "find position\n" + QString(60, QChar('7')) + "\n1,1";
    }
    void drawsAsAPlainTextEdit() {
        QFETCH(QString, text);
        QWidget host;
        TMemo memo(text, &host);
        QPlainTextEdit edit(text, &host);
        edit.setWordWrapMode(QTextOption::WrapAnywhere);
        for (QWidget* box : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&edit)}) {
            QPalette palette = box->palette();
            palette.setColor(QPalette::Base, QColor(192, 220, 192));
            box->setPalette(palette);
            box->setGeometry(0, 0, 213, 123);
        }
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(memo.grab().toImage(), edit.grab().toImage());
    }

private:
    std::unique_ptr<TMemo> memo_;
};

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
