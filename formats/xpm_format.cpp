// XPM pictures, decoded by Qt's reader once every colour in the table reads
// as a colour and every pixel names one: that reader paints a colour it
// cannot parse black, and a pixel missing from the table white.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

// The colour names Qt's XPM reader knows (X11's, in lower case without
// spaces), each checked against the reader to give its X11 colour.
constexpr std::string_view kColourNames[] = {
    "aliceblue", "antiquewhite", "antiquewhite1", "antiquewhite2", "antiquewhite3", "antiquewhite4", "aquamarine",
    "aquamarine1", "aquamarine2", "aquamarine3", "aquamarine4", "azure", "azure1", "azure2", "azure3", "azure4",
    "beige", "bisque", "bisque1", "bisque2", "bisque3", "bisque4", "black", "blanchedalmond", "blue", "blue1",
    "blue2", "blue3", "blue4", "blueviolet", "brown", "brown1", "brown2", "brown3", "brown4", "burlywood",
    "burlywood1", "burlywood2", "burlywood3", "burlywood4", "cadetblue", "cadetblue1", "cadetblue2", "cadetblue3",
    "cadetblue4", "chartreuse", "chartreuse1", "chartreuse2", "chartreuse3", "chartreuse4", "chocolate", "chocolate1",
    "chocolate2", "chocolate3", "chocolate4", "coral", "coral1", "coral2", "coral3", "coral4", "cornflowerblue",
    "cornsilk", "cornsilk1", "cornsilk2", "cornsilk3", "cornsilk4", "cyan", "cyan1", "cyan2", "cyan3", "cyan4",
    "darkblue", "darkcyan", "darkgoldenrod", "darkgoldenrod1", "darkgoldenrod2", "darkgoldenrod3", "darkgoldenrod4",
    "darkgray", "darkgreen", "darkgrey", "darkkhaki", "darkmagenta", "darkolivegreen", "darkolivegreen1",
    "darkolivegreen2", "darkolivegreen3", "darkolivegreen4", "darkorange", "darkorange1", "darkorange2",
    "darkorange3", "darkorange4", "darkorchid", "darkorchid1", "darkorchid2", "darkorchid3", "darkorchid4", "darkred",
    "darksalmon", "darkseagreen", "darkseagreen1", "darkseagreen2", "darkseagreen3", "darkseagreen4", "darkslateblue",
    "darkslategray", "darkslategray1", "darkslategray2", "darkslategray3", "darkslategray4", "darkslategrey",
    "darkturquoise", "darkviolet", "deeppink", "deeppink1", "deeppink2", "deeppink3", "deeppink4", "deepskyblue",
    "deepskyblue1", "deepskyblue2", "deepskyblue3", "deepskyblue4", "dimgray", "dimgrey", "dodgerblue", "dodgerblue1",
    "dodgerblue2", "dodgerblue3", "dodgerblue4", "firebrick", "firebrick1", "firebrick2", "firebrick3", "firebrick4",
    "floralwhite", "forestgreen", "gainsboro", "ghostwhite", "gold", "gold1", "gold2", "gold3", "gold4", "goldenrod",
    "goldenrod1", "goldenrod2", "goldenrod3", "goldenrod4", "gray", "gray0", "gray1", "gray10", "gray100", "gray11",
    "gray12", "gray13", "gray14", "gray15", "gray16", "gray17", "gray18", "gray19", "gray2", "gray20", "gray21",
    "gray22", "gray23", "gray24", "gray25", "gray26", "gray27", "gray28", "gray29", "gray3", "gray30", "gray31",
    "gray32", "gray33", "gray34", "gray35", "gray36", "gray37", "gray38", "gray39", "gray4", "gray40", "gray41",
    "gray42", "gray43", "gray44", "gray45", "gray46", "gray47", "gray48", "gray49", "gray5", "gray50", "gray51",
    "gray52", "gray53", "gray54", "gray55", "gray56", "gray57", "gray58", "gray59", "gray6", "gray60", "gray61",
    "gray62", "gray63", "gray64", "gray65", "gray66", "gray67", "gray68", "gray69", "gray7", "gray70", "gray71",
    "gray72", "gray73", "gray74", "gray75", "gray76", "gray77", "gray78", "gray79", "gray8", "gray80", "gray81",
    "gray82", "gray83", "gray84", "gray85", "gray86", "gray87", "gray88", "gray89", "gray9", "gray90", "gray91",
    "gray92", "gray93", "gray94", "gray95", "gray96", "gray97", "gray98", "gray99", "green", "green1", "green2",
    "green3", "green4", "greenyellow", "grey", "grey0", "grey1", "grey10", "grey100", "grey11", "grey12", "grey13",
    "grey14", "grey15", "grey16", "grey17", "grey18", "grey19", "grey2", "grey20", "grey21", "grey22", "grey23",
    "grey24", "grey25", "grey26", "grey27", "grey28", "grey29", "grey3", "grey30", "grey31", "grey32", "grey33",
    "grey34", "grey35", "grey36", "grey37", "grey38", "grey39", "grey4", "grey40", "grey41", "grey42", "grey43",
    "grey44", "grey45", "grey46", "grey47", "grey48", "grey49", "grey5", "grey50", "grey51", "grey52", "grey53",
    "grey54", "grey55", "grey56", "grey57", "grey58", "grey59", "grey6", "grey60", "grey61", "grey62", "grey63",
    "grey64", "grey65", "grey66", "grey67", "grey68", "grey69", "grey7", "grey70", "grey71", "grey72", "grey73",
    "grey74", "grey75", "grey76", "grey77", "grey78", "grey79", "grey8", "grey80", "grey81", "grey82", "grey83",
    "grey84", "grey85", "grey86", "grey87", "grey88", "grey89", "grey9", "grey90", "grey91", "grey92", "grey93",
    "grey94", "grey95", "grey96", "grey97", "grey98", "grey99", "honeydew", "honeydew1", "honeydew2", "honeydew3",
    "honeydew4", "hotpink", "hotpink1", "hotpink2", "hotpink3", "hotpink4", "indianred", "indianred1", "indianred2",
    "indianred3", "indianred4", "ivory", "ivory1", "ivory2", "ivory3", "ivory4", "khaki", "khaki1", "khaki2",
    "khaki3", "khaki4", "lavender", "lavenderblush", "lavenderblush1", "lavenderblush2", "lavenderblush3",
    "lavenderblush4", "lawngreen", "lemonchiffon", "lemonchiffon1", "lemonchiffon2", "lemonchiffon3", "lemonchiffon4",
    "lightblue", "lightblue1", "lightblue2", "lightblue3", "lightblue4", "lightcoral", "lightcyan", "lightcyan1",
    "lightcyan2", "lightcyan3", "lightcyan4", "lightgoldenrod", "lightgoldenrod1", "lightgoldenrod2",
    "lightgoldenrod3", "lightgoldenrod4", "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink",
    "lightpink1", "lightpink2", "lightpink3", "lightpink4", "lightsalmon", "lightsalmon1", "lightsalmon2",
    "lightsalmon3", "lightsalmon4", "lightseagreen", "lightskyblue", "lightskyblue1", "lightskyblue2",
    "lightskyblue3", "lightskyblue4", "lightslateblue", "lightslategray", "lightslategrey", "lightsteelblue",
    "lightsteelblue1", "lightsteelblue2", "lightsteelblue3", "lightsteelblue4", "lightyellow", "lightyellow1",
    "lightyellow2", "lightyellow3", "lightyellow4", "limegreen", "linen", "magenta", "magenta1", "magenta2",
    "magenta3", "magenta4", "maroon", "maroon1", "maroon2", "maroon3", "maroon4", "mediumaquamarine", "mediumblue",
    "mediumorchid", "mediumorchid1", "mediumorchid2", "mediumorchid3", "mediumorchid4", "mediumpurple",
    "mediumpurple1", "mediumpurple2", "mediumpurple3", "mediumpurple4", "mediumseagreen", "mediumslateblue",
    "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "mistyrose1",
    "mistyrose2", "mistyrose3", "mistyrose4", "moccasin", "navajowhite", "navajowhite1", "navajowhite2",
    "navajowhite3", "navajowhite4", "navy", "navyblue", "oldlace", "olivedrab", "olivedrab1", "olivedrab2",
    "olivedrab3", "olivedrab4", "orange", "orange1", "orange2", "orange3", "orange4", "orangered", "orangered1",
    "orangered2", "orangered3", "orangered4", "orchid", "orchid1", "orchid2", "orchid3", "orchid4", "palegoldenrod",
    "palegreen", "palegreen1", "palegreen2", "palegreen3", "palegreen4", "paleturquoise", "paleturquoise1",
    "paleturquoise2", "paleturquoise3", "paleturquoise4", "palevioletred", "palevioletred1", "palevioletred2",
    "palevioletred3", "palevioletred4", "papayawhip", "peachpuff", "peachpuff1", "peachpuff2", "peachpuff3",
    "peachpuff4", "peru", "pink", "pink1", "pink2", "pink3", "pink4", "plum", "plum1", "plum2", "plum3", "plum4",
    "powderblue", "purple", "purple1", "purple2", "purple3", "purple4", "red", "red1", "red2", "red3", "red4",
    "rosybrown", "rosybrown1", "rosybrown2", "rosybrown3", "rosybrown4", "royalblue", "royalblue1", "royalblue2",
    "royalblue3", "royalblue4", "saddlebrown", "salmon", "salmon1", "salmon2", "salmon3", "salmon4", "sandybrown",
    "seagreen", "seagreen1", "seagreen2", "seagreen3", "seagreen4", "seashell", "seashell1", "seashell2", "seashell3",
    "seashell4", "sienna", "sienna1", "sienna2", "sienna3", "sienna4", "skyblue", "skyblue1", "skyblue2", "skyblue3",
    "skyblue4", "slateblue", "slateblue1", "slateblue2", "slateblue3", "slateblue4", "slategray", "slategray1",
    "slategray2", "slategray3", "slategray4", "slategrey", "snow", "snow1", "snow2", "snow3", "snow4", "springgreen",
    "springgreen1", "springgreen2", "springgreen3", "springgreen4", "steelblue", "steelblue1", "steelblue2",
    "steelblue3", "steelblue4", "tan", "tan1", "tan2", "tan3", "tan4", "thistle", "thistle1", "thistle2", "thistle3",
    "thistle4", "tomato", "tomato1", "tomato2", "tomato3", "tomato4", "turquoise", "turquoise1", "turquoise2",
    "turquoise3", "turquoise4", "violet", "violetred", "violetred1", "violetred2", "violetred3", "violetred4",
    "wheat", "wheat1", "wheat2", "wheat3", "wheat4", "white", "whitesmoke", "yellow", "yellow1", "yellow2", "yellow3",
    "yellow4", "yellowgreen",
};

