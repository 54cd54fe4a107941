#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>

#include "window/lists/memo_position_list.h"
#include "tests/window/work_waits.h"

namespace {

// The lines as the user sees them: paragraphs, less an empty last one.
QStringList ShownLines(const QPlainTextEdit& edit) {
    QStringList lines = edit.toPlainText().split(QChar('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

int NaiveIndexOf(const QStringList& lines, const QString& text) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].toCaseFolded() == text.toCaseFolded()) return i;
    return -1;
}

}  // namespace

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
        QPlainTextEdit edit(QString::fromUtf8("find position\näpfel\nété\naz\n`\n{"));
        const TMemoPositionList list(&edit);
        QCOMPARE(list.IndexOf(text.toStdString()), index);
    }

    void appendsInOneBatchAfterTheLastLine_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("after");
        QTest::newRow("header only") << "find position" << "find position\n1,2\n3,4";
        QTest::newRow("ends with a line break") << "find position\n" << "find position\n1,2\n3,4";
        QTest::newRow("empty") << "" << "1,2\n3,4";
    }
    void appendsInOneBatchAfterTheLastLine() {
        QFETCH(QString, start);
        QFETCH(QString, after);
        QPlainTextEdit edit(start);
        TMemoPositionList list(&edit);
        list.Append("1,2");
        list.Append("3,4");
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
        QPlainTextEdit edit(start);
        TMemoPositionList list(&edit);
        list.Append("1,2");
        QTextCursor cursor(edit.document());
        cursor.setPosition(at);
        cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
        cursor.insertText(typed);
        list.Flush();
        QCOMPARE(edit.toPlainText(), after);
        const int lines = static_cast<int>(after.count('\n')) + 1;
        QCOMPARE(list.Count(), lines);
        QCOMPARE(list.IndexOf("1,2"), lines - 1);
    }

    void flushesByItselfOnceTheEventLoopRuns() {
        QPlainTextEdit edit("find position");
        TMemoPositionList list(&edit);
        list.Append("5,6");
        QTRY_COMPARE_WITH_TIMEOUT(edit.toPlainText(), QString("find position\n5,6"), kShowsWithinMs);
    }

    // Random typing, deleting, line breaks and pastes anywhere in the text,
    // with appends in between (some still waiting to be shown when the next
    // edit comes): every lookup must agree with the text shown.
    void followsEveryEdit() {
        QPlainTextEdit edit("find position\n100,100\n200,200");
        TMemoPositionList list(&edit);
        QRandomGenerator rnd(301);
        const QStringList pieces = {"1", "0", ",", "\n", "100,100\n", "A", "a", "\n\n", "200,2"};
        for (int step = 0; step < 1500; ++step) {
            QTextCursor cursor(edit.document());
            const int length = edit.document()->characterCount() - 1;
            cursor.setPosition(rnd.bounded(length + 1));
            switch (rnd.bounded(3)) {
            case 0:
                cursor.insertText(pieces[rnd.bounded(pieces.size())]);
                break;
            case 1:
                cursor.setPosition(std::min(length, cursor.position() + 1 + rnd.bounded(12)), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                break;
            default:  // appended lines may still be waiting when the next edit comes
                list.Append(QString("%1,%2").arg(rnd.bounded(3) * 100).arg(rnd.bounded(3) * 100).toStdString());
                break;
            }
            if (rnd.bounded(2)) continue;
            list.Flush();
            const QStringList lines = ShownLines(edit);
            QCOMPARE(list.Count(), static_cast<int>(lines.size()));
            for (const QString probe : {"100,100", "200,200", "a", "", "0", "1", "find position", "100,0"})
                QCOMPARE(list.IndexOf(probe.toStdString()), NaiveIndexOf(lines, probe));
        }
    }

    void linesAreWhatTheUserSees() {
        QPlainTextEdit edit("find position\n100,100\n");
        TMemoPositionList list(&edit);
        edit.selectAll();
        for (const char* typed : {"first", "\n", "SECOND", "\n", "\n", "third"}) {
            if (typed[0] == '\n')
                QTest::keyClick(&edit, Qt::Key_Return);
            else
                QTest::keyClicks(&edit, typed);
        }
        QCOMPARE(list.Count(), 4);
        QCOMPARE(QString::fromStdString(list.Line(1)), QString("SECOND"));
        QCOMPARE(QString::fromStdString(list.Line(2)), QString());
        QCOMPARE(list.IndexOf("second"), 1);
        QCOMPARE(list.IndexOf("100,100"), -1);
    }
};

QTEST_MAIN(MemoPositionListTest)
#include "memo_position_list_test.moc"
