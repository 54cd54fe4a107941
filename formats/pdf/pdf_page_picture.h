#pragma once

// Private to formats/pdf/: the one picture a scanned page is.

#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

// A scanned page: its picture, or the bands of one scan, and how the
// picture stands on the page.
struct TScannedPage {
    std::vector<QPDFObjectHandle> bands;  // top first; one for a page of one picture
    int orientation = 1;                   // EXIF's (picture_orientation.h): what stands it as the page shows it
};

// The image XObject that page's content draws, alone, covering the page (as
// scanners and img2pdf write: "q W 0 0 H 0 0 cm /Im0 Do Q"), turned or
// mirrored in quarter turns; or the bands of one scan stacked exactly, top
// to bottom, upright, of one width and colour space. Throws TUserError for a
// page that is not one scanned picture: "the page is not one scanned
// picture: it has text" (pictures that are not bands of one scan, drawings,
// no picture, a picture not covering the page), or one turned by other than
// quarter turns.
TScannedPage ScannedPictureOf(QPDFObjectHandle page);