// Takes lower-case digits only, which is enough here: the colours that reach it through
// CheckColour have been put in lower case by Words, so "#FF00aa" arrives as "#ff00aa".
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
// Changes only ASCII A to Z and leaves every other byte as it is, whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Skips leading blanks, tabs and line breaks, then wants the opening of the XPM comment exactly,
// upper case and single space included. An empty or wholly blank head is not an XPM.
bool LooksLikeXpm(std::span<const std::uint8_t> head) {
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // The npos test must come first: substr throws std::out_of_range when asked to start past the
    // end.
    return first != std::string_view::npos && text.substr(first).starts_with("/* XPM");
}

// The file's strings in order, as the reader finds them: whatever lies
// between two double quotes, nothing escaped; a string left open is not one.
std::vector<std::string_view> Strings(std::string_view text) {
    // The views point into text and copy nothing, so they hold only as long as the file's bytes
    // do.
    std::vector<std::string_view> strings;
    for (std::size_t open = text.find('"'); open != std::string_view::npos; open = text.find('"', open + 1)) {
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos) break;
        // Two quotes side by side give an empty string, which still counts as one. Dropping it
        // would shift the index of every string after it.
        strings.push_back(text.substr(open + 1, close - open - 1));
        // Moves on to the closing quote, so that the loop's next search begins behind it. Without
        // this the closing quote would be taken for an opening one, and "ab","cd" would yield the
        // comma between the two as a string.
        open = close;
    }
    return strings;
}

