/*
 * Turns a PDF image stream into a pixel surface. DecodePdfPicture reads the image dictionary,
 * refuses what it cannot show faithfully, and collects the meaning of the samples in one
 * TSampleLayout before any pixels are allocated. A JPEG or CCITT stream then goes whole to its own
 * decoder; for the rest qpdf undoes the filters and pushes bytes into TSampleRows, which cuts them
 * into rows and writes colours. Refusals go through Fail, which must not return, since functions
 * here end on it without a value. Failures inside the row pipeline are noted in TSampleRows and
 * sorted out after qpdf returns.
 */
#include "formats/pdf/pdf_picture_samples.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/picture/work_progress.h"
#include "formats/format_detail.h"
#include "formats/pdf/pdf_ccitt_picture.h"

namespace {

// How the samples of one pixel are laid out and made colours.
struct TSampleLayout {
    int components = 1;    // samples a pixel: 1 grey or an index, 3 RGB, 4 CMYK
    int bits = 8;          // 1, 2, 4, 8 or 16
    bool invert = false;   // /Decode [1 0 ...], or a stencil mask's 0 that paints black
    std::vector<ColourValue> palette;  // an indexed picture's colours; empty: the samples are colours
};

// One colour of components 8-bit samples (grey, RGB or CMYK, CMYK's ink
// taken off white as the JPEG decoder does) as a surface's word.
std::uint32_t ColourOf(const std::uint8_t* s, int components) {
    // Red, the first sample, goes into the lowest byte: 0x11 0x22 0x33 becomes 0x332211 under the
    // opaque bits. CMYK takes black off white first, then each ink, rounding down: K 55 leaves
    // 200, and C 51 makes red 200 * 204 / 255 = 160.
    switch (components) {
        case 1: return TPixelSurface::kOpaque | s[0] * 0x010101u;
        case 3: return TPixelSurface::kOpaque | static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[1]) << 8 | s[0];
        default: {
            const std::uint32_t white = 255u - s[3];
            return TPixelSurface::kOpaque | (white * (255u - s[2]) / 255) << 16 | (white * (255u - s[1]) / 255) << 8 |
                   white * (255u - s[0]) / 255;
        }
    }
}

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
    // This pass runs over the whole list first, so that [/DCTDecode /JPXDecode] is refused for its
    // JPEG 2000 and not for being nested.
    for (const std::string& f : filters) {
        if (f == "/JBIG2Decode") Fail("JBIG2-compressed page pictures are not read");
        if (f == "/JPXDecode") Fail("JPEG 2000 page pictures are not read");
    }
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const std::string& f = filters[i];
        if (f == "/DCTDecode" || f == "/DCT") {
            // DecodeJpegPicture gets the stream's raw bytes, so the JPEG must be the only filter;
            // this also lets DecodePdfPicture choose by filters[0] alone.
            if (filters.size() != 1) Fail("a JPEG page picture inside another compression is not read yet");
            continue;
        }
        if (f == "/CCITTFaxDecode" || f == "/CCF") {
            if (filters.size() != 1) Fail("a CCITT page picture inside another compression is not read yet");
            continue;
        }
        if (f != "/FlateDecode" && f != "/Fl" && f != "/LZWDecode" && f != "/LZW" && f != "/ASCIIHexDecode" && f != "/AHx" &&
            f != "/ASCII85Decode" && f != "/A85" && f != "/RunLengthDecode" && f != "/RL")
            Fail("the page's picture is compressed as " + f.substr(1) + ", which is not read");
    }
}

