#pragma once

#include <QString>
#include <cstdint>

// The window's title after a search. For an opened picture it keeps the
// picture's own title (its name, and the page of a document) beside the
// squares found and the time, so that the count and the name stay in sight
// together: "page03.png — 5 squares — 00.005". With no picture title (the
// built-in picture) it is the search's time alone, as it always was.
QString SearchTitle(const QString& pictureTitle, std::int64_t squares, const QString& elapsed);
