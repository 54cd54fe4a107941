#include "cli/output_formats.h"

#include <QStringList>

#include "cli/batch_output.h"

namespace {

// constexpr: the command line's options are built from these rows while
// the program starts, before any table built at run time would exist.
constexpr TOutputFormat kOutputFormats[] = {
    {"plain", "plain (x,y lines)", "", false, PlainReport},
    {"csv", "csv", "picture,x,y\r\n", true, CsvReport},
    {"json", "json (JSON Lines, one object a picture)", "", true, JsonReport},
    {"summary", "summary (CSV, one row a picture: its squares found or its error)", "picture,squares,error\r\n", true, SummaryReport},
};

// "a, b or c".
QString Alternatives(QStringList words) {
    const QString last = words.takeLast();
    return words.isEmpty() ? last : words.join(", ") + " or " + last;
}

}  // namespace

std::span<const TOutputFormat> OutputFormats() { return kOutputFormats; }

const TOutputFormat& DefaultOutputFormat() { return kOutputFormats[0]; }

const TOutputFormat* OutputFormatNamed(const QString& name) {
    for (const TOutputFormat& format : kOutputFormats)
        if (name == QString::fromUtf8(format.name)) return &format;
    return nullptr;
}

QString OutputFormatNames() {
    QStringList names;
    for (const TOutputFormat& format : kOutputFormats) names << QString::fromUtf8(format.name);
    return Alternatives(names);
}

QString OutputFormatHelp() {
    QStringList words;
    for (const TOutputFormat& format : kOutputFormats) words << QString::fromUtf8(format.help);
    return Alternatives(words);
}
