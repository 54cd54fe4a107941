#include "cli/batch_output.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "core/lists/position_list.h"
#include "files/file_name_bytes.h"

namespace {

std::string CsvField(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Collects output and hands it on in pieces of about kPiece bytes: the
// memory a report takes stays that of one piece, however many squares.
class TPieces {
public:
    static constexpr std::size_t kPiece = 64 * 1024;

    explicit TPieces(const TWriteText& write) : write_(write) {}

    TPieces& Add(std::string_view text) {
        text_ += text;
        if (text_.size() >= kPiece) Pass();
        return *this;
    }
    // Hands on what is left; false if any piece failed.
    bool Finish() {
        if (!text_.empty()) Pass();
        return ok_;
    }

private:
    void Pass() {
        if (ok_) ok_ = write_(text_);
        text_.clear();
    }

    const TWriteText& write_;
    std::string text_;
    bool ok_ = true;
};

// A JSON string: names are made valid UTF-8 (ReversibleFileName), but a
// reason may come from elsewhere; anything that is not UTF-8 becomes U+FFFD
// rather than broken JSON.
std::string JsonString(const std::string& text) {
    return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// name as plain or csv writes it (written: name shown or reversible), with
// its page. A '#' that would make the name look like a page is escaped as
// these outputs escape bytes.
std::string NameField(QString written, int page) {
    static const QRegularExpression looksLikePage("#(page=[0-9]+)\\z");
    written.replace(looksLikePage, "\\x23\\1");
    if (page > 0) written += QString("#page=%1").arg(page);
    return written.toStdString();
}

}  // namespace

bool PlainReport(const TPictureReport& report, bool named, const TWriteText& write) {
    if (!report.error.empty()) return true;
    const std::string prefix = named ? NameField(ShownFileName(report.name), report.page) + ':' : std::string();
    TPieces out(write);
    for (const TCorner c : report.squares) out.Add(prefix).Add(FormatPosition(c.x, c.y)).Add("\n");
    return out.Finish();
}

// Each position "x,y" is already the row's two number fields.
bool CsvReport(const TPictureReport& report, bool /*named*/, const TWriteText& write) {
    if (!report.error.empty()) return true;
    const std::string name = CsvField(NameField(ReversibleFileName(report.name), report.page)) + ',';
    TPieces out(write);
    for (const TCorner c : report.squares) out.Add(name).Add(FormatPosition(c.x, c.y)).Add("\r\n");
    return out.Finish();
}

// Written by hand around the squares, in the compact form a JSON library
// gives, so that the array of squares is never built as a document.
bool JsonReport(const TPictureReport& report, bool /*named*/, const TWriteText& write) {
    TPieces out(write);
    out.Add("{\"picture\":").Add(JsonString(ReversibleFileName(report.name).toStdString()));
    if (report.page > 0) out.Add(",\"page\":").Add(std::to_string(report.page));
    if (!report.error.empty()) return out.Add(",\"error\":").Add(JsonString(report.error)).Add("}\n").Finish();
    out.Add(",\"width\":").Add(std::to_string(report.width)).Add(",\"height\":").Add(std::to_string(report.height));
    out.Add(",\"squares\":[");
    const char* separator = "";
    for (const TCorner c : report.squares) {
        out.Add(separator).Add("[").Add(FormatPosition(c.x, c.y)).Add("]");
        separator = ",";
    }
    return out.Add("]}\n").Finish();
}

// A row a picture, whether it was searched or not: a picture with no
// squares is there with 0, one not read with no count and its reason.
bool SummaryReport(const TPictureReport& report, bool /*named*/, const TWriteText& write) {
    const std::string name = CsvField(NameField(ReversibleFileName(report.name), report.page));
    const std::string count = report.error.empty() ? std::to_string(report.squares.size()) : std::string();
    return write(name + ',' + count + ',' + CsvField(report.error) + "\r\n");
}