// The component count of a colour space whose samples are colours:
// DeviceGray, DeviceRGB, DeviceCMYK, their calibrated kinds, and ICCBased by
// its /N.
int ComponentsOf(QPDFObjectHandle space) {
    // Returns 1, 3 or 4, the counts ColourOf can take. /Indexed is refused here, so a palette's
    // base cannot be another palette.
    if (space.isName()) {
        const std::string name = space.getName();
        if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return 1;
        if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return 3;
        if (name == "/DeviceCMYK" || name == "/CMYK") return 4;
        Fail("the page's picture is in the colour space " + name.substr(1) + ", which is not read");
    }
    if (space.isArray() && space.getArrayNItems() >= 1 && space.getArrayItem(0).isName()) {
        const std::string kind = space.getArrayItem(0).getName();
        if (kind == "/CalGray") return 1;
        if (kind == "/CalRGB") return 3;
        // Only /N counts: the profile itself is not read, and the samples are taken as plain grey,
        // RGB or CMYK.
        if (kind == "/ICCBased" && space.getArrayNItems() == 2 && space.getArrayItem(1).isStream()) {
            QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
            if (n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3 || n.getIntValue() == 4))
                return static_cast<int>(n.getIntValue());
            Fail("the page's picture has an ICC colour space of other than 1, 3 or 4 components, which is not read");
        }
        Fail("the page's picture is in the colour space " + kind.substr(1) + ", which is not read");
    }
    Fail("the page's picture has no colour space it names plainly");
}

// A palette's table is a few hundred bytes; past this it is no table.
constexpr std::size_t kMostPaletteBytes = 64 * 1024;

// Collects a stream's bytes up to kMostPaletteBytes.
class TBoundedBytes final : public Pipeline {
public:
    TBoundedBytes() : Pipeline("palette", nullptr) {}
    void write(unsigned char const* data, size_t length) override {
        // bytes never grows past the limit, so the subtraction cannot wrap, as adding length to
        // the size might. With 65,000 bytes held, 536 more fit and 537 throw.
        if (length > kMostPaletteBytes - bytes.size()) throw std::length_error("the palette is too long");
        bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::string bytes;
};

// The colours of [/Indexed base hival table], each made as its base space's.
std::vector<ColourValue> PaletteOf(QPDFObjectHandle space) {
    if (space.getArrayNItems() != 4) Fail("the page's picture has a damaged palette");
    const int components = ComponentsOf(space.getArrayItem(1));
    QPDFObjectHandle high = space.getArrayItem(2), table = space.getArrayItem(3);
    if (!high.isInteger() || high.getIntValue() < 0 || high.getIntValue() > 255) Fail("the page's picture has a damaged palette");
    // hival is the largest index, not a count: 3 means 4 colours, 12 bytes over an RGB base.
    const std::size_t colours = static_cast<std::size_t>(high.getIntValue()) + 1;
    std::string bytes;
    if (table.isString()) {
        bytes = table.getStringValue();
    } else if (table.isStream()) {
        TBoundedBytes collected;
        bool attempted = false;
        bool ok = false;
        try {
            ok = table.pipeStreamData(&collected, &attempted, 0, qpdf_dl_generalized, true);
        } catch (const std::length_error&) {
            Fail("the page's picture has a damaged palette");
        }
        if (!ok) Fail("the page's picture has a damaged palette");
        bytes = std::move(collected.bytes);
    } else {
        Fail("the page's picture has a damaged palette");
    }
    // Spare bytes past the last colour are ignored; a short table must stop here, as the loop
    // below reads colours * components bytes without checking.
    if (bytes.size() < colours * static_cast<std::size_t>(components))
        Fail("the page's picture's palette has fewer colours than it says");
    std::vector<ColourValue> palette(colours);
    for (std::size_t i = 0; i < colours; ++i)
        palette[i] = ColourOf(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * static_cast<std::size_t>(components), components);
    return palette;
}

// The samples' meaning: their count a pixel, and a palette for an indexed picture.
void ReadColourSpace(QPDFObjectHandle space, TSampleLayout& layout) {
    // Tested before ComponentsOf, which would refuse /Indexed. Each sample is one index whatever
    // the base space, and a palette that is not empty is what marks the picture as indexed from
    // here on.
    if (space.isArray() && space.getArrayNItems() >= 1 && space.getArrayItem(0).isName() &&
        (space.getArrayItem(0).getName() == "/Indexed" || space.getArrayItem(0).getName() == "/I")) {
        layout.components = 1;
        layout.palette = PaletteOf(space);
        return;
    }
    layout.components = ComponentsOf(space);
}

// /Decode: absent or each pair [0 1] reads as stored; each [1 0] inverts.
// top: the sample's value that /Decode's 1 stands for (an index's largest).
bool InvertedBy(QPDFObjectHandle decode, int components, double top = 1) {
    if (decode.isNull()) return false;
    if (!decode.isArray() || decode.getArrayNItems() != 2 * components) Fail("the page's picture has a damaged /Decode");
    int plain = 0, inverted = 0;
    for (int i = 0; i < components; ++i) {
        QPDFObjectHandle low = decode.getArrayItem(2 * i), high = decode.getArrayItem(2 * i + 1);
        if (!low.isNumber() || !high.isNumber()) Fail("the page's picture has a damaged /Decode");
        const double l = low.getNumericValue(), h = high.getNumericValue();
        // For a 4-bit index top is 15, so [0 15] is plain and [15 0] inverted, while [0 1] matches
        // neither. Mixed RGB pairs such as [1 0 0 1 0 1] count 1 inverted and 2 plain, and are
        // refused.
        if (l == 0 && h == top) ++plain;
        else if (l == top && h == 0) ++inverted;
    }
    if (plain == components) return false;
    if (inverted == components) return true;
    Fail("the page's picture maps its samples by a /Decode other than as stored or inverted, which is not read");
}

// Receives the decoded samples from qpdf and writes each row, as it
// completes, into the surface: never more than the picture's rows.
class TSampleRows final : public Pipeline {
public:
    TSampleRows(TPixelSurface& picture, const TSampleLayout& layout, TWorkProgress* progress)
        : Pipeline("page picture", nullptr), picture_(picture), layout_(layout), progress_(progress) {
        // Each row starts on a byte of its own, so the bits round up: 10 pixels of 1 bit take 2
        // bytes, the last 6 bits unused.
        const std::size_t bits = static_cast<std::size_t>(picture.Width()) * layout.components * layout.bits;
        row_.resize((bits + 7) / 8);
    }

