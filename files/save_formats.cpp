#include "files/save_formats.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <iterator>
#include <vector>

#include "formats/bitmap/bitmap_codec.h"
#include "formats/png/png_encoder.h"
#include "formats/png/png_quick_encoder.h"

namespace {

constexpr std::string_view kBitmapSuffixes[] = {"bmp"};
constexpr std::string_view kPngSuffixes[] = {"png"};

// constexpr: the command line's options are built from these rows while
// the program starts, before any table built at run time would exist.
constexpr TSaveFormat kSaveFormats[] = {
    {"BMP", "image/bmp", kBitmapSuffixes, EncodeBitmap, nullptr, nullptr},
    {"PNG", "image/png", kPngSuffixes, EncodePng, EncodePng, EncodePngQuickly},
};

// PNG is offered first and given to names without a suffix: it keeps the
// same pixels in a fraction of a bitmap's bytes.
constexpr const TSaveFormat* kPreferredFormat = std::ranges::find(kSaveFormats, std::string_view("PNG"), &TSaveFormat::name);
static_assert(kPreferredFormat != std::end(kSaveFormats), "the preferred format is one of the rows");

}  // namespace

std::span<const TSaveFormat> SaveFormats() { return kSaveFormats; }

const TSaveFormat* SaveFormatFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    for (const TSaveFormat& format : kSaveFormats)
        for (const std::string_view known : format.suffixes)
            if (suffix.compare(QString::fromUtf8(known), Qt::CaseInsensitive) == 0) return &format;
    return nullptr;
}

QString SaveSuffixList() {
    QStringList suffixes;
    for (const TSaveFormat& format : kSaveFormats)
        for (const std::string_view suffix : format.suffixes) suffixes << '.' + QString::fromUtf8(suffix);
    const QString last = suffixes.takeLast();
    return suffixes.isEmpty() ? last : suffixes.join(", ") + " or " + last;
}

QStringList SaveDialogFilters() {
    const QMimeDatabase types;
    QStringList filters;
    for (const TSaveFormat& format : kSaveFormats) {
        QStringList patterns;
        for (const std::string_view suffix : format.suffixes) patterns << "*." + QString::fromUtf8(suffix);
        QString label = types.mimeTypeForName(QString::fromUtf8(format.mimeType)).comment();
        if (label.isEmpty()) label = QString::fromUtf8(format.name);  // a system without the type's description
        const QString filter = label + " (" + patterns.join(' ') + ')';
        if (&format == kPreferredFormat) {
            filters.prepend(filter);
        } else {
            filters << filter;
        }
    }
    return filters;
}

QString DefaultSaveSuffix() { return QString::fromUtf8(kPreferredFormat->suffixes.front()); }

QString SaveSuffixForFilter(const QString& filter) {
    const QStringList filters = SaveDialogFilters();
    const qsizetype at = filters.indexOf(filter);
    if (at < 0) return DefaultSaveSuffix();
    // The filters list the preferred format first, then the others in order.
    std::vector<const TSaveFormat*> order{kPreferredFormat};
    for (const TSaveFormat& format : kSaveFormats)
        if (&format != kPreferredFormat) order.push_back(&format);
    return QString::fromUtf8(order[static_cast<std::size_t>(at)]->suffixes.front());
}
