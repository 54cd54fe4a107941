/*
 * Builds the text of failure messages and prints it; FileFailure and InternalError return their
 * text unescaped, and PrintErrorLine passes whatever it gets through OneLine.
 */
#include "cli/error_line.h"

#include <QDir>

#include "files/file_name_bytes.h"

QString OneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : ShownFileName(text)) {
        // A UTF-16 unit, not a whole character: both halves of a surrogate pair reach the last
        // branch and are kept in order.
        const char16_t u = c.unicode();
        if (u == '\n') line += "\\n";
        else if (u == '\r') line += "\\r";
        else if (u == '\t') line += "\\t";
        else if (u < 0x20 || u == 0x7F) line += QString("\\x%1").arg(u, 2, 16, QChar('0'));
        // C1 controls, and the separators that some terminals and editors break lines at.
        else if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) line += QString("\\u%1").arg(u, 4, 16, QChar('0'));
        else line += c;
    }
    return line;
}

void PrintErrorLine(std::FILE* stream, const QString& text) {
    // The text is an argument, never the format, so a % in a file's name prints as itself.
    std::fprintf(stream, "blacksquares: %s\n", OneLine(text).toUtf8().constData());
}

QString FileFailure(const QString& path, const QString& reason, int page) {
    return QDir::toNativeSeparators(path) + (page > 0 ? QString("#page=%1").arg(page) : QString()) + ": " + reason;
}

QString InternalError(const std::exception& e) { return "internal error: " + QString::fromUtf8(e.what()); }
