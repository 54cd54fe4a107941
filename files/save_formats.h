#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "formats/byte_sink.h"

// The formats that pictures are saved in: only those that keep every pixel
// as it is, so that a saved picture is searched exactly as it was shown.
// Each is one row of SaveFormats(); what lists them (the check of a file
// name, the command line's help and errors, the Save dialog's filters) is
// built from the rows, so that a new format is a row in save_formats.cpp
// and its encoder in formats/. The rows are constants that live as long as the program:
// a pointer to one names its format. Copyable.
struct TSaveFormat {
    std::string_view name;                       // as a user knows it: "PNG"
    std::string_view mimeType;                   // the Save dialog's label comes from it: "image/png"
    std::span<const std::string_view> suffixes;  // file name endings, lower case, without the dot
    // The file's bytes for picture. Throws std::length_error with the
    // reason for a picture the format cannot hold, std::bad_alloc when the
    // file does not fit in memory.
    std::vector<std::uint8_t> (*encode)(const TPixelSurface& picture);
    // The same bytes handed out as they are made, never held whole, where
    // the format's encoder can (nullptr: encode it is).
    void (*stream)(const TPixelSurface& picture, const TWriteBytes& write);
    // A file of the same pixels made for speed over size, for pages looked
    // at and thrown away (nullptr: stream, or encode, it is).
    void (*quickStream)(const TPixelSurface& picture, const TWriteBytes& write);
};

// Every save format, in the order that texts name them.
std::span<const TSaveFormat> SaveFormats();

// The row whose suffix path's name ends in (in any letter case), or nullptr.
const TSaveFormat* SaveFormatFor(const QString& path);

// The suffixes that saving takes, for texts: ".bmp or .png".
QString SaveSuffixList();

// The Save dialog's name filters, one a format, the preferred format first:
// "PNG image (*.png)", with the system's own name for the type.
QStringList SaveDialogFilters();

// The suffix a file name typed without one gets: "png" (lossless and small).
QString DefaultSaveSuffix();

// The suffix a name typed without one gets while filter, one of
// SaveDialogFilters(), is chosen: that format's first; DefaultSaveSuffix()
// for any other text.
QString SaveSuffixForFilter(const QString& filter);