    // The chunks need not follow the rows: one may end inside a row or span several. With 2-byte
    // rows and a height of 2, a chunk of 5 bytes writes both rows and throws on the fifth byte.
    void write(unsigned char const* data, size_t length) override {
        try {
            while (length > 0) {
                if (rowsDone_ == picture_.Height()) {
                    // The flag outlives the exception, so the caller can name this reason even
                    // when qpdf reports only a failed stream.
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
    // A row only partly filled is not counted, so data that stops inside the last row leaves this
    // false.
    bool Complete() const { return rowsDone_ == picture_.Height(); }

    bool tooMuch = false;
    std::exception_ptr failure;  // what the progress threw, thrown again past qpdf

private:
    void WriteRow() {
        std::uint32_t* out = picture_.MutableRowWords(rowsDone_);
        const int width = picture_.Width();
        // XOR with 0xFF makes v into 255 - v, and in a byte of 1-bit samples turns all eight at
        // once.
        const std::uint8_t flip = layout_.invert ? 0xFF : 0x00;
        const std::uint8_t* in = row_.data();
        if (layout_.bits == 1 && layout_.components == 1 && layout_.palette.empty()) {
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted right by 7
                // - 2 = 5.
                const bool white = ((in[x >> 3] ^ flip) >> (7 - (x & 7)) & 1) != 0;
                out[x] = TPixelSurface::kOpaque | (white ? kWhite : kBlack);
            }
        } else if (layout_.bits == 8 && layout_.components == 1 && layout_.palette.empty()) {
            for (int x = 0; x < width; ++x) out[x] = TPixelSurface::kOpaque | (in[x] ^ flip) * 0x010101u;
        } else if (layout_.bits == 8 && layout_.components == 3) {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = TPixelSurface::kOpaque | static_cast<std::uint32_t>(in[2] ^ flip) << 16 |
                         static_cast<std::uint32_t>(in[1] ^ flip) << 8 | (in[0] ^ flip);
        } else {
            WriteAnyRow(out, width);
        }
        ++rowsDone_;
        if (rowsDone_ % 64 == 0) ReportDone(progress_, static_cast<std::uint64_t>(rowsDone_));
    }

    // Samples of any size, each read alone: 16-bit ones rounded to the
    // nearest 8-bit value, fewer bits stretched to 0-255; an index past the
    // palette's end takes its last colour, as PDF says.
    void WriteAnyRow(std::uint32_t* out, int width) const {
        const int bits = layout_.bits, components = layout_.components;
        const std::uint32_t top = bits == 16 ? 0xFFFFu : (1u << bits) - 1;
        std::size_t at = 0;  // the next sample's first bit
        std::uint8_t colour[4] = {};
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c, at += static_cast<std::size_t>(bits)) {
                std::uint32_t v;
                // 16-bit samples are stored high byte first. Smaller sizes divide 8, so a sample
                // never crosses a byte: the second 4-bit one has at = 4 and shifts by 8 - 4 - 4 =
                // 0.
                if (bits == 16) v = static_cast<std::uint32_t>(row_[at >> 3]) << 8 | row_[(at >> 3) + 1];
                else if (bits == 8) v = row_[at >> 3];
                else v = (row_[at >> 3] >> (8 - bits - (at & 7))) & top;
                // Inverted before the lookup, since an indexed picture's /Decode turns the index,
                // not the colour: 4-bit index 0 becomes 15.
                if (layout_.invert) v = top - v;
                if (!layout_.palette.empty()) {
                    out[x] = layout_.palette[std::min<std::size_t>(v, layout_.palette.size() - 1)];
                    continue;
                }
                // For 1, 2, 4 and 8 bits top divides 255, so the stretch is exact: 4-bit 7 gives
                // 119. Adding 32767 rounds 16-bit values: 32768 gives 128, not 127.
                colour[c] = static_cast<std::uint8_t>(bits == 16 ? (v * 255 + 32767) / 65535 : v * 255 / top);
            }
            if (layout_.palette.empty()) out[x] = ColourOf(colour, components);
        }
    }

    TPixelSurface& picture_;
    TSampleLayout layout_;
    TWorkProgress* progress_;
    std::vector<std::uint8_t> row_;
    std::size_t filled_ = 0;
    int rowsDone_ = 0;
};

// A JPEG's own colours are read, grey, YCbCr or RGB, and CMYK as the PDF's
// /Decode says its samples are: inverted (as Adobe writes them, and
// img2pdf marks them) or not.
TPixelSurface DecodeJpegPicture(QPDFObjectHandle picture, int width, int height, const TSampleLayout& layout,
                                const TDecodeLimits& limits) {
    if (!layout.palette.empty()) Fail("the page's picture is a JPEG with a palette, which is not read");
    const std::shared_ptr<Buffer> raw = picture.getRawStreamData();
    TMemorySource source(raw->getBuffer(), raw->getSize());
    const bool cmyk = layout.components == 4;
    // CMYK must be inverted before it becomes RGB, because the black sample multiplies the other
    // three; turning the finished colours would give another picture.
    TPixelSurface pixels = DecodeJpegAsStored(source, limits, cmyk && layout.invert);
    // Besides catching a false size, this keeps the inverting loop below, which uses the
    // dictionary's width and height, inside the surface.
    if (pixels.Width() != width || pixels.Height() != height)
        Fail("the page's picture is " + std::to_string(width) + " x " + std::to_string(height) + " but its JPEG is " +
             std::to_string(pixels.Width()) + " x " + std::to_string(pixels.Height()));
    // Grey and RGB can be turned after decoding, as each channel simply becomes 255 - v.
    if (layout.invert && !cmyk)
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
    // Must come before the casts to int, which rely on its largest side.
    CheckPictureSize(static_cast<std::uint64_t>(w.getIntValue()), static_cast<std::uint64_t>(h.getIntValue()), limits);
    const int width = static_cast<int>(w.getIntValue()), height = static_cast<int>(h.getIntValue());

    // Transparency would let the page show through: the picture alone is not the page.
    if (!dict.getKey("/SMask").isNull() || !dict.getKey("/Mask").isNull())
        Fail("the page's picture has transparency, which is not read yet");
    // Checked before the colour space, which a JPEG 2000 picture may leave out: it is then refused
    // for its compression.
    const std::vector<std::string> filters = FiltersOf(dict);
    RefuseUnread(filters);
    const bool mask = dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue();
    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
    TSampleLayout layout;
    // 0 stands for a missing or unreadable depth: the palette check or the one before allocation
    // refuses it, while other JPEG and CCITT pictures go on without it.
    layout.bits = mask && bits.isNull() ? 1 : bits.isInteger() ? static_cast<int>(bits.getIntValue()) : 0;
    if (mask) {
        // A stencil: 0 paints (black), 1 leaves the page white, as grey reads.
        layout.bits = 1;
        layout.invert = InvertedBy(dict.getKey("/Decode"), 1);
    } else {
        ReadColourSpace(dict.getKey("/ColorSpace"), layout);
        const bool indexed = !layout.palette.empty();
        if (indexed && (layout.bits < 1 || layout.bits > 8)) Fail("the page's picture has a damaged palette");
        const double top = indexed ? (1 << layout.bits) - 1 : 1;
        layout.invert = InvertedBy(dict.getKey("/Decode"), layout.components, top);
    }
    const std::string first = filters.empty() ? "" : filters[0];
    if (first == "/DCTDecode" || first == "/DCT") return DecodeJpegPicture(picture, width, height, layout, limits);
    if (first == "/CCITTFaxDecode" || first == "/CCF") {
        if (layout.components != 1 || !layout.palette.empty())
            Fail("the page's picture is CCITT-compressed in colours, which is not read");
        return DecodeCcittPicture(picture, width, height, layout.invert, limits);
    }
    // WriteAnyRow counts on these sizes: a 3-bit sample could cross a byte.
    if (!(layout.bits == 1 || layout.bits == 2 || layout.bits == 4 || layout.bits == 8 || layout.bits == 16))
        Fail("the page's picture has " + std::to_string(layout.bits) + "-bit samples, which are not read");

    // The pixels hold nothing meaningful until their rows are written, so the surface is returned
    // only after Complete() holds.
    TPixelSurface pixels = TPixelSurface::Unfilled(width, height);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(height));
    TSampleRows rows(pixels, layout, limits.progress);
    bool attempted = false;
    const bool ok = picture.pipeStreamData(&rows, &attempted, 0, qpdf_dl_generalized, true);
    // The order matters: a cancel and surplus data also leave ok false, and would be called damage
    // if ok were looked at first.
    if (rows.failure) std::rethrow_exception(rows.failure);
    if (rows.tooMuch) Fail("the page's picture holds more data than its size");
    // attempted false with filters present means qpdf passed the bytes on still compressed; with
    // no filters that is normal.
    if (!ok || (!attempted && !filters.empty())) Fail("the page's picture's data is damaged");
    if (!rows.Complete()) Fail(kEndsEarly);
    // Rows are reported by 64s, so a height of 100 would otherwise stop at 64.
    ReportDone(limits.progress, static_cast<std::uint64_t>(height));
    return pixels;
}
