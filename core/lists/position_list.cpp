/*
 * Stores lines by their lower-case form in an index, and converts positions to and from text.
 * Append and IndexOf fold in the same way, which is what makes lookups ignore case. Line looks for
 * a kept original first and otherwise takes the key itself. The line numbers used in unfolded_
 * stay right because lines are only added at the end.
 */
#include "core/lists/position_list.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

bool IsUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

std::string FoldAscii(std::string text) {
    for (char& c : text)
        if (IsUpperAscii(c)) c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Most texts (every position text) have no capital letter: they are their
// own key, and need no folded copy.
bool IsFolded(std::string_view text) { return std::none_of(text.begin(), text.end(), IsUpperAscii); }

}  // namespace

TStringPositionList::TStringPositionList(std::vector<std::string> lines) {
    for (const std::string& line : lines) Append(line);
}

std::string TStringPositionList::Line(int index) const {
    const auto unfolded = unfolded_.find(index);
    return unfolded == unfolded_.end() ? std::string(index_.Key(index)) : unfolded->second;
}

std::vector<std::string> TStringPositionList::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    for (int line = 0; line < Count(); ++line) lines.push_back(Line(line));
    return lines;
}

void TStringPositionList::Append(const std::string& text) {
    if (IsFolded(text)) return index_.Append(text);
    unfolded_.emplace(Count(), text);
    index_.Append(FoldAscii(text));
}

int TStringPositionList::IndexOf(const std::string& text) const {
    return IsFolded(text) ? index_.First(text) : index_.First(FoldAscii(text));
}

std::string FormatPosition(int x, int y) {
    // Two numbers of at most 11 characters and a comma fit in the 23 bytes, so to_chars cannot run
    // out of room and its error is not checked.
    constexpr int kIntChars = 11;  // "-2147483648"
    char text[2 * kIntChars + 1];
    char* const comma = std::to_chars(text, text + kIntChars, x).ptr;
    *comma = ',';
    char* const end = std::to_chars(comma + 1, comma + 1 + kIntChars, y).ptr;
    return std::string(text, end);
}

std::optional<TCorner> ParsePosition(std::string_view text) {
    auto number = [](std::string_view digits) -> std::optional<int> {
        int value = 0;
        // from_chars would take a minus sign, so the first character is checked here: "-3,4" gives
        // no position.
        if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;  // no sign, no space
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole part must be used up: "12a" stops early, and "1,2,3" fails because its second
        // part is "2,3". 2147483648 is out of range for a 32-bit int.
        if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    };
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = number(text.substr(0, comma)), y = number(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return TCorner{*x, *y};
}
