// The size of an X bitmap as its check reads it, before Qt's reader does:
// Qt takes the first line that starts with '#' as the width and the next
// as the height, whatever they are named, and leaves white every byte the
// data lacks. A size the check reads otherwise would let such a file pass.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/picture/user_error.h"
#include "formats/picture_formats.h"

namespace {

// What the X bitmap row's check says of text: "" for passing, else its reason.
std::string Check(std::string_view text) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const TPictureFormat* format = FormatOf(bytes.first(std::min(bytes.size(), kFormatHeadBytes)));
    if (!format || std::string_view(format->name) != "X bitmap") return "not told as an X bitmap";
    try {
        format->check(bytes);
        return "";
    } catch (const TUserError& e) {
        return e.what();
    }
}

// 16 x 2 pixels: four values.
constexpr std::string_view kData = "static char t_bits[] = {\n0x01, 0x02, 0x03, 0x04};\n";
constexpr std::string_view kNoSize = "the X bitmap does not begin with its size (#define NAME_width, then #define NAME_height)";

TEST(XbmSize, ReadsTheSizeFromTheLinesQtReadsItFrom) {
    const struct {
        const char* name;
        std::string header;
        std::string_view reason;  // "" for passing
    } cases[] = {
        {"as Qt writes it", "#define t_width 16\n#define t_height 2\n", ""},
        {"comment lines first", "/* a picture drawn by hand, with a comment longer than the first bytes of other formats */\n\n"
                                "#define t_width 16\n#define t_height 2\n", ""},
        {"a space before the first define", " #define t_width 16\n#define t_height 2\n", kNoSize},
        {"tabs and a name with a dot", "#define\tt.x_width\t16 \n#define t.x_height 2\r\n", ""},
        // Qt reads these sizes where they stand, whatever they name.
        {"height misspelt", "#define t_width 16\n#define t_heigth 2\n", kNoSize},
        {"height first", "#define t_height 2\n#define t_width 16\n", kNoSize},
        {"hot spot between", "#define t_width 16\n#define t_x_hot 1\n#define t_height 2\n", kNoSize},
        {"no width", "#define t_height 2\n", kNoSize},
        {"a size with more after it", "#define t_width 16 px\n#define t_height 2\n", kNoSize},
        {"no space before the size", "#define t_width16\n#define t_height 2\n", kNoSize},
        {"width line of 298 bytes", "#define t_width" + std::string(280, ' ') + "16\n#define t_height 2\n", ""},
        {"width line of 299 bytes", "#define t_width" + std::string(281, ' ') + "16\n#define t_height 2\n", kNoSize},
        {"width beyond the reader", "#define t_width 32768\n#define t_height 2\n",
         "the X bitmap's 32768 x 2 is more than its reader takes (32767 a side): a limit of the reader, not damage"},
        {"height beyond the reader", "#define t_width 16\n#define t_height 32768\n",
         "the X bitmap's 16 x 32768 is more than its reader takes (32767 a side): a limit of the reader, not damage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.header + std::string(kData)), c.reason);
    }
}

// Lines before the size count against the first 4,096 bytes Qt reads for it.
TEST(XbmSize, LooksForTheSizeOnlyInTheFirst4096Bytes) {
    const std::string size = "#define t_width 16\n#define t_height 2\n";
    std::string comments;
    while (comments.size() + 100 + size.find('\n') + 1 < 4096) comments += "/*" + std::string(97, '.') + "\n";
    ASSERT_LT(comments.size() + size.find('\n') + 1, 4096u);
    EXPECT_EQ(Check(comments + size + std::string(kData)), "");
    comments += std::string(4096 - comments.size() - size.find('\n') - 1, '.') + "\n";
    EXPECT_EQ(Check(comments + size + std::string(kData)), kNoSize);
}

}  // namespace
