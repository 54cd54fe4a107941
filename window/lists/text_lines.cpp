/*
 * Edits an array of lines and records how to reverse each edit. Replace and AppendLines both go
 * through Splice, which swaps a range for new pieces and hands back the old ones; these become the
 * step on the undo stack. Undo and Redo run the same splice with the step's stored text and move
 * the step to the other stack. SetText alone bypasses this and drops both stacks. The kind of the
 * last edit, kept in open_, decides whether the next one may extend its step.
 */
#include "window/lists/text_lines.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Gives one piece more than there are line breaks, so never none: "" gives one empty piece, "a\n"
// gives "a" and "". Splice relies on this when it takes front() and back().
std::vector<QString> SplitLines(const QString& text) {
    std::vector<QString> pieces;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(QChar('\n')); at >= 0; at = text.indexOf(QChar('\n'), start)) {
        pieces.push_back(text.mid(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.mid(start));
    return pieces;
}

// Appends a text split at its line breaks to another: the line that one
// ends in goes on with the first of the other.
void JoinPieces(std::vector<QString>& pieces, std::vector<QString> more) {
    // {"a", "b"} joined with {"c", "d"} gives {"a", "bc", "d"}.
    pieces.back() += more.front();
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin() + 1), std::make_move_iterator(more.end()));
}

}  // namespace

TTextLines::TTextLines(const QString& text, QObject* parent) : QObject(parent), lines_(SplitLines(text)) {}

TTextPos TTextLines::Clamp(TTextPos at) const {
    const int line = std::clamp(at.line, 0, Count() - 1);
    // The column is held to the length of the line already clamped: {9, 5} in two lines ending
    // with "abc" becomes {1, 3}.
    return {line, std::clamp(at.column, 0, static_cast<int>(Line(line).size()))};
}

QString TTextLines::Text(TTextPos from, TTextPos to) const {
    if (from.line == to.line) return Line(from.line).mid(from.column, to.column - from.column);
    qsizetype size = Line(from.line).size() - from.column + to.column;
    for (int line = from.line + 1; line < to.line; ++line) size += Line(line).size();
    QString text;
    text.reserve(size + (to.line - from.line));
    text += QStringView(Line(from.line)).mid(from.column);
    for (int line = from.line + 1; line < to.line; ++line) {
        text += QChar('\n');
        text += Line(line);
    }
    text += QChar('\n');
    text += QStringView(Line(to.line)).left(to.column);
    return text;
}

// With lines "abcd" and "ef", replacing {0, 2} to {1, 1} by {"X", "Y"} leaves "abX" and "Yf",
// returns {"cd", "e"} and sets *end to {1, 1}.
std::vector<QString> TTextLines::Splice(TTextPos from, TTextPos to, std::vector<QString> pieces, TTextPos* end) {
    const auto first = static_cast<std::size_t>(from.line), last = static_cast<std::size_t>(to.line);
    std::vector<QString> removed;
    if (first == last) {
        removed.push_back(lines_[first].mid(from.column, to.column - from.column));
    } else {
        removed.reserve(last - first + 1);
        removed.push_back(lines_[first].mid(from.column));
        // Only the lines strictly between may be moved out; the first and last are still needed
        // below for the text kept around the range.
        for (std::size_t line = first + 1; line < last; ++line) removed.push_back(std::move(lines_[line]));
        removed.push_back(lines_[last].left(to.column));
    }

    // *end is worked out before the kept text is joined on, which would lengthen the last piece. A
    // single piece starts at from.column, later ones at column 0.
    const std::size_t added = pieces.size();
    *end = {from.line + static_cast<int>(added) - 1,
            (added == 1 ? from.column : 0) + static_cast<int>(pieces.back().size())};
    const QString tail = lines_[last].mid(to.column);
    pieces.front().prepend(QStringView(lines_[first]).left(from.column));
    pieces.back().append(tail);

    // Lines first … last become the pieces.
    const std::size_t replaced = last - first + 1, kept = std::min(replaced, added);
    const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(first);
    // Overwrites as many lines as both sides have, then inserts or erases the difference, so the
    // lines below shift at most once. Three lines replaced by one: one overwritten, two erased.
    std::move(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(kept), at);
    if (added > replaced)
        lines_.insert(at + static_cast<std::ptrdiff_t>(kept), std::make_move_iterator(pieces.begin() + static_cast<std::ptrdiff_t>(kept)),
                      std::make_move_iterator(pieces.end()));
    else if (added < replaced)
        lines_.erase(at + static_cast<std::ptrdiff_t>(kept), at + static_cast<std::ptrdiff_t>(replaced));
    // Listeners already see the new lines here, but Replace and AppendLines record their undo step
    // only after this returns.
    emit changed(from.line, static_cast<int>(replaced), static_cast<int>(added));
    return removed;
}