// A colour's words, lower case, split at white space.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (IsSpace(static_cast<std::uint8_t>(c))) {
            // A run of white space adds no empty words, as word is already empty after its first
            // character. The clear is needed because a string that was moved from is valid but
            // holds nothing certain.
            if (!word.empty()) words.push_back(std::move(word)), word.clear();
        } else {
            word += Lower(c);
        }
    }
    // The last word has no white space after it to push it in the loop.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The words that end a colour's name. "s" is among them although ColourOf never looks a colour up
// under it: what follows it is a symbolic name, which must not be joined to the colour before it.
// Expects lower case, as Words gives.
bool IsKey(std::string_view word) { return word == "c" || word == "g" || word == "g4" || word == "m" || word == "s"; }

// The colour the reader takes from one line of the table: the words after
// the first of the keys c, g, g4, m that is there, up to the next key,
// joined. Empty when there is none (the reader refuses that itself).
std::string ColourOf(std::string_view line) {
    // For example " c Light Blue m white" becomes the words c, light, blue, m, white, and the
    // colour is "lightblue", the spelling without spaces that kColourNames uses.
    const std::vector<std::string> words = Words(line);
    // The order of this list decides, not the order in the line: "m white c red" gives "red".
    // Whole words are compared, so "green" is not taken for the key g.
    for (const std::string_view key : {"c", "g", "g4", "m"}) {
        const auto at = std::ranges::find(words, key);
        if (at == words.end()) continue;
        std::string colour;
        // A key followed at once by another key, or by the end of the line, leaves the colour
        // empty. That empty string is returned as it is; the later keys are not tried in its
        // place.
        for (auto w = at + 1; w != words.end() && !IsKey(*w); ++w) colour += *w;
        return colour;
    }
    return {};
}

