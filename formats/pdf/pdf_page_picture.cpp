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
        } else if (!kStateOnly.contains(op)) {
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

// True when the picture drawn by ctm (the unit square) covers box, allowing
// a hundredth of a side for an encoder's rounding.
bool Covers(const TMatrix& ctm, const std::array<double, 4>& box) {
    const double tx = std::max(1.0, (box[2] - box[0]) / 100), ty = std::max(1.0, (box[3] - box[1]) / 100);
    return std::abs(ctm[4] - box[0]) <= tx && std::abs(ctm[4] + ctm[0] - box[2]) <= tx && std::abs(ctm[5] - box[1]) <= ty &&
           std::abs(ctm[5] + ctm[3] - box[3]) <= ty;
}

}  // namespace

QPDFObjectHandle ScannedPictureOf(QPDFObjectHandle pageObject) {
    QPDFPageObjectHelper page(pageObject);
    TContentWalk walk;
    QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(pageObject.getOwningQPDF(), ContentOf(page)), &walk);
    if (walk.text) Fail(std::string(kNotOne) + "it has text");
    if (walk.inlinePicture) Fail(std::string(kNotOne) + "it has a picture inside its drawing, which is not read");
    if (walk.draws.size() > 1) Fail(std::string(kNotOne) + "it has several pictures");
    if (walk.drawing) Fail(std::string(kNotOne) + "it has drawings");
    if (walk.draws.empty()) Fail(std::string(kNotOne) + "it has no picture");
    const TContentWalk::TDraw& draw = walk.draws.front();
    QPDFObjectHandle xobjects = page.getAttribute("/Resources", false).getKeyIfDict("/XObject");
    QPDFObjectHandle picture = xobjects.getKeyIfDict(draw.name);
    if (!picture.isStream()) Fail("the page draws a picture it does not have");
    if (!picture.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
        Fail(std::string(kNotOne) + "it draws a form, not a picture");
    const TMatrix& m = draw.ctm;
    if (m[1] != 0 || m[2] != 0 || m[0] <= 0 || m[3] <= 0)
        Fail("the page's picture is turned or mirrored on the page, which is not read yet");
    if (!Covers(m, ShownBox(page))) Fail(std::string(kNotOne) + "its picture does not cover the page");
    return picture;
}