// Its own inverse, which is why undo and redo share it. step.from stays, since both texts start
// there; only the end and the stored text change.
void TTextLines::Swap(TStep& step) {
    TTextPos end;
    step.other = Splice(step.from, step.end, std::move(step.other), &end);
    step.end = end;
}

TTextPos TTextLines::Replace(TTextPos from, TTextPos to, const QString& text, TEdit edit) {
    if (from == to && text.isEmpty()) return from;
    const bool oneLine = !text.contains(QChar('\n'));
    // The check for an empty undo_ also guards each undo_.back() below, as all three merge tests
    // begin with open.
    const bool open = edit == open_ && edit != TEdit::kOther && !undo_.empty();
    // Typing "a" at {0, 0} ends at {0, 1}; "b" typed there only moves the step's end to {0, 2}.
    const bool typed = open && edit == TEdit::kTyping && undo_.back().end == from && from == to && oneLine;
    // Erased back to the step's start (Backspace) or on from it (Delete); a
    // line break erased is a step of its own, as a line break typed is.
    const bool erasing = edit == TEdit::kErasing && text.isEmpty() && from.line == to.line;
    const bool erasedBack = open && erasing && to == undo_.back().from;
    const bool erasedOn = open && erasing && from == undo_.back().from;
    TTextPos end;
    std::vector<QString> removed = Splice(from, to, SplitLines(text), &end);
    if (typed) {
        undo_.back().end = end;
    } else if (erasedBack) {
        // Backspace removes text in front of what the step holds: "c", then "b", from "abc" must
        // be stored as "bc", with the start moved back to {0, 1}.
        JoinPieces(removed, std::move(undo_.back().other));
        undo_.back() = {from, end, std::move(removed)};
    } else if (erasedOn) {
        // Delete removes text that followed what the step holds, so it joins at the back and the
        // step's places stay.
        JoinPieces(undo_.back().other, std::move(removed));
    } else {
        undo_.push_back({from, end, std::move(removed)});
    }
    // Redo steps hold places in the text as it was before this edit, so they no longer apply.
    redo_.clear();
    open_ = erasing ? TEdit::kErasing : edit == TEdit::kTyping && oneLine ? TEdit::kTyping : TEdit::kOther;
    return end;
}

void TTextLines::AppendLines(std::vector<QString> lines, bool joinPrevious) {
    if (lines.empty()) return;
    const TTextPos from = End();
    // A last line that holds text stays a line of its own: the first piece
    // (empty) is appended to it.
    if (!lines_.back().isEmpty()) lines.insert(lines.begin(), QString());
    const bool continues = joinPrevious && !undo_.empty() && undo_.back().append && undo_.back().end == from && redo_.empty();
    TTextPos end;
    // Nothing is replaced at the end of the text, so removed is one empty piece and a continued
    // step can drop it.
    std::vector<QString> removed = Splice(from, from, std::move(lines), &end);
    if (continues)
        undo_.back().end = end;
    else
        undo_.push_back({from, end, std::move(removed), true});
    redo_.clear();
    open_ = TEdit::kOther;
}

void TTextLines::SetText(const QString& text) {
    const int before = Count();
    lines_ = SplitLines(text);
    undo_.clear();
    redo_.clear();
    open_ = TEdit::kOther;
    // Sent after both stacks are emptied, as one replacement of all the old lines.
    emit changed(0, before, Count());
}

std::optional<TTextPos> TTextLines::Undo() { return MoveStep(undo_, redo_); }

std::optional<TTextPos> TTextLines::Redo() { return MoveStep(redo_, undo_); }

std::optional<TTextPos> TTextLines::MoveStep(std::vector<TStep>& from, std::vector<TStep>& to) {
    if (from.empty()) return std::nullopt;
    TStep step = std::move(from.back());
    from.pop_back();
    Swap(step);
    open_ = TEdit::kOther;
    // Swap has already set this to the end of the text brought back.
    const TTextPos end = step.end;
    to.push_back(std::move(step));
    return end;
}

// Leaves redo_ as it is; with no step to take back, nothing changes or is announced.
void TTextLines::TakeBackLastStep() {
    if (undo_.empty()) return;
    Swap(undo_.back());
    undo_.pop_back();
    open_ = TEdit::kOther;
}