// Refuses a colour the reader would paint black for want of parsing it, or
// opaque although the file makes it partly transparent.
void CheckColour(const std::string& colour) {
    // An empty colour is left to the reader, and "none" is XPM's word for a transparent pixel,
    // which is neither a name in the list nor a number. Testing for empty here also makes the look
    // at colour[0] below meaningful.
    if (colour.empty() || colour == "none") return;
    if (colour[0] != '#') {
        // The binary search needs kColourNames sorted by character, not by number: "gray10",
        // "gray100" and "gray11" all stand before "gray2". A name added out of place may not be
        // found, and may hide others from the search.
        if (!std::ranges::binary_search(kColourNames, colour))
            Fail("the XPM's colour table holds a colour that cannot be read (" + colour + ")");
        return;
    }
    // A view into colour, which outlives it; a bare "#" gives no digits.
    const std::string_view digits = std::string_view(colour).substr(1);
    // True for no digits at all, so a bare "#" is refused by its length below and not by this
    // test.
    const bool hex = std::ranges::all_of(digits, IsHexDigit);
    // #RGB to #RRRRGGGGBBBB, and the same with alpha, which the reader drops.
    const std::size_t n = digits.size();
    // Three channels of one to four digits each.
    const bool opaque = n == 3 || n == 6 || n == 9 || n == 12;
    // Four channels of one, two or four digits. Twelve digits could also be four channels of
    // three, but they count as #RRRRGGGGBBBB above, so no alpha is looked for in them.
    const bool withAlpha = n == 4 || n == 8 || n == 16;
    // Comes before the alpha test, so that a colour with stray characters is reported as
    // unreadable and not as partly transparent.
    if (!hex || (!opaque && !withAlpha)) Fail("the XPM's colour table holds a colour that cannot be read (" + colour + ")");
    // Alpha is the last quarter of the digits. "#11223380" has n = 8, so the part from digit 6 on
    // is "80", which is not all f, and the colour is refused; "#112233ff" passes, since losing a
    // full alpha changes nothing.
    if (withAlpha && digits.substr(n / 4 * 3).find_first_not_of('f') != std::string_view::npos)
        Fail("the XPM's colour table holds a partly transparent colour (" + colour + "), which is not supported");
}

