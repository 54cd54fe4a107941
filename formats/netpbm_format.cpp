// PBM, PGM and PPM, decoded by Qt's readers once every sample has been
// checked against the file's header: those readers scale a sample above the
// file's largest value past 8 bits, where it wraps round (a grey of 256 out
// of 255 would read as black).
#include <cstdint>
#include <span>
#include <string>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"

namespace {

// Reads the file a token at a time, skipping white space and comments.
class TTokens {
public:
    explicit TTokens(std::span<const std::uint8_t> file) : file_(file) {}

    // The next decimal number; false where there is none (the end, or not a number).
    bool Number(std::uint64_t& value) {
        Skip();
        if (at_ >= file_.size() || !IsDigit(file_[at_])) return false;
        value = 0;
        while (at_ < file_.size() && IsDigit(file_[at_])) {
            value = value * 10 + (file_[at_++] - '0');
            if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu + 1ull;  // too large either way; no overflow
        }
        return true;
    }
    // The next character that is not white space or comment; false at the end.
    bool Char(std::uint8_t& c) {
        Skip();
        if (at_ >= file_.size()) return false;
        c = file_[at_++];
        return true;
    }
    std::size_t At() const { return at_; }

private:
    void Skip() {
        while (at_ < file_.size()) {
            if (IsSpace(file_[at_])) ++at_;
            else if (file_[at_] == '#') while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r') ++at_;
            else break;
        }
    }

    std::span<const std::uint8_t> file_;
    std::size_t at_ = 2;  // past the magic number
};

[[noreturn]] void AboveLargest(std::uint64_t sample, std::uint64_t largest) {
    Fail("the picture's data is damaged (a sample of " + std::to_string(sample) + " where the largest is " +
                 std::to_string(largest) + ")");
}

// "P1" ... "P6": plain and raw PBM, PGM and PPM; a plain PBM that the
// program decodes itself has a row of its own (plain_pbm_format.cpp).
bool LooksLikeNetpbm(std::span<const std::uint8_t> head) {
    const bool plainPbm = head.size() >= 3 && head[1] == '1' && (IsSpace(head[2]) || head[2] == '#');
    return head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && !plainPbm;
}

// Refuses a sample above the largest value, a plain PBM digit other than 0
// or 1, a largest value outside 1 ... 65535, or data that ends early.
void CheckNetpbmSamples(std::span<const std::uint8_t> file) {
    const int kind = file[1] - '0';
    const bool plain = kind <= 3, bits = kind == 1 || kind == 4;
    const std::uint64_t channels = kind == 3 || kind == 6 ? 3 : 1;
    TTokens tokens(file);
    std::uint64_t width = 0, height = 0, largest = 1;
    if (!tokens.Number(width) || !tokens.Number(height)) return;  // no header: the reader's to refuse
    if (!bits) {
        if (!tokens.Number(largest)) return;
        if (largest < 1 || largest > 65535)
            Fail("the picture's largest value is " + std::to_string(largest) + ", not 1 ... 65535");
    }
    if (width >= (1u << 31) || height >= (1u << 31)) return;  // too large: the size check refuses it
    const std::uint64_t samples = width * height * channels;
    if (kind == 4) return;  // packed bits: every value is a pixel
    if (kind == 1) {
        std::uint8_t c = 0;
        for (std::uint64_t i = 0; i < samples; ++i) {
            if (!tokens.Char(c)) Fail(kEndsEarly);
            if (c != '0' && c != '1') Fail("the picture's data is damaged (a pixel written as something other than 0 or 1)");
        }
        return;
    }
    if (plain) {
        for (std::uint64_t i = 0; i < samples; ++i) {
            std::uint64_t sample = 0;
            if (!tokens.Number(sample)) Fail(kEndsEarly);
            if (sample > largest) AboveLargest(sample, largest);
        }
        return;
    }
    // Raw samples start after the one white space character that ends the header.
    const std::size_t start = tokens.At() + 1;
    const std::uint64_t bytes = largest < 256 ? 1 : 2;
    if (start > file.size() || (file.size() - start) / bytes < samples) Fail(kEndsEarly);
    const std::uint8_t* p = file.data() + start;
    if (bytes == 1) {
        if (largest == 255) return;  // every byte is a sample
        for (std::uint64_t i = 0; i < samples; ++i)
            if (p[i] > largest) AboveLargest(p[i], largest);
    } else {
        for (std::uint64_t i = 0; i < samples; ++i) {
            const std::uint64_t sample = (std::uint64_t{p[2 * i]} << 8) | p[2 * i + 1];
            if (sample > largest) AboveLargest(sample, largest);
        }
    }
}

}  // namespace

extern const TPictureFormat kNetpbmFormat{"PBM, PGM or PPM", LooksLikeNetpbm, nullptr, CheckNetpbmSamples, nullptr};
