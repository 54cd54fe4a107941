#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <functional>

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

// A key that types text, as the keyboard's layout or an X compose sequence
// sends it (QTest's own key clicks type ASCII only).
void Type(QWidget* widget, const QString& text, Qt::Key key = Qt::Key_unknown) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Where the memo's cursor would stand at column of line 0, in its viewport.
QPoint PointAt(TMemo& memo, int column) {
    memo.SetCursor({0, column}, {0, column});
    const QRect caret = memo.inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(-memo.viewport()->pos());
    return caret.center() + QPoint(2, 0);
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
        QTest::newRow("Ctrl+V, CR LF and a lone CR") << TPaste::ControlV << "\r\n1,2\r3,4\r\n" << "find position\n1,2\n3,4\n";
        QTest::newRow("middle click, paragraph separator") << TPaste::MiddleClick << QString::fromUtf16(u"\u20291,2")
                                                           << "find position\n1,2";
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
        QTest::newRow("backspaces undo as one") << QStringList{"^Backspace", "^Backspace"} << "find positi" << "find position";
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
    // Selected (from to, offsets into the text), each line break selected
    // shows as a space selected after its line.
    void drawsAsAPlainTextEdit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("header") << "find position" << 0 << 0;
        QTest::newRow("lines") << "find position\n100,100\n990,559\n\n50,50" << 0 << 0;
        QTest::newRow("a wrapped line") << "find position\n" + QString(60, QChar('7')) + "\n1,1" << 0 << 0;
        // Drawn from a fallback font whose leading the line's height counts.
        QTest::newRow("letters of another font") << QString::fromUtf16(u"find position\n\U0001D400\U0001D401\u05D0\n1,1") << 0 << 0;
        QTest::newRow("lines selected") << "find position\n100,100\n990,559\n\n50,50" << 5 << 27;
        QTest::newRow("a line selected to its end") << "find position\n100,100\n990,559" << 14 << 21;
    }
    void drawsAsAPlainTextEdit() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QWidget host;
        TMemo memo(text, &host);
        QPlainTextEdit edit(text, &host);
        edit.setWordWrapMode(QTextOption::WrapAnywhere);
        if (from != to) {
            auto at = [&](int offset) {
                const QTextBlock block = edit.document()->findBlock(offset);
                return TTextPos{block.blockNumber(), offset - block.position()};
            };
            memo.SetCursor(at(from), at(to));
            QTextCursor cursor(edit.document());
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            edit.setTextCursor(cursor);
        }
        for (QWidget* box : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&edit)}) {
            QPalette palette = box->palette();
            palette.setColor(QPalette::Base, QColor(192, 220, 192));
            box->setPalette(palette);
            box->setGeometry(0, 0, 213, 123);
            // Neither takes the focus when a window manager activates the
            // window: a focused box draws its caret and its frame's focus.
            box->setFocusPolicy(Qt::NoFocus);
        }
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(memo.grab().toImage(), edit.grab().toImage());
    }

    // Typed by a key of the keyboard's layout: a letter beyond the first
    // 65536 comes in two units, a joiner is no printable letter, yet a text
    // box types them all.
    void typesWhatTheKeyboardTypes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("an emoji") << QString::fromUtf16(u"\U0001F600") << QString::fromUtf16(u"find position\U0001F600");
        QTest::newRow("a letter of two units") << QString::fromUtf16(u"\U00020000") << QString::fromUtf16(u"find position\U00020000");
        QTest::newRow("zero width non-joiner") << QString::fromUtf16(u"\u200C") << QString::fromUtf16(u"find position\u200C");
        QTest::newRow("private use") << QString::fromUtf16(u"\uE000") << QString::fromUtf16(u"find position\uE000");
        QTest::newRow("escape types nothing") << QString("\x1b") << "find position";
    }
    void typesWhatTheKeyboardTypes() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        Type(memo_.get(), typed);
        QCOMPARE(memo_->toPlainText(), text);
    }

    // Keys over letters of more than one unit move and delete as Qt's plain
    // text edit does: Backspace takes one code point (the last accent or
    // jamo typed, both halves of a pair), Delete and the arrows the whole
    // letter as drawn.
    void movesAndDeletesAsAPlainTextEdit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("backspace after an accent") << QString::fromUtf16(u"cafe\u0301") << QStringList{"End", "Backspace"};
        QTest::newRow("backspace after a jamo") << QString::fromUtf16(u"\u1100\u1161\u11A8") << QStringList{"End", "Backspace"};
        QTest::newRow("backspace after a flag") << QString::fromUtf16(u"a\U0001F1E9\U0001F1EA") << QStringList{"End", "Backspace"};
        QTest::newRow("backspace after an emoji") << QString::fromUtf16(u"a\U0001F600\nb") << QStringList{"Down", "Home", "Backspace", "Backspace"};
        QTest::newRow("delete an accented letter") << QString::fromUtf16(u"cafe\u0301s") << QStringList{"Right", "Right", "Right", "Delete"};
        QTest::newRow("left over an emoji") << QString::fromUtf16(u"a\U0001F600") << QStringList{"End", "Left"};
        QTest::newRow("right over accents") << QString::fromUtf16(u"e\u0301\u0302x") << QStringList{"Right", "Shift+Right"};
    }
    void movesAndDeletesAsAPlainTextEdit() {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        TMemo memo(text);
        QPlainTextEdit edit(text);
        for (const QString& key : keys) {
            QTest::keySequence(&memo, QKeySequence(key));
            QTest::keySequence(&edit, QKeySequence(key));
        }
        QCOMPARE(memo.toPlainText(), edit.toPlainText());
        const QTextCursor cursor = edit.textCursor();
        QCOMPARE(memo.Position(), (TTextPos{cursor.blockNumber(), cursor.positionInBlock()}));
        const QTextBlock anchorBlock = edit.document()->findBlock(cursor.anchor());
        QCOMPARE(memo.Anchor(), (TTextPos{anchorBlock.blockNumber(), cursor.anchor() - anchorBlock.position()}));
    }

    // An input method's committed text, with the text it replaces around the
    // cursor, lands as in Qt's plain text edit.
    void commitsInputMethodTextAsAPlainTextEdit_data() {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("replacementStart");
        QTest::addColumn<int>("replacementLength");
        QTest::addColumn<bool>("selected");
        QTest::newRow("typed") << QString::fromUtf16(u"\u00E2") << 0 << 0 << false;
        QTest::newRow("over a selection") << QString::fromUtf16(u"\u00E2") << 0 << 0 << true;
        QTest::newRow("line breaks") << QString::fromUtf16(u"1\r\n2\u20283") << 0 << 0 << false;
        QTest::newRow("the letter before replaced") << QString::fromUtf16(u"\u00E2") << -1 << 1 << false;
        QTest::newRow("two letters before deleted") << QString() << -2 << 2 << false;
        QTest::newRow("the letter after replaced") << "x" << 0 << 1 << false;
        QTest::newRow("replaced beside a selection") << "x" << -1 << 1 << true;
    }
    void commitsInputMethodTextAsAPlainTextEdit() {
        QFETCH(QString, commit);
        QFETCH(int, replacementStart);
        QFETCH(int, replacementLength);
        QFETCH(bool, selected);
        const QString text = "find position\nna a";
        TMemo memo(text);
        QPlainTextEdit edit(text);
        memo.SetCursor({1, selected ? 1 : 2}, {1, 2});
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(text.indexOf('\n') + (selected ? 2 : 3));
        cursor.setPosition(text.indexOf('\n') + 3, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        for (QWidget* box : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&edit)}) {
            QInputMethodEvent event;
            event.setCommitString(commit, replacementStart, replacementLength);
            QApplication::sendEvent(box, &event);
        }
        QCOMPARE(memo.toPlainText(), edit.toPlainText().replace(QChar::LineSeparator, QChar('\n')));
        // Where the cursor is in the whole text (a line separator counts one, as a line break).
        int offset = memo.Position().column;
        for (int line = 0; line < memo.Position().line; ++line) offset += static_cast<int>(memo.Lines().Line(line).size()) + 1;
        QCOMPARE(offset, edit.textCursor().position());
    }

    // Undo takes back steps as Qt's plain text edit does: a run of typing,
    // of Backspaces or of Deletes at one place is one step; a line break
    // typed or erased, a word erased, a selection erased are steps of their
    // own. Tokens with a leading = are typed text, the rest keys.
    void undoesAsAPlainTextEdit_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("backspaces") << QStringList{"=abc", "Backspace", "Backspace", "Backspace"};
        QTest::newRow("deletes") << QStringList{"Home", "Del", "Del"};
        QTest::newRow("backspace and delete about one place") << QStringList{"Left", "Left", "Backspace", "Del", "Backspace"};
        QTest::newRow("backspaces over a line break") << QStringList{"Return", "=ab", "Backspace", "Backspace", "Backspace", "Backspace"};
        QTest::newRow("deletes over a line break") << QStringList{"Return", "=ab", "Up", "End", "Left", "Del", "Del", "Del"};
        QTest::newRow("backspaces with a move between") << QStringList{"Backspace", "Left", "Backspace"};
        QTest::newRow("a selection, then backspace") << QStringList{"Shift+Left", "Backspace", "Backspace"};
        QTest::newRow("typing over a line break") << QStringList{"=ab", "Return", "=cd"};
        QTest::newRow("typing after backspace") << QStringList{"=ab", "Backspace", "=cd"};
        QTest::newRow("words erased") << QStringList{"=ab cd", "Ctrl+Backspace", "Ctrl+Backspace"};
    }
    void undoesAsAPlainTextEdit() {
        QFETCH(QStringList, keys);
        TMemo memo("find position");
        QPlainTextEdit edit("find position");
        memo.MoveToEnd();
        edit.moveCursor(QTextCursor::End);
        for (const QString& key : keys) {
            for (QWidget* box : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&edit)}) {
                if (key.startsWith('='))
                    QTest::keyClicks(box, key.mid(1));
                else
                    QTest::keySequence(box, QKeySequence(key));
            }
        }
        QStringList memoTexts, editTexts;
        while (edit.document()->isUndoAvailable() || memo.Lines().CanUndo()) {
            memoTexts << memo.toPlainText();
            editTexts << edit.toPlainText();
            QTest::keySequence(&memo, QKeySequence::Undo);
            QTest::keySequence(&edit, QKeySequence::Undo);
            QVERIFY(memoTexts.size() < 20);
        }
        QCOMPARE(memoTexts, editTexts);
    }

    // Any edits, by keys and by lines a search appends: undone one step at a
    // time, the box passes back through texts it held, to the first; redone,
    // the same texts forward. The cursor stays in the text throughout.
    void undoesAndRedoesAnyEdits() {
        const QStringList keys{"Left", "Right", "Up", "Down", "Home", "End", "Backspace", "Del", "Shift+Left", "Shift+Right",
                               "Ctrl+Left", "Ctrl+Right", "Ctrl+Backspace", "Ctrl+Del", "Shift+Down", "Shift+Up", "Ctrl+Home",
                               "Ctrl+End", "Return", "Ctrl+X", "Ctrl+V", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+A"};
        const QStringList typed{"a", " ", QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"e\u0301")};
        for (int seed = 0; seed < 100; ++seed) {
            QRandomGenerator random(static_cast<quint32>(seed));
            const QString start = seed % 4 == 0 ? QString() : "find position\n1,2\n" + QString(seed % 3 ? 5 : 80, QChar('7'));
            memo_->setPlainText(start);
            QGuiApplication::clipboard()->setText(seed % 2 ? "3\r\n4" : "5,6");
            QStringList held{start};
            for (int i = 0; i < 60; ++i) {
                const int key = static_cast<int>(random.bounded(keys.size() + typed.size()));
                if (key < keys.size())
                    QTest::keySequence(memo_.get(), QKeySequence(keys[key]));
                else
                    Type(memo_.get(), typed[key - keys.size()]);
                held << memo_->toPlainText();
                if (random.bounded(20) == 0) {
                    memo_->Lines().AppendLines({"9,9"}, random.bounded(2) == 0);
                    held << memo_->toPlainText();
                    // A search stopped takes its lines back.
                    if (random.bounded(3) == 0) memo_->Lines().TakeBackLastStep();
                    held << memo_->toPlainText();
                }
                QCOMPARE(memo_->Lines().Clamp(memo_->Position()), memo_->Position());
                QCOMPARE(memo_->Lines().Clamp(memo_->Anchor()), memo_->Anchor());
            }
            while (memo_->Lines().CanRedo()) memo_->redo();
            QStringList undone{memo_->toPlainText()};
            while (memo_->Lines().CanUndo()) {
                memo_->undo();
                undone << memo_->toPlainText();
                QVERIFY2(held.contains(undone.last()), qPrintable(QString("seed %1").arg(seed)));
            }
            QCOMPARE(undone.last(), start);
            QStringList redone{start};
            while (memo_->Lines().CanRedo()) {
                memo_->redo();
                redone.prepend(memo_->toPlainText());
            }
            QCOMPARE(redone, undone);
        }
    }

    // The cursor stays in view as keys move it over long lists, wrapped
    // lines and lines taller than the box; at the end, the last line shows
    // whole.
    void keepsTheCursorInView_data() {
        QTest::addColumn<QString>("text");
        QStringList lines{"find position"};
        for (int i = 0; i < 50; ++i) lines << QString("%1,%1").arg(i);
        const QString list = lines.join('\n');
        QTest::newRow("short lines") << list;
        QTest::newRow("an empty last line") << list + "\n";
        QTest::newRow("a wrapped last line") << list + "\n" + QString(90, QChar('7'));
        QTest::newRow("a last line taller than the box") << list + "\n" + QString(900, QChar('7'));
        QTest::newRow("a tall line between") << lines.mid(0, 20).join('\n') + "\n" + QString(400, QChar('7')) + "\n" + lines.mid(0, 20).join('\n');
        QTest::newRow("one tall line") << QString(2000, QChar('7')) + QString::fromUtf16(u"\U0001F600") + QString(2000, QChar('7'));
    }
    void keepsTheCursorInView() {
        QFETCH(QString, text);
        memo_->setPlainText(text);
        const QRect view = memo_->viewport()->geometry();
        auto press = [&](const QKeySequence& key, int times) {
            for (int i = 0; i < times; ++i) {
                QTest::keySequence(memo_.get(), key);
                const QRect caret = memo_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                QVERIFY2(view.contains(caret), qPrintable(QString("%1 at %2:%3, caret from %4 to %5")
                                                              .arg(key.toString())
                                                              .arg(memo_->Position().line)
                                                              .arg(memo_->Position().column)
                                                              .arg(caret.top())
                                                              .arg(caret.bottom())));
            }
        };
        press(QKeySequence::MoveToEndOfDocument, 1);
        press(QKeySequence::MoveToPreviousPage, 12);
        press(QKeySequence::MoveToNextPage, 12);
        press(QKeySequence::MoveToPreviousLine, 40);
        press(QKeySequence::MoveToNextLine, 40);
        press(QKeySequence::MoveToStartOfDocument, 1);
        press(QKeySequence::MoveToNextLine, 60);
    }

    // A double click selects a word, or one sign: never half a letter.
    void doubleClickSelectsWholeLetters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("selected");
        QTest::newRow("an emoji") << QString::fromUtf16(u"ab \U0001F600\U0001F600 cd") << 3 << QString::fromUtf16(u"\U0001F600");
        QTest::newRow("letters of two units") << QString::fromUtf16(u"\U0001D400\U0001D401\U0001D402 cd") << 2
                                              << QString::fromUtf16(u"\U0001D400\U0001D401\U0001D402");
        QTest::newRow("a word with an accent") << QString::fromUtf16(u"cafe\u0301s ok") << 1 << QString::fromUtf16(u"cafe\u0301s");
    }
    void doubleClickSelectsWholeLetters() {
        QFETCH(QString, text);
        QFETCH(int, column);
        QFETCH(QString, selected);
        memo_->setPlainText(text);
        QTest::mouseDClick(memo_->viewport(), Qt::LeftButton, {}, PointAt(*memo_, column));
        QCOMPARE(memo_->SelectedText(), selected);
    }

    // Each item of the context menu does what its key does.
    void contextMenuDoesWhatItsKeysDo_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("key");
        QTest::newRow("undo") << "&Undo" << "Ctrl+Z";
        QTest::newRow("redo") << "&Redo" << "Ctrl+Shift+Z";
        QTest::newRow("cut") << "Cu&t" << "Ctrl+X";
        QTest::newRow("copy") << "&Copy" << "Ctrl+C";
        QTest::newRow("paste") << "&Paste" << "Ctrl+V";
        QTest::newRow("delete") << "Delete" << "Del";
        QTest::newRow("select all") << "Select All" << "Ctrl+A";
    }
    void contextMenuDoesWhatItsKeysDo() {
        QFETCH(QString, item);
        QFETCH(QString, key);
        TMemo byMenu("find position"), byKey("find position");
        QString clipboard[2];
        for (TMemo* memo : {&byMenu, &byKey}) {
            QGuiApplication::clipboard()->setText("1,2");
            memo->MoveToEnd();
            QTest::keyClicks(memo, "xy");
            QTest::keySequence(memo, QKeySequence::MoveToPreviousChar);
            QTest::keyClicks(memo, "z");
            QTest::keySequence(memo, QKeySequence::Undo);  // one step to redo, one to undo
            memo->SetCursor({0, 5}, {0, 9});
            if (memo == &byKey) {
                QTest::keySequence(memo, QKeySequence(key));
            } else {
                std::unique_ptr<QMenu> menu(memo->CreateStandardContextMenu());
                QAction* action = nullptr;
                for (QAction* a : menu->actions())
                    if (a->text() == item) action = a;
                QVERIFY(action && action->isEnabled());
                action->trigger();
            }
            clipboard[memo == &byKey] = QGuiApplication::clipboard()->text();
        }
        QCOMPARE(byMenu.toPlainText(), byKey.toPlainText());
        QCOMPARE(byMenu.Anchor(), byKey.Anchor());
        QCOMPARE(byMenu.Position(), byKey.Position());
        QCOMPARE(clipboard[0], clipboard[1]);
    }

    // Read-only while work runs: every way to edit leaves the text and its
    // undo as they were; moving, selecting and copying still work.
    void readOnlyRefusesEveryEdit() {
        memo_->setPlainText("find position\n1,2");
        memo_->MoveToEnd();
        QTest::keyClicks(memo_.get(), "3");  // something to undo
        memo_->SetCursor({0, 0}, {0, 4});
        // A menu opened before the work began, its items still enabled.
        std::unique_ptr<QMenu> menu(memo_->CreateStandardContextMenu());
        PutOnClipboardAndSelection("pasted");
        memo_->setReadOnly(true);
        const struct {
            const char* name;
            std::function<void()> edit;
        } kEdits[] = {
            {"keys", [&] {
                 for (const char* key : {"Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Ctrl+X", "Shift+Del", "Ctrl+V", "Shift+Ins", "Backspace",
                                         "Del", "Ctrl+Backspace", "Ctrl+Del", "Return", "Enter", "Shift+Return"})
                     QTest::keySequence(memo_.get(), QKeySequence(key));
                 QTest::keyClicks(memo_.get(), "ab");
             }},
            {"middle click", [&] { QTest::mouseClick(memo_->viewport(), Qt::MiddleButton, {}, QPoint(20, 5)); }},
            {"input method", [&] {
                 QInputMethodEvent event;
                 event.setCommitString("im");
                 QApplication::sendEvent(memo_.get(), &event);
             }},
            {"context menu", [&] {
                 for (QAction* action : menu->actions()) action->trigger();
             }},
        };
        for (const auto& edit : kEdits) {
            memo_->SetCursor({0, 0}, {0, 4});
            edit.edit();
            QVERIFY2(memo_->toPlainText() == "find position\n1,23", edit.name);
            QVERIFY2(memo_->Lines().CanUndo() && !memo_->Lines().CanRedo(), edit.name);
        }
        QTest::keySequence(memo_.get(), QKeySequence::MoveToNextLine);
        QTest::keySequence(memo_.get(), QKeySequence::MoveToStartOfLine);
        QTest::keySequence(memo_.get(), QKeySequence::SelectEndOfLine);
        QTest::keySequence(memo_.get(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("1,23"));
    }

    // Scrolled away from its cursor in a long list, the box finds where the
    // caret is (twice a second, as it blinks, and for the input method)
    // without laying out every line between: that froze the window.
    void findsAFarCursorWithoutWalkingToIt() {
        QString text = "find position";
        for (int i = 0; i < 1'000'000; ++i) text += "\n1,1";
        memo_->setPlainText(text);
        memo_->MoveToEnd();
        memo_->verticalScrollBar()->setValue(0);
        for (int i = 0; i < 200; ++i) {
            const QRect caret = memo_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY(caret.top() >= memo_->viewport()->height());
        }
    }

    // A line taller than the box, brought into view from the row of the
    // cursor, while the lines measured on the way drop the kept layouts
    // (every count of kept layouts is met on the way down).
    void showsTallLinesWhateverLayoutsAreKept() {
        QString text = "find position";
        for (int i = 0; i < 700; ++i) text += "\n1,1\n" + QString(300, QChar('7'));
        memo_->setPlainText(text);
        for (int odd = 0; odd < 2; ++odd) {
            if (odd) memo_->SetCursor({1, 0}, {1, 0});
            for (int line = 2; line < memo_->Lines().Count(); line += 2) {
                memo_->SetCursor(memo_->Lines().End(), {line, 299});
                const QRect caret = memo_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                QVERIFY2(memo_->viewport()->geometry().contains(caret), qPrintable(QString::number(line)));
            }
        }
    }

private:
    std::unique_ptr<TMemo> memo_;
};

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
