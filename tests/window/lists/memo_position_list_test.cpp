/*
 * Checks a position list that sits on a memo's text: it looks lines up, queues new ones with
 * Append and shows them on Flush or when the event loop runs. A test builds a memo, puts a list on
 * it, then changes the text through the list, the memo's line store or key presses. It then
 * compares Count, Line and IndexOf with the memo's plain text. The list and the memo share that
 * text, so an edit made behind the list's back must show in its next answer.
 */
#include <QRandomGenerator>
#include <QTest>

#include "window/lists/memo.h"
#include "window/lists/memo_position_list.h"
#include "tests/window/work_waits.h"

namespace {

// The lines as the user sees them, less an empty last one.
QStringList ShownLines(const TMemo& edit) {
    QStringList lines = edit.toPlainText().split(QChar('\n'));
    // Drops one empty line at most: "a\n\n" gives "a" and an empty line, while an empty text gives
    // no lines at all.
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The place offset characters into the text (a line break counts one).
TTextPos At(const TTextLines& lines, int offset) {
    int line = 0;
    while (line + 1 < lines.Count() && offset > lines.Line(line).size()) offset -= static_cast<int>(lines.Line(line++).size()) + 1;
    return {line, offset};
}

// The slow reference for the random test: a scan from the top, so among duplicates the first line
// wins.
int NaiveIndexOf(const QStringList& lines, const QString& text) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].toCaseFolded() == text.toCaseFolded()) return i;
    return -1;
}

}  // namespace

