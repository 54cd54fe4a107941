/*
 * Pins down how a position list finds lines and how positions turn into text and back. Lookups
 * compare whole lines, fold ASCII letters only and give the index of the first match, or -1. Lists
 * are filled both at construction and by later appends, with formatted positions as the appended
 * text. Tables of cases then fix the exact text written for a pair and the strings that parsing
 * accepts or rejects.
 */
#include "core/lists/position_list.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(PositionList, LooksUpWholeLinesIgnoringAsciiCase) {
    // The last two lines are traps: '`' and '{' differ from '@' and '[' only in the bit 0x20 that
    // separates upper from lower case. Folding by setting that bit in every byte would find them
    // at 5 and 6 instead of giving -1.
    const TStringPositionList list({"find position", "100,100", "Abc", "abc", "az", "`", "{"});
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"find position", 0}, {"FIND POSITION", 0}, {"Find Position", 0}, {"find position ", -1},
        {"find", -1},         {"100,100", 1},       {"ABC", 2},           {"100, 100", -1},
        {"", -1},             {"100,1000", -1},
        // The ends of the alphabet fold; the characters just beside them do not.
        {"AZ", 4},            {"@", -1},            {"[", -1},
    };
    for (auto [text, index] : cases) EXPECT_EQ(list.IndexOf(text), index) << '"' << text << '"';
}

TEST(PositionList, OtherBytesMustMatchExactly) {
    const TStringPositionList list({"\xC3\xA4"});  // "ä" in UTF-8
    EXPECT_EQ(list.IndexOf("\xC3\xA4"), 0);
    // The second bytes, 0x84 and 0xA4, also differ only by 0x20, so a fold applied to bytes above
    // ASCII would match here.
    EXPECT_EQ(list.IndexOf("\xC3\x84"), -1);  // "Ä": not an ASCII letter
}

TEST(PositionList, KeepsDuplicatesAndFindsTheFirst) {
    TStringPositionList list({"create position"});
    list.Append(FormatPosition(100, 100));
    list.Append(FormatPosition(100, 100));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Line(1), "100,100");
    EXPECT_EQ(list.Line(2), "100,100");
    EXPECT_EQ(list.IndexOf("100,100"), 1);
}

TEST(PositionList, FindsLinesAppendedAfterTheStart) {
    TStringPositionList list({"find position"});
    // Searching before the append matters: an answer remembered from this miss must not hide the
    // line added next.
    EXPECT_EQ(list.IndexOf(FormatPosition(100, 100)), -1);
    list.Append("100,100");  // as a user would type it
    EXPECT_EQ(list.IndexOf(FormatPosition(100, 100)), 1);
    // The loop adds "100,100" again at index 102, yet the first stays at 1. Value i lands at i +
    // 2, so 99999 is at 100001.
    for (int i = 0; i < 100'000; ++i) list.Append(FormatPosition(i, i));
    EXPECT_EQ(list.IndexOf("100,100"), 1);
    EXPECT_EQ(list.IndexOf("99999,99999"), 100'001);
    EXPECT_EQ(list.IndexOf("99999,99998"), -1);
}

TEST(FormatPosition, WritesDecimalPairsWithoutSpaces) {
    const struct {
        int x, y;
        const char* text;
    } cases[] = {{990, 559, "990,559"}, {50, 50, "50,50"}, {123, 45, "123,45"}, {0, 7, "0,7"}, {-2, -10, "-2,-10"}};
    for (auto [x, y, text] : cases) EXPECT_EQ(FormatPosition(x, y), text);
}

TEST(ParsePosition, ReadsWhatFormatPositionWrites) {
    const struct {
        const char* text;
        // An empty optional means the text is rejected. 2147483647 is the largest 32-bit int, and
        // one more must fail rather than wrap. Signs are refused, so negative pairs that
        // FormatPosition writes do not read back.
        std::optional<TCorner> position;
    } cases[] = {
        {"100,100", TCorner{100, 100}}, {"0,7", TCorner{0, 7}},  {"990,559", TCorner{990, 559}},
        {"007,08", TCorner{7, 8}},      {"2147483647,0", TCorner{2147483647, 0}},
        {"find position", {}},          {"", {}},           {",", {}},           {"100,", {}},
        {",100", {}},                   {"100,100,", {}},   {"100,100,1", {}},   {" 100,100", {}},
        {"100, 100", {}},               {"100,100 ", {}},   {"-2,5", {}},        {"+2,5", {}},
        {"2147483648,0", {}},           {"1e3,5", {}},      {"100;100", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePosition(c.text), c.position) << '"' << c.text << '"';
}

}  // namespace
