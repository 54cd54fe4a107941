#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture/corner.h"

// What --find made of one picture.
struct TPictureReport {
    QString name;                   // as named on the command line
    int page = 0;                   // its page, from 1, in a file of several pages; 0: the file's one picture
    std::string error;              // why it could not be read; empty: it was read and searched
    int width = 0, height = 0;      // once read
    std::vector<TCorner> squares;   // the corners found, in the order a fresh find list gets their lines
};

// Takes the next piece of output; false: it could not be written, and the
// writer stops.
using TWriteText = std::function<bool(std::string_view text)>;

// A picture's part of standard output in each output format (the writers of
// OutputFormats()), in UTF-8, handed to write in pieces of a bounded size,
// so that the text of millions of squares is never held whole:
//   plain  "x,y\n" a square, or "NAME:x,y\n" when named (several pictures);
//   csv    "NAME,x,y\r\n" a square, rows ending in CR LF and the name quoted
//          when it holds a comma, a quote, CR or LF (RFC 4180), after the
//          format's header row "picture,x,y\r\n";
//   json   one line {"picture":NAME,"width":W,"height":H,"squares":[[x,y],...]},
//          or {"picture":NAME,"error":REASON} for a picture not read;
//   summary  one CSV row a picture, "NAME,N,\r\n" with N its squares found,
//          or "NAME,,REASON\r\n" for a picture not read (no count: it was
//          not searched), the name and the reason quoted as csv quotes, after
//          the header row "picture,squares,error\r\n".
// A name's bytes that are no UTF-8 are written \xhh: as they are shown in
// plain (ShownFileName), and in csv and json with each backslash doubled
// besides (ReversibleFileName), so that the file's name can be had back.
// A page of a file of several pages is NAME#page=N in plain, csv and summary (the
// open parameter PDF viewers and browsers read), and in json NAME with
// "page":N right after it (on an error object too). So that the page is
// never read from a file's own name, plain, csv and summary write the '#' of a name
// that itself ends in "#page=" and digits as \x23, whatever its pages.
// A failed picture gives nothing in plain and csv: its line goes to standard
// error only. Gives back false when a write failed.
bool PlainReport(const TPictureReport& report, bool named, const TWriteText& write);
bool CsvReport(const TPictureReport& report, bool named, const TWriteText& write);
bool JsonReport(const TPictureReport& report, bool named, const TWriteText& write);
bool SummaryReport(const TPictureReport& report, bool named, const TWriteText& write);
