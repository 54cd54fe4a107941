#include "cli/batch_output.h"

#include <nlohmann/json.hpp>

#include "core/lists/position_list.h"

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

}  // namespace

std::string PlainReport(const TPictureReport& report, bool named) {
    if (!report.error.empty()) return {};
    const std::string prefix = named ? report.name.toStdString() + ':' : std::string();
    std::string text;
    for (const std::string& line : report.lines) text += prefix + line + '\n';
    return text;
}

// Each line "x,y" is already the row's two number fields.
std::string CsvReport(const TPictureReport& report, bool /*named*/) {
    if (!report.error.empty()) return {};
    const std::string name = CsvField(report.name.toStdString());
    std::string text;
    for (const std::string& line : report.lines) text += name + ',' + line + "\r\n";
    return text;
}

std::string JsonReport(const TPictureReport& report, bool /*named*/) {
    // ordered_json keeps the keys in the order they are set.
    nlohmann::ordered_json object;
    object["picture"] = report.name.toStdString();
    if (!report.error.empty()) {
        object["error"] = report.error;
    } else {
        object["width"] = report.width;
        object["height"] = report.height;
        nlohmann::ordered_json squares = nlohmann::ordered_json::array();
        for (const std::string& line : report.lines) {
            const std::optional<TCorner> corner = ParsePosition(line);
            if (corner) squares.push_back({corner->x, corner->y});
        }
        object["squares"] = std::move(squares);
    }
    // QString gives valid UTF-8, but a reason may come from elsewhere:
    // anything that is not UTF-8 becomes U+FFFD rather than broken JSON.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}