// Qt Test runs the private slots as tests; one with a _data twin runs once for each row of its
// table.
class MemoPositionListTest : public QObject {
    Q_OBJECT

private slots:
    void looksUpIgnoringUnicodeCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::newRow("header in capitals") << "FIND POSITION" << 0;
        QTest::newRow("header as typed") << "find position" << 0;
        QTest::newRow("umlaut in capitals") << QString::fromUtf8("ÄPFEL") << 1;
        QTest::newRow("accented capital") << QString::fromUtf8("ÉTÉ") << 2;
        QTest::newRow("absent position") << "100,100" << -1;
        QTest::newRow("part of a line") << "find" << -1;
        QTest::newRow("ends of the alphabet") << "AZ" << 3;
        QTest::newRow("beside A") << "@" << -1;
        QTest::newRow("beside Z") << "[" << -1;
    }
    void looksUpIgnoringUnicodeCase() {
        QFETCH(QString, text);
        QFETCH(int, index);
        TMemo edit(QString::fromUtf8("find position\näpfel\nété\naz\n`\n{"));
        const TMemoPositionList list(&edit);
        QCOMPARE(list.IndexOf(text.toStdString()), index);
    }

    void appendsInOneBatchAfterTheLastLine_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("after");
        QTest::newRow("header only") << "find position" << "find position\n1,2\n3,4";
        // The empty line after the final break takes the first appended text, so the count is 3,
        // not 4.
        QTest::newRow("ends with a line break") << "find position\n" << "find position\n1,2\n3,4";
        QTest::newRow("empty") << "" << "1,2\n3,4";
    }
    void appendsInOneBatchAfterTheLastLine() {
        QFETCH(QString, start);
        QFETCH(QString, after);
        TMemo edit(start);
        TMemoPositionList list(&edit);
        list.Append("1,2");
        list.Append("3,4");
        // Count, Line and IndexOf already include the lines still waiting for the flush.
        QCOMPARE(list.Count(), static_cast<int>(after.split('\n').size()));
        QCOMPARE(QString::fromStdString(list.Line(list.Count() - 1)), QString("3,4"));
        QCOMPARE(list.IndexOf("3,4"), list.Count() - 1);
        QCOMPARE(edit.toPlainText(), start);  // nothing shown before the flush
        list.Flush();
        QCOMPARE(edit.toPlainText(), after);
        QCOMPARE(list.IndexOf("1,2"), list.Count() - 2);
    }

    // The user's edit arrives while an appended line still waits to be shown.
    void appendedLinesArriveAsLinesOfTheirOwn_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("typed into the empty last line") << "a\n" << 2 << 0 << "bc" << "a\nbc\n1,2";
        QTest::newRow("last line break deleted") << "a\n" << 1 << 1 << "" << "a\n1,2";
        // Replacing the break joins "bc" to "a", so the waiting "1,2" now needs a break of its own
        // in front. That depends on the text at the flush, not at the Append.
        QTest::newRow("last line break replaced") << "a\n" << 1 << 1 << "bc" << "abc\n1,2";
        QTest::newRow("typed at the end of the last line") << "a" << 1 << 0 << "bc" << "abc\n1,2";
        QTest::newRow("line break typed at the end") << "a" << 1 << 0 << "\n" << "a\n1,2";
    }
    void appendedLinesArriveAsLinesOfTheirOwn() {
        QFETCH(QString, start);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        TMemo edit(start);
        TMemoPositionList list(&edit);
        list.Append("1,2");
        edit.Lines().Replace(At(edit.Lines(), at), At(edit.Lines(), at + removed), typed);
        list.Flush();
        QCOMPARE(edit.toPlainText(), after);
        const int lines = static_cast<int>(after.count('\n')) + 1;
        QCOMPARE(list.Count(), lines);
        QCOMPARE(list.IndexOf("1,2"), lines - 1);
    }

    void flushesByItselfOnceTheEventLoopRuns() {
        TMemo edit("find position");
        TMemoPositionList list(&edit);
        list.Append("5,6");
        QTRY_COMPARE_WITH_TIMEOUT(edit.toPlainText(), QString("find position\n5,6"), kShowsWithinMs);
    }

    // Random typing, deleting, line breaks, pastes, undo and redo anywhere
    // in the text, with appends in between (some still waiting to be shown
    // when the next edit comes): every lookup must agree with the text shown.
    void followsEveryEdit() {
        TMemo edit("find position\n100,100\n200,200");
        TMemoPositionList list(&edit);
        TTextLines& text = edit.Lines();
        QRandomGenerator rnd(301);
        const QStringList pieces = {"1", "0", ",", "\n", "100,100\n", "A", "a", "\n\n", "200,2"};
        for (int step = 0; step < 1500; ++step) {
            const int length = static_cast<int>(text.PlainText().size());
            // The bound is exclusive, so length + 1 lets an edit fall at the very end of the text.
            const int at = static_cast<int>(rnd.bounded(length + 1));
            switch (rnd.bounded(5)) {
            case 0:
                text.Replace(At(text, at), At(text, at), pieces[rnd.bounded(pieces.size())],
                             rnd.bounded(2) ? TTextLines::TEdit::kTyping : TTextLines::TEdit::kOther);
                break;
            case 1:
                // Removes 1 to 12 characters, cut off at the end of the text because At does not
                // clamp; at the very end it removes nothing.
                text.Replace(At(text, at), At(text, std::min(length, at + 1 + static_cast<int>(rnd.bounded(12)))), QString());
                break;
            case 2:
                edit.undo();
                break;
            case 3:
                edit.redo();
                break;
            default:  // appended lines may still be waiting when the next edit comes
                // Three values per coordinate give just nine positions, so duplicates are frequent
                // and the probes below often hit.
                list.Append(QString("%1,%2").arg(rnd.bounded(3) * 100).arg(rnd.bounded(3) * 100).toStdString());
                break;
            }
            // Skipping about half the steps leaves appended lines waiting while further edits,
            // undos and redos arrive.
            if (rnd.bounded(2)) continue;
            list.Flush(rnd.bounded(2));
            const QStringList lines = ShownLines(edit);
            QCOMPARE(list.Count(), static_cast<int>(lines.size()));
            for (const QString probe : {"100,100", "200,200", "a", "", "0", "1", "find position", "100,0"})
                QCOMPARE(list.IndexOf(probe.toStdString()), NaiveIndexOf(lines, probe));
        }
    }

    void linesAreWhatTheUserSees() {
        TMemo edit("find position\n100,100\n");
        TMemoPositionList list(&edit);
        edit.show();
        edit.selectAll();
        for (const char* typed : {"first", "\n", "SECOND", "\n", "\n", "third"}) {
            if (typed[0] == '\n')
                QTest::keyClick(&edit, Qt::Key_Return);
            else
                QTest::keyClicks(&edit, typed);
        }
        // The first key replaces the selected text, leaving "first", "SECOND", an empty line and
        // "third". An empty line in the middle counts, unlike one at the end.
        QCOMPARE(list.Count(), 4);
        QCOMPARE(QString::fromStdString(list.Line(1)), QString("SECOND"));
        QCOMPARE(QString::fromStdString(list.Line(2)), QString());
        QCOMPARE(list.IndexOf("second"), 1);
        QCOMPARE(list.IndexOf("100,100"), -1);
    }
};

QTEST_MAIN(MemoPositionListTest)
#include "memo_position_list_test.moc"
