#include <QAccessible>
#include <QTest>

#include "window/lists/memo.h"
#include "window/lists/memo_accessible.h"

// A screen reader reads a list's text box as it reads any plain text edit:
// its text, its cursor and its selection, by character offsets through the
// whole text.
class MemoAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheTextCursorAndSelection() {
        TMemo memo("find position\n100,100\n\n200,300");
        InstallMemoAccessibility(&memo);
        memo.resize(213, 123);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&memo);
        QVERIFY(box != nullptr);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QVERIFY(box->state().multiLine);
        QAccessibleTextInterface* text = box->textInterface();
        QVERIFY(text != nullptr);

        QCOMPARE(text->characterCount(), 30);
        QCOMPARE(text->text(0, 30), memo.toPlainText());
        QCOMPARE(text->text(14, 21), QString("100,100"));
        QCOMPARE(box->text(QAccessible::Value), memo.toPlainText());

        // Offsets on the line breaks, in the empty line and at the very end.
        const struct {
            int offset;
            TTextPos at;
        } places[] = {{0, {0, 0}}, {13, {0, 13}}, {14, {1, 0}}, {22, {2, 0}}, {23, {3, 0}}, {30, {3, 7}}, {99, {3, 7}}};
        for (const auto& place : places) {
            text->setCursorPosition(place.offset);
            QCOMPARE(memo.Position(), place.at);
            QCOMPARE(text->cursorPosition(), std::min(place.offset, 30));
        }

        // A character's rectangle on screen leads back to its offset.
        for (const int offset : {0, 3, 14, 20, 24}) {
            const QRect character = text->characterRect(offset);
            QVERIFY2(!character.isEmpty(), qPrintable(QString::number(offset)));
            QCOMPARE(text->offsetAtPoint(character.center()), offset);
        }
        QCOMPARE(text->offsetAtPoint(memo.mapToGlobal(QPoint(-5, -5))), -1);

        text->setSelection(0, 14, 22);
        QCOMPARE(memo.SelectedText(), QString("100,100\n"));
        QCOMPARE(text->selectionCount(), 1);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 14);
        QCOMPARE(end, 22);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);

        memo.setReadOnly(true);
        QVERIFY(box->state().readOnly);
        QVERIFY(!box->state().editable);
    }
};

QTEST_MAIN(MemoAccessibleTest)
#include "memo_accessible_test.moc"
