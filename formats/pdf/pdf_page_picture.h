#pragma once

// Private to formats/pdf/: the one picture a scanned page is.

#include <qpdf/QPDFObjectHandle.hh>

// The image XObject that page's content draws, alone, upright and covering
// the page (as scanners and img2pdf write: "q W 0 0 H 0 0 cm /Im0 Do Q").
// Throws TUserError for a page that is not one scanned picture: "the page is
// not one scanned picture: it has text" (several pictures, drawings, no
// picture, a picture not covering the page), or one turned on the page,
// which is not read yet.
QPDFObjectHandle ScannedPictureOf(QPDFObjectHandle page);
