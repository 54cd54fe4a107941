#include "formats/pdf/pdf_picture_samples.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/picture/work_progress.h"
#include "formats/format_detail.h"

namespace {

// How the samples of one pixel are laid out and made colours.
struct TSampleLayout {
    int components = 1;  // 1 grey, 3 RGB
    int bits = 8;        // 8, or 1 for grey and masks
    bool invert = false; // /Decode [1 0 ...], or a stencil mask's 0 that paints black
};

// The filters' names, in order: none, one, or an array of them.
std::vector<std::string> FiltersOf(QPDFObjectHandle dict) {
    QPDFObjectHandle filter = dict.getKey("/Filter");
    std::vector<std::string> names;
    if (filter.isName()) names.push_back(filter.getName());
    else if (filter.isArray())
        for (QPDFObjectHandle& f : filter.getArrayAsVector()) {
            if (!f.isName()) Fail("the page's picture names a filter that is no name");
            names.push_back(f.getName());
        }
    else if (!filter.isNull()) Fail("the page's picture names a filter that is no name");
    return names;
}

// Refuses the compressions that are not read, each with its own reason.
void RefuseUnread(const std::vector<std::string>& filters) {
    for (const std::string& f : filters) {
        if (f == "/CCITTFaxDecode" || f == "/CCF") Fail("CCITT-compressed page pictures are not read yet");
        if (f == "/JBIG2Decode") Fail("JBIG2-compressed page pictures are not read");
        if (f == "/JPXDecode") Fail("JPEG 2000 page pictures are not read");
    }
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const std::string& f = filters[i];
        if (f == "/DCTDecode" || f == "/DCT") {
            if (filters.size() != 1) Fail("a JPEG page picture inside another compression is not read yet");
            continue;
        }
        if (f != "/FlateDecode" && f != "/Fl" && f != "/LZWDecode" && f != "/LZW" && f != "/ASCIIHexDecode" && f != "/AHx" &&
            f != "/ASCII85Decode" && f != "/A85" && f != "/RunLengthDecode" && f != "/RL")
            Fail("the page's picture is compressed as " + f.substr(1) + ", which is not read");
    }
}

// The component count of a colour space read here: DeviceGray, DeviceRGB,
// their calibrated kinds, and ICCBased by its /N.
int ComponentsOf(QPDFObjectHandle space) {
    if (space.isName()) {
        const std::string name = space.getName();
        if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return 1;
        if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return 3;
        Fail("the page's picture is in the colour space " + name.substr(1) + ", which is not read yet");
    }
    if (space.isArray() && space.getArrayNItems() >= 1 && space.getArrayItem(0).isName()) {
        const std::string kind = space.getArrayItem(0).getName();
        if (kind == "/CalGray") return 1;
        if (kind == "/CalRGB") return 3;
        if (kind == "/ICCBased" && space.getArrayNItems() == 2 && space.getArrayItem(1).isStream()) {
            QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
            if (n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3)) return static_cast<int>(n.getIntValue());
            Fail("the page's picture has an ICC colour space of neither 1 nor 3 components, which is not read yet");
        }
        Fail("the page's picture is in the colour space " + kind.substr(1) + ", which is not read yet");
    }
    Fail("the page's picture has no colour space it names plainly");
}

// /Decode: absent or each pair [0 1] reads as stored; each [1 0] inverts.
bool InvertedBy(QPDFObjectHandle decode, int components) {
    if (decode.isNull()) return false;
    if (!decode.isArray() || decode.getArrayNItems() != 2 * components) Fail("the page's picture has a damaged /Decode");
    int plain = 0, inverted = 0;
    for (int i = 0; i < components; ++i) {
        QPDFObjectHandle low = decode.getArrayItem(2 * i), high = decode.getArrayItem(2 * i + 1);
        if (!low.isNumber() || !high.isNumber()) Fail("the page's picture has a damaged /Decode");
        const double l = low.getNumericValue(), h = high.getNumericValue();
        if (l == 0 && h == 1) ++plain;
        else if (l == 1 && h == 0) ++inverted;
    }
    if (plain == components) return false;
    if (inverted == components) return true;
    Fail("the page's picture maps its samples by a /Decode other than as stored or inverted, which is not read yet");
}

// Receives the decoded samples from qpdf and writes each row, as it
// completes, into the surface: never more than the picture's rows.
class TSampleRows final : public Pipeline {
public:
    TSampleRows(TPixelSurface& picture, const TSampleLayout& layout, TWorkProgress* progress)
        : Pipeline("page picture", nullptr), picture_(picture), layout_(layout), progress_(progress) {
        const std::size_t bits = static_cast<std::size_t>(picture.Width()) * layout.components * layout.bits;
        row_.resize((bits + 7) / 8);
    }

    void write(unsigned char const* data, size_t length) override {
        try {
            while (length > 0) {
                if (rowsDone_ == picture_.Height()) {
                    tooMuch = true;
                    throw std::length_error("more data than the picture holds");
                }
                const std::size_t n = std::min(length, row_.size() - filled_);
                std::copy(data, data + n, row_.begin() + static_cast<std::ptrdiff_t>(filled_));
                filled_ += n;
                data += n;
                length -= n;
                if (filled_ == row_.size()) {
                    WriteRow();
                    filled_ = 0;
                }
            }
        } catch (const TCancelled&) {
            failure = std::current_exception();
            throw std::runtime_error("cancelled");
        }
    }
    void finish() override {}
    bool Complete() const { return rowsDone_ == picture_.Height(); }

