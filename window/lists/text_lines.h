#pragma once

#include <QObject>
#include <QString>
#include <algorithm>
#include <compare>
#include <optional>
#include <vector>

// A place in the text: a line, and a column in it (in UTF-16 units, as
// QString counts). Column 0 is before the line's first character.
struct TTextPos {
    int line = 0;
    int column = 0;
    auto operator<=>(const TTextPos&) const = default;
};

// The text of a text box as a sequence of lines, with the box's undo and
// redo. A text box's document (QTextDocument) takes seconds for a million
// lines; this holds each line as one string in one array, so appending,
// replacing and undoing many lines cost about what moving their strings does.
//
// There is always at least one line; a text that ends with a line break has
// an empty last line. Every change goes through here and is announced by
// changed(), so that whatever follows the lines (the list's index, the view)
// sees the user's edits and the program's alike.
//
// Undo keeps each change's replaced text; consecutive typing (or erasing)
// at one place undoes as one step, and a batch of appended lines that comes
// in slices undoes as one step too.
//
// Not copyable (a QObject).
class TTextLines final : public QObject {
    Q_OBJECT

public:
    // What made a change; typing merges with typing that it continues, and
    // erasing (Backspace, Delete) with erasing beside what it erased.
    enum class TEdit { kTyping, kErasing, kOther };

    explicit TTextLines(const QString& text, QObject* parent = nullptr);

    int Count() const { return static_cast<int>(lines_.size()); }
    // REQUIRES: 0 <= line < Count().
    const QString& Line(int line) const { return lines_[static_cast<std::size_t>(line)]; }
    TTextPos End() const { return {Count() - 1, static_cast<int>(lines_.back().size())}; }
    // The nearest place in the text.
    TTextPos Clamp(TTextPos at) const;
    // The text from from to to, lines joined by line breaks.
    // REQUIRES: from <= to, both in the text.
    QString Text(TTextPos from, TTextPos to) const;
    QString PlainText() const { return Text({0, 0}, End()); }

    // Replaces the text from from to to by text (line breaks start new
    // lines), as one undo step or, for typing or erasing that continues the
    // last step's, as part of it. Returns where the new text ends.
    // REQUIRES: from <= to, both in the text.
    TTextPos Replace(TTextPos from, TTextPos to, const QString& text, TEdit edit = TEdit::kOther);
    // Adds lines after the last line, each a line of its own (an empty last
    // line takes the first of them). joinPrevious: as part of the last undo
    // step, when that step was an append that nothing has followed.
    // REQUIRES: no line holds a line break.
    void AppendLines(std::vector<QString> lines, bool joinPrevious);
    // Makes room for this many lines in all, so that a batch known to come
    // in slices grows the array once.
    void Reserve(int lines) { lines_.reserve(static_cast<std::size_t>(std::max(lines, 0))); }
    // Replaces the whole text, emptying the undo and redo.
    void SetText(const QString& text);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Undoes the last step; where the text it brought back ends (the place
    // for the cursor), or nothing if there was no step.
    std::optional<TTextPos> Undo();
    std::optional<TTextPos> Redo();
    // Undoes the last step and forgets it: a change taken back by the
    // program, not the user, is not for Redo.
    void TakeBackLastStep();
    // The next typing or erasing starts an undo step of its own (the cursor moved).
    void CloseTyping() { open_ = TEdit::kOther; }

signals:
    // The lines from first on, removed of them, were replaced by added lines.
    void changed(int first, int removed, int added);

private:
    // A change, ready to be undone or redone: the text from `from` to `end`
    // is in the text now; `other` (as lines) stood there before.
    struct TStep {
        TTextPos from;
        TTextPos end;
        std::vector<QString> other;
        bool append = false;
    };

    // Replaces the text from from to to by pieces (a text split at its line
    // breaks: at least one). Returns the text replaced, split alike; *end is
    // where the new text ends.
    std::vector<QString> Splice(TTextPos from, TTextPos to, std::vector<QString> pieces, TTextPos* end);
    // Undoes or redoes the last step of from, which then goes on to.
    std::optional<TTextPos> MoveStep(std::vector<TStep>& from, std::vector<TStep>& to);
    // Swaps a step's text with the text it stands for.
    void Swap(TStep& step);

    std::vector<QString> lines_;
    std::vector<TStep> undo_, redo_;
    // The last undo step is typing or erasing that may go on (kOther: neither).
    TEdit open_ = TEdit::kOther;
};
