#pragma once

// What the parts of TMemo (memo*.cpp: its text and cursor, its drawing, its
// keys, its mouse) share. Private to the lists' text box.

#include <QString>
#include <QtGlobal>
#include <cstddef>

namespace memo_detail {

// The space between the frame and the text, as a plain text edit leaves it.
inline constexpr qreal kMargin = 4;
// Lines laid out and kept; more are dropped (a screenful is a dozen).
inline constexpr std::size_t kLayoutsKept = 512;
// How often a drag held above or below the box scrolls it by a line.
inline constexpr int kAutoScrollMs = 50;

// Pasted or committed text with every line break as this box's: a line
// separator, a paragraph separator, CR LF and a lone CR each start a line.
QString WithLineBreaks(QString text);

}  // namespace memo_detail
