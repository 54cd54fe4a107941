/*
 * Keeps lines as given beside an index of their lower-case forms, so that lookups ignore ASCII
 * case while the original spelling survives.
 */
#include "core/position_list.h"

#include <utility>

namespace {

std::string FoldAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

TStringPositionList::TStringPositionList(std::vector<std::string> lines) : lines_(std::move(lines)) {
    for (const std::string& line : lines_) index_.Append(FoldAscii(line));
}

void TStringPositionList::Append(const std::string& text) {
    lines_.push_back(text);
    // Each line goes into both containers in the same order, which keeps their positions matching.
    index_.Append(FoldAscii(text));
}

int TStringPositionList::IndexOf(const std::string& text) const { return index_.First(FoldAscii(text)); }

std::string FormatPosition(int x, int y) { return std::to_string(x) + ',' + std::to_string(y); }