// Makes a pixel's key fit for a message: a key may hold any byte, so those outside printable ASCII
// are written as \x and two hex digits. A tab, for instance, shows as \x09.
std::string Shown(std::string_view key) {
    std::string shown;
    for (const char c : key) {
        if (c >= ' ' && c <= '~') shown += c;
        else {
            char hex[8];
            // The step through uint8_t matters where char is signed: byte 0xE9 would otherwise
            // widen to a negative number and print as ffffffe9. With it the text is at most four
            // characters and the closing zero, which fits in hex.
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(c)));
            shown += hex;
        }
    }
    return shown;
}

// Checks every colour of the table and every pixel's key against it.
void CheckXpmData(std::span<const std::uint8_t> file) {
    // The strings, the rows and the keys in the set below are all views into these bytes.
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    // The layout the rest relies on: string 0 holds the sizes, strings 1 to colours the table, and
    // the height strings after those the rows of pixels.
    const std::vector<std::string_view> strings = Strings(text);
    if (strings.empty()) return;  // the reader's to refuse
    long long width = 0, height = 0, colours = 0, perPixel = 0;
    // Copied into a std::string because sscanf needs a closing zero, which a view into the file
    // lacks. Numbers after the fourth, such as a hot spot's, are passed over; with fewer than four
    // the function returns without judging the file.
    if (std::sscanf(std::string(strings[0]).c_str(), "%lld %lld %lld %lld", &width, &height, &colours, &perPixel) != 4) return;
    // Sizes outside these ranges are not judged here either. Past this line all four numbers are
    // positive, so the casts to unsigned types below keep their values.
    if (width <= 0 || height <= 0 || colours <= 0 || perPixel <= 0 || perPixel > 15) return;
    // String 0 is not part of the table, so equality is already too few: 2 colours need strings 0,
    // 1 and 2. This also keeps the loop's index inside strings, however large a count the file
    // claims.
    if (static_cast<unsigned long long>(colours) >= strings.size()) Fail(kEndsEarly);
    std::unordered_set<std::string_view> keys;
    for (long long i = 1; i <= colours; ++i) {
        const std::string_view line = strings[static_cast<std::size_t>(i)];
        if (line.size() < static_cast<std::size_t>(perPixel)) return;  // the reader's to refuse
        // The key is cut off before the line is split into words, since it may itself be a space
        // or a letter that looks like a key of the table. With one character a pixel, "c c red"
        // has the key "c" and leaves " c red", whose colour is "red".
        CheckColour(ColourOf(line.substr(static_cast<std::size_t>(perPixel))));
        // A key that appears twice is held once, though the colours of both its lines have been
        // checked.
        keys.insert(line.substr(0, static_cast<std::size_t>(perPixel)));
    }
    // The subtraction is unsigned but cannot wrap, because colours was found to be less than the
    // number of strings. Strings beyond the last row are allowed and not looked at.
    if (static_cast<unsigned long long>(strings.size() - 1 - colours) < static_cast<unsigned long long>(height)) Fail(kEndsEarly);
    // In characters, not pixels: 3 pixels of 2 characters make 6.
    const auto rowChars = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(perPixel);
    for (long long y = 0; y < height; ++y) {
        // With 2 colours, row 0 is string 3. The test of the count above keeps this index in range
        // up to the last row.
        const std::string_view row = strings[static_cast<std::size_t>(1 + colours + y)];
        // Only a short row is refused; characters past rowChars are ignored. The message counts
        // rows from 1.
        if (row.size() < rowChars) Fail("the XPM's row " + std::to_string(y + 1) + " is shorter than its width");
        // Goes a whole key at a time: for 3 pixels of 2 characters it looks up the pieces at 0, 2
        // and 4. The first one missing from the table stops the check with an exception or
        // whatever else Fail ends in.
        for (std::size_t at = 0; at < rowChars; at += static_cast<std::size_t>(perPixel))
            if (!keys.contains(row.substr(at, static_cast<std::size_t>(perPixel))))
                Fail("the XPM's pixels use \"" + Shown(row.substr(at, static_cast<std::size_t>(perPixel))) +
                     "\", which its colour table lacks");
    }
}

}  // namespace

// The checks above have internal linkage, so other source files reach them only through this
// entry. The extern is there because a const at namespace scope is otherwise internal by default.
extern const TPictureFormat kXpmFormat{"XPM", LooksLikeXpm, nullptr, CheckXpmData, nullptr};