    bool tooMuch = false;
    std::exception_ptr failure;  // what the progress threw, thrown again past qpdf

private:
    void WriteRow() {
        std::uint32_t* out = picture_.MutableRowWords(rowsDone_);
        const int width = picture_.Width();
        const std::uint8_t flip = layout_.invert ? 0xFF : 0x00;
        const std::uint8_t* in = row_.data();
        if (layout_.bits == 1) {
            for (int x = 0; x < width; ++x) {
                const bool white = ((in[x >> 3] ^ flip) >> (7 - (x & 7)) & 1) != 0;
                out[x] = TPixelSurface::kOpaque | (white ? kWhite : kBlack);
            }
        } else if (layout_.components == 1) {
            for (int x = 0; x < width; ++x) out[x] = TPixelSurface::kOpaque | (in[x] ^ flip) * 0x010101u;
        } else {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = TPixelSurface::kOpaque | static_cast<std::uint32_t>(in[2] ^ flip) << 16 |
                         static_cast<std::uint32_t>(in[1] ^ flip) << 8 | (in[0] ^ flip);
        }
        ++rowsDone_;
        if (rowsDone_ % 64 == 0) ReportDone(progress_, static_cast<std::uint64_t>(rowsDone_));
    }

    TPixelSurface& picture_;
    TSampleLayout layout_;
    TWorkProgress* progress_;
    std::vector<std::uint8_t> row_;
    std::size_t filled_ = 0;
    int rowsDone_ = 0;
};

TPixelSurface DecodeJpegPicture(QPDFObjectHandle picture, int width, int height, bool invert, const TDecodeLimits& limits) {
    const std::shared_ptr<Buffer> raw = picture.getRawStreamData();
    TMemorySource source({raw->getBuffer(), raw->getSize()});
    TPixelSurface pixels = DecodeJpegAsStored(source, limits);
    if (pixels.Width() != width || pixels.Height() != height)
        Fail("the page's picture is " + std::to_string(width) + " x " + std::to_string(height) + " but its JPEG is " +
             std::to_string(pixels.Width()) + " x " + std::to_string(pixels.Height()));
    if (invert)
        for (int y = 0; y < height; ++y)
            for (std::uint32_t* w = pixels.MutableRowWords(y), *end = w + width; w != end; ++w) *w ^= kWhite;
    return pixels;
}

}  // namespace

TPixelSurface DecodePdfPicture(QPDFObjectHandle picture, const TDecodeLimits& limits) {
    QPDFObjectHandle dict = picture.getDict();
    QPDFObjectHandle w = dict.getKey("/Width"), h = dict.getKey("/Height");
    if (!w.isInteger() || !h.isInteger() || w.getIntValue() < 0 || h.getIntValue() < 0)
        Fail("the page's picture has no size");
    CheckPictureSize(static_cast<std::uint64_t>(w.getIntValue()), static_cast<std::uint64_t>(h.getIntValue()), limits.maxPixels);
    const int width = static_cast<int>(w.getIntValue()), height = static_cast<int>(h.getIntValue());

    // Transparency would let the page show through: the picture alone is not the page.
    if (!dict.getKey("/SMask").isNull() || !dict.getKey("/Mask").isNull())
        Fail("the page's picture has transparency, which is not read yet");
    const std::vector<std::string> filters = FiltersOf(dict);
    RefuseUnread(filters);
    const bool mask = dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue();
    TSampleLayout layout;
    if (mask) {
        // A stencil: 0 paints (black), 1 leaves the page white, as grey reads.
        layout = {1, 1, InvertedBy(dict.getKey("/Decode"), 1)};
    } else {
        layout.components = ComponentsOf(dict.getKey("/ColorSpace"));
        layout.invert = InvertedBy(dict.getKey("/Decode"), layout.components);
    }
    if (!filters.empty() && (filters[0] == "/DCTDecode" || filters[0] == "/DCT"))
        return DecodeJpegPicture(picture, width, height, layout.invert, limits);

    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
    layout.bits = mask && bits.isNull() ? 1 : bits.isInteger() ? static_cast<int>(bits.getIntValue()) : 0;
    if (!(layout.bits == 8 || (layout.bits == 1 && layout.components == 1)))
        Fail("the page's picture has " + std::to_string(layout.bits) + "-bit samples in " + std::to_string(layout.components) +
             " colours, which are not read yet");

    TPixelSurface pixels = TPixelSurface::Unfilled(width, height);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(height));
    TSampleRows rows(pixels, layout, limits.progress);
    bool attempted = false;
    const bool ok = picture.pipeStreamData(&rows, &attempted, 0, qpdf_dl_generalized, true);
    if (rows.failure) std::rethrow_exception(rows.failure);
    if (rows.tooMuch) Fail("the page's picture holds more data than its size");
    if (!ok || (!attempted && !filters.empty())) Fail("the page's picture's data is damaged");
    if (!rows.Complete()) Fail(kEndsEarly);
    ReportDone(limits.progress, static_cast<std::uint64_t>(height));
    return pixels;
}
