#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "core/lists/line_index.h"
#include "core/picture/corner.h"

// An ordered list of text lines, indexed from 0, where the operations log
// picture positions. Lines may repeat; lookups ignore letter case.
class TPositionList {
public:
    virtual ~TPositionList() = default;

    virtual int Count() const = 0;
    // REQUIRES: 0 <= index < Count().
    virtual std::string Line(int index) const = 0;
    // Adds text as the new last line.
    virtual void Append(const std::string& text) = 0;
    // The index of the first line equal to text as a whole, ignoring letter
    // case, or -1. O(1) on average, however long the list.
    virtual int IndexOf(const std::string& text) const = 0;
};

// A list held in memory. Letter case is ignored for the ASCII letters; other
// bytes (UTF-8 sequences included) must match exactly.
//
// Copyable.
class TStringPositionList final : public TPositionList {
public:
    explicit TStringPositionList(std::vector<std::string> lines = {});

    int Count() const override { return index_.Count(); }
    std::string Line(int index) const override;
    void Append(const std::string& text) override;
    int IndexOf(const std::string& text) const override;

    std::vector<std::string> Lines() const;

private:
    // The lines folded to lower case; a line that folding changes keeps its
    // own text beside it. Position texts have no letters, so a long list of
    // them is stored once.
    TLineIndex index_;
    boost::unordered_flat_map<int, std::string> unfolded_;
};

// "x,y" in decimal: no spaces, no leading zeros, no plus sign.
std::string FormatPosition(int x, int y);

// The position that text holds, when it reads as one: decimal digits, a
// comma, decimal digits, nothing else, each number within int.
std::optional<TCorner> ParsePosition(std::string_view text);
