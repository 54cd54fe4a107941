#include "formats/pdf/pdf_ccitt_picture.h"

#include <qpdf/Buffer.hh>
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "formats/format_detail.h"
#include "formats/page_error.h"
#include "formats/tiff/tiff_pages.h"

namespace {

// How a CCITT stream is coded, as the filter's parameters say.
struct TFaxCoding {
    std::uint16_t compression = COMPRESSION_CCITTFAX3;
    std::uint32_t t4Options = 0;
    bool blackIs1 = false;  // the decoded 1s are black, so that 0s (as a grey sample) are white
};

// The CCITTFaxDecode filter's parameters: a dictionary, or an array holding
// one for the one filter.
QPDFObjectHandle ParametersOf(QPDFObjectHandle dict) {
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (parms.isArray()) parms = parms.getArrayNItems() == 1 ? parms.getArrayItem(0) : QPDFObjectHandle::newNull();
    if (!parms.isNull() && !parms.isDictionary()) Fail("the page's CCITT picture has damaged parameters");
    return parms;
}

long long IntegerOf(QPDFObjectHandle parms, const char* key, long long otherwise) {
    QPDFObjectHandle value = parms.isDictionary() ? parms.getKey(key) : QPDFObjectHandle::newNull();
    if (value.isNull()) return otherwise;
    if (!value.isInteger()) Fail(std::string("the page's CCITT picture has a damaged ") + key);
    return value.getIntValue();
}

bool BooleanOf(QPDFObjectHandle parms, const char* key) {
    QPDFObjectHandle value = parms.isDictionary() ? parms.getKey(key) : QPDFObjectHandle::newNull();
    if (value.isNull()) return false;
    if (!value.isBool()) Fail(std::string("the page's CCITT picture has a damaged ") + key);
    return value.getBoolValue();
}

TFaxCoding CodingOf(QPDFObjectHandle parms, int width, int height) {
    const long long columns = IntegerOf(parms, "/Columns", 1728), rows = IntegerOf(parms, "/Rows", 0);
    if (columns != width)
        Fail("the page's picture is " + std::to_string(width) + " pixels wide but its CCITT data " + std::to_string(columns));
    if (rows != 0 && rows != height)  // 0: the data does not say
        Fail("the page's picture is " + std::to_string(height) + " pixels high but its CCITT data " + std::to_string(rows));
    const long long k = IntegerOf(parms, "/K", 0);
    const bool byteAligned = BooleanOf(parms, "/EncodedByteAlign"), endOfLine = BooleanOf(parms, "/EndOfLine");
    TFaxCoding coding;
    coding.blackIs1 = BooleanOf(parms, "/BlackIs1");
    if (k < 0) {
        // libtiff's Group 4 decoder has no byte-aligned rows.
        if (byteAligned) Fail("CCITT Group 4 page pictures with byte-aligned rows are not read");
        coding.compression = COMPRESSION_CCITTFAX4;
    } else if (k == 0 && byteAligned && !endOfLine) {
        coding.compression = COMPRESSION_CCITTRLE;  // one-dimensional rows, each from a byte, no ends of line
    } else {
        coding.t4Options = (k > 0 ? GROUP3OPT_2DENCODING : 0) | (byteAligned ? GROUP3OPT_FILLBITS : 0);
    }
    return coding;
}

// A little-endian TIFF of one directory and one strip: the header, the
// strip's bytes, then the directory (returned at its offset).
class TOneStripTiff {
public:
    static constexpr std::uint32_t kHeaderBytes = 8;

    TOneStripTiff(const std::uint8_t* strip, std::size_t size) {
        if (size > std::numeric_limits<std::uint32_t>::max() - 1024)
            Fail("the page's CCITT picture is larger than can be read");
        bytes_.reserve(kHeaderBytes + size + 256);
        bytes_ = {'I', 'I', 42, 0, 0, 0, 0, 0};
        bytes_.insert(bytes_.end(), strip, strip + size);
        if (bytes_.size() % 2) bytes_.push_back(0);  // a directory starts on a word
        stripBytes_ = static_cast<std::uint32_t>(size);
    }

    // Writes the directory of entries {tag, type, value}, in ascending tag
    // order as TIFF asks, and links the header to it. Returns its offset.
    std::uint64_t Finish(const std::vector<std::array<std::uint32_t, 3>>& entries) {
        const auto directory = static_cast<std::uint32_t>(bytes_.size());
        for (int i = 0; i < 4; ++i) bytes_[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(directory >> (8 * i));
        Put16(static_cast<std::uint16_t>(entries.size()));
        for (const auto& [tag, type, value] : entries) {
            Put16(static_cast<std::uint16_t>(tag));
            Put16(static_cast<std::uint16_t>(type));
            Put32(1);
            if (type == TIFF_SHORT) {
                Put16(static_cast<std::uint16_t>(value));
                Put16(0);
            } else {
                Put32(value);
            }
        }
        Put32(0);  // no next directory
        return directory;
    }

    std::uint32_t StripBytes() const { return stripBytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    void Put16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void Put32(std::uint32_t v) {
        Put16(static_cast<std::uint16_t>(v));
        Put16(static_cast<std::uint16_t>(v >> 16));
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t stripBytes_ = 0;
};

}  // namespace

TPixelSurface DecodeCcittPicture(QPDFObjectHandle picture, int width, int height, bool invert, const TDecodeLimits& limits) {
    const TFaxCoding coding = CodingOf(ParametersOf(picture.getDict()), width, height);
    const std::shared_ptr<Buffer> raw = picture.getRawStreamData();
    TOneStripTiff tiff(raw->getBuffer(), raw->getSize());
    std::vector<std::array<std::uint32_t, 3>> entries = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, static_cast<std::uint32_t>(width)},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, static_cast<std::uint32_t>(height)},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, coding.compression},
        // libtiff's fax decoder gives a black run 1s: MinIsWhite reads them black.
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, coding.blackIs1 ? 1u : 0u},  // MinIsBlack : MinIsWhite,
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, TOneStripTiff::kHeaderBytes},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, static_cast<std::uint32_t>(height)},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, tiff.StripBytes()},
    };
    if (coding.compression == COMPRESSION_CCITTFAX3) entries.push_back({TIFFTAG_GROUP3OPTIONS, TIFF_LONG, coding.t4Options});
    const std::uint64_t directory = tiff.Finish(entries);
    TMemorySource source(tiff.Bytes().data(), tiff.Bytes().size());
    TPixelSurface pixels(0, 0);
    try {
        pixels = DecodeTiffPage(source, TTiffPage{1, directory}, limits);
    } catch (const TPageError& e) {
        Fail(e.Reason());  // the page's number is the PDF's to give
    }
    if (invert)
        for (int y = 0; y < height; ++y)
            for (std::uint32_t *w = pixels.MutableRowWords(y), *end = w + width; w != end; ++w) *w ^= kWhite;
    return pixels;
}
