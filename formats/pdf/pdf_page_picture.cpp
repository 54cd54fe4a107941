#include "formats/pdf/pdf_page_picture.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/format_detail.h"

namespace {

// A scanned page draws its picture in a few dozen bytes; content past this
// is no scanned page, and is never decoded further (a Flate bomb stops here).
constexpr std::size_t kMostContentBytes = 64 * 1024;

constexpr const char* kNotOne = "the page is not one scanned picture: ";

// PDF's matrix [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
using TMatrix = std::array<double, 6>;
constexpr TMatrix kIdentity = {1, 0, 0, 1, 0, 0};

// m then n: the matrix that applies m first (PDF's "m × n").
TMatrix Then(const TMatrix& m, const TMatrix& n) {
    return {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3],        m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

// Collects a content stream's bytes up to kMostContentBytes.
class TBoundedContent final : public Pipeline {
public:
    TBoundedContent() : Pipeline("page content", nullptr) {}
    void write(unsigned char const* data, size_t length) override {
        if (length > kMostContentBytes - bytes.size()) {
            tooLong = true;
            throw std::length_error("the page's content is too long");
        }
        bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::string bytes;
    bool tooLong = false;
};

// Operators that change only how later drawing is done, never draw.
const std::set<std::string> kStateOnly = {"w", "J", "j", "M", "d", "ri", "i", "gs", "re", "W", "W*", "n"};
// Operators of text.
bool IsText(const std::string& op) {
    return op == "BT" || op == "ET" || (!op.empty() && op[0] == 'T') || op == "'" || op == "\"";
}

class TContentWalk final : public QPDFObjectHandle::ParserCallbacks {
public:
    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator()) {
            if (object.isInlineImage()) return;  // BI's data: its ID/EI operators say it
            operands_.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        std::vector<QPDFObjectHandle> operands;
        operands.swap(operands_);
        if (op == "q") {
            saved_.push_back(ctm_);
        } else if (op == "Q") {
            if (!saved_.empty()) {
                ctm_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm") {
            TMatrix m{};
            if (operands.size() != 6) Fail(std::string(kNotOne) + "its drawing is damaged");
            for (std::size_t i = 0; i < 6; ++i) {
                if (!operands[i].isNumber()) Fail(std::string(kNotOne) + "its drawing is damaged");
                m[i] = operands[i].getNumericValue();
            }
            ctm_ = Then(m, ctm_);
        } else if (op == "Do") {
            if (operands.size() != 1 || !operands[0].isName()) Fail(std::string(kNotOne) + "its drawing is damaged");
            draws.push_back({operands[0].getName(), ctm_});
        } else if (op == "BI" || op == "ID" || op == "EI") {
            inlinePicture = true;
        } else if (IsText(op)) {
            text = true;
        } else if (kStateOnly.count(op) == 0) {
            drawing = true;
        }
    }
    void handleEOF() override {}

    struct TDraw {
        std::string name;
        TMatrix ctm;
    };
    std::vector<TDraw> draws;
    bool text = false, drawing = false, inlinePicture = false;

private:
    TMatrix ctm_ = kIdentity;
    std::vector<TMatrix> saved_;
    std::vector<QPDFObjectHandle> operands_;
};

// The page's content streams, one after another, bounded.
std::string ContentOf(QPDFPageObjectHelper& page) {
    std::vector<QPDFObjectHandle> streams = page.getPageContents();
    std::string bytes;
    for (QPDFObjectHandle& stream : streams) {
        TBoundedContent content;
        bool attempted = false;
        const bool ok = stream.pipeStreamData(&content, &attempted, 0, qpdf_dl_generalized, true);
        if (content.tooLong || bytes.size() + content.bytes.size() > kMostContentBytes)
            Fail(std::string(kNotOne) + "it draws far more than one picture");
        if (!ok || !attempted) Fail("the page's content is damaged");
        bytes += content.bytes;
        bytes += '\n';
    }
    return bytes;
}

// The box a viewer shows: the crop box, else the media box.
std::array<double, 4> ShownBox(QPDFPageObjectHelper& page) {
    QPDFObjectHandle box = page.getCropBox(false, false);
    if (!box.isArray() || box.getArrayNItems() != 4) box = page.getMediaBox(false);
    if (!box.isArray() || box.getArrayNItems() != 4) Fail("the page has no size");
    std::array<double, 4> b{};
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle n = box.getArrayItem(i);
        if (!n.isNumber()) Fail("the page has no size");
        b[static_cast<std::size_t>(i)] = n.getNumericValue();
    }
    return {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
}

// The box a matrix draws the unit square into: {left, bottom, right, top}.
std::array<double, 4> BoxOf(const TMatrix& m) {
    const double xs[] = {m[4], m[4] + m[0], m[4] + m[2], m[4] + m[0] + m[2]};
    const double ys[] = {m[5], m[5] + m[1], m[5] + m[3], m[5] + m[1] + m[3]};
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
}

// True when a and b are the same edge, allowing a hundredth of side for an
// encoder's rounding (at least a point).
bool Near(double a, double b, double side) { return std::abs(a - b) <= std::max(1.0, side / 100); }

// True when the box drawn covers box, as Near allows.
bool Covers(const std::array<double, 4>& drawn, const std::array<double, 4>& box) {
    const double w = box[2] - box[0], h = box[3] - box[1];
    return Near(drawn[0], box[0], w) && Near(drawn[2], box[2], w) && Near(drawn[1], box[1], h) && Near(drawn[3], box[3], h);
}

// The EXIF orientation (picture_orientation.h) that stands a picture drawn
// by m as it shows on the page: its first row and first column found where
// the matrix puts them (a picture's first row is the unit square's top).
// 0: turned by other than quarter turns, or flattened to a line.
int OrientationOf(const TMatrix& m) {
    const double scale = std::max({std::abs(m[0]), std::abs(m[1]), std::abs(m[2]), std::abs(m[3])});
    const auto zero = [&](double v) { return std::abs(v) <= scale * 1e-6; };
    if (scale == 0) return 0;
    if (zero(m[1]) && zero(m[2]) && !zero(m[0]) && !zero(m[3])) {
        if (m[0] > 0) return m[3] > 0 ? 1 : 4;
        return m[3] > 0 ? 2 : 3;
    }
    if (zero(m[0]) && zero(m[3]) && !zero(m[1]) && !zero(m[2])) {
        if (m[1] > 0) return m[2] < 0 ? 8 : 7;
        return m[2] > 0 ? 6 : 5;
    }
    return 0;
}

// The bands of one scan, top first, when draws stack exactly on the page
// (each upright, as wide as the others and at their left, each band's
// bottom the next one's top, at one scale of pixels); else empty.
std::vector<std::size_t> BandsTopFirst(const std::vector<TContentWalk::TDraw>& draws, std::vector<QPDFObjectHandle>& pictures) {
    std::vector<std::size_t> order(draws.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (OrientationOf(draws[i].ctm) != 1) return {};
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return draws[a].ctm[5] > draws[b].ctm[5]; });
    const TMatrix& top = draws[order.front()].ctm;
    const auto rows = [&](std::size_t i) { return pictures[i].getDict().getKey("/Height").getIntValue(); };
    const double pointsARow = top[3] / static_cast<double>(std::max<long long>(1, rows(order.front())));
    for (std::size_t k = 0; k < order.size(); ++k) {
        const TMatrix& m = draws[order[k]].ctm;
        QPDFObjectHandle dict = pictures[order[k]].getDict(), first = pictures[order.front()].getDict();
        if (dict.getKey("/Width").unparse() != first.getKey("/Width").unparse() ||
            dict.getKey("/ColorSpace").unparseResolved() != first.getKey("/ColorSpace").unparseResolved() ||
            dict.getKey("/BitsPerComponent").unparse() != first.getKey("/BitsPerComponent").unparse())
            return {};
        if (!Near(m[4], top[4], top[0]) || !Near(m[0], top[0], top[0])) return {};
        if (std::abs(m[3] - pointsARow * static_cast<double>(rows(order[k]))) > std::max(pointsARow, m[3] / 100)) return {};
        if (k > 0) {
            const TMatrix& above = draws[order[k - 1]].ctm;
            if (std::abs(m[5] + m[3] - above[5]) > pointsARow / 2) return {};  // a gap or an overlap
        }
    }
    return order;
}

}  // namespace

TScannedPage ScannedPictureOf(QPDFObjectHandle pageObject) {
    QPDFPageObjectHelper page(pageObject);
    TContentWalk walk;
    QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(pageObject.getOwningQPDF(), ContentOf(page)), &walk);
    if (walk.text) Fail(std::string(kNotOne) + "it has text");
    if (walk.inlinePicture) Fail(std::string(kNotOne) + "it has a picture inside its drawing, which is not read");
    if (walk.drawing) Fail(std::string(kNotOne) + "it has drawings");
    if (walk.draws.empty()) Fail(std::string(kNotOne) + "it has no picture");
    QPDFObjectHandle xobjects = page.getAttribute("/Resources", false).getKeyIfDict("/XObject");
    std::vector<QPDFObjectHandle> pictures;
    for (const TContentWalk::TDraw& draw : walk.draws) {
        QPDFObjectHandle picture = xobjects.getKeyIfDict(draw.name);
        if (!picture.isStream()) Fail("the page draws a picture it does not have");
        if (!picture.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            Fail(std::string(kNotOne) + "it draws a form, not a picture");
        if (!picture.getDict().getKey("/Height").isInteger()) Fail("the page's picture has no size");
        pictures.push_back(picture);
    }
    const std::array<double, 4> shown = ShownBox(page);
    if (pictures.size() > 1) {
        const std::vector<std::size_t> bands = BandsTopFirst(walk.draws, pictures);
        if (bands.empty()) Fail(std::string(kNotOne) + "it has several pictures that are not bands of one scan");
        const TMatrix &top = walk.draws[bands.front()].ctm, &bottom = walk.draws[bands.back()].ctm;
        if (!Covers({top[4], bottom[5], top[4] + top[0], top[5] + top[3]}, shown))
            Fail(std::string(kNotOne) + "its pictures do not cover the page");
        TScannedPage scanned;
        for (std::size_t i : bands) scanned.bands.push_back(pictures[i]);
        return scanned;
    }
    const TMatrix& m = walk.draws.front().ctm;
    const int orientation = OrientationOf(m);
    if (orientation == 0) Fail("the page's picture is turned on the page by other than quarter turns, which is not read");
    if (!Covers(BoxOf(m), shown)) Fail(std::string(kNotOne) + "its picture does not cover the page");
    return {{pictures.front()}, orientation};
}
