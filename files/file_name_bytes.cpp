#include "files/file_name_bytes.h"

namespace {

constexpr char16_t kHeldByte = 0xDC00;  // + the byte, 0x80 ... 0xFF

// The byte that unit holds, or -1 for a unit that holds none. Only a low
// surrogate that no high one comes before (a pair is a real character).
int HeldByte(const QString& name, qsizetype i) {
    const char16_t u = name[i].unicode();
    if (u < kHeldByte + 0x80 || u > kHeldByte + 0xFF) return -1;
    if (i > 0 && QChar::isHighSurrogate(name[i - 1].unicode())) return -1;
    return u - kHeldByte;
}

// The length of the valid UTF-8 sequence at bytes[i], and its code point;
// 0 where none starts (overlong forms, surrogates and values past U+10FFFF
// are no UTF-8).
int Utf8At(const QByteArray& bytes, qsizetype i, char32_t& code) {
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char first = b(i);
    if (first < 0x80) {
        code = first;
        return 1;
    }
    int length = 0;
    char32_t least = 0;
    if (first >= 0xC2 && first <= 0xDF) length = 2, least = 0x80, code = first & 0x1F;
    else if (first >= 0xE0 && first <= 0xEF) length = 3, least = 0x800, code = first & 0x0F;
    else if (first >= 0xF0 && first <= 0xF4) length = 4, least = 0x10000, code = first & 0x07;
    else return 0;
    if (i + length > bytes.size()) return 0;
    for (int k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (b(i + k) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// name with each held byte written \xHH, and each backslash doubled when
// doubleBackslash.
QString Escaped(const QString& name, bool doubleBackslash) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int byte = HeldByte(name, i);
        if (byte >= 0) out += "\\x" + QString::number(byte, 16);  // 80 ... ff: always two digits, as control characters are written
        else if (doubleBackslash && name[i] == '\\') out += "\\\\";
        else out += name[i];
    }
    return out;
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = Utf8At(bytes, i, code);
        if (length == 0) {
            name += QChar(static_cast<char16_t>(kHeldByte + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(static_cast<char16_t>(code));
        }
        i += length;
    }
    return name;
}

QByteArray FileNameBytes(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype textStart = 0;  // the text since the last held byte, converted in one go
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int byte = HeldByte(name, i);
        if (byte < 0) continue;
        bytes += QStringView(name).mid(textStart, i - textStart).toUtf8();
        bytes += static_cast<char>(byte);
        textStart = i + 1;
    }
    return bytes + QStringView(name).mid(textStart).toUtf8();
}

QString FileNameOfUrl(const QUrl& url) {
    if (!url.host().isEmpty()) return url.toLocalFile();
    return FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString ShownFileName(const QString& name) { return Escaped(name, false); }

QString ReversibleFileName(const QString& name) { return Escaped(name, true); }
