#pragma once

#include <QString>
#include <string>
#include <vector>

// What --find made of one picture.
struct TPictureReport {
    QString name;                    // as named on the command line
    std::string error;               // why it could not be read; empty: it was read and searched
    int width = 0, height = 0;       // once read
    std::vector<std::string> lines;  // "x,y": the lines the search added to a fresh find list
};

// A picture's part of standard output in each output format (the writers of
// OutputFormats()), in UTF-8:
//   plain  "x,y\n" a square, or "NAME:x,y\n" when named (several pictures);
//   csv    "NAME,x,y\r\n" a square, rows ending in CR LF and the name quoted
//          when it holds a comma, a quote, CR or LF (RFC 4180), after the
//          format's header row "picture,x,y\r\n";
//   json   one line {"picture":NAME,"width":W,"height":H,"squares":[[x,y],...]},
//          or {"picture":NAME,"error":REASON} for a picture not read.
// A failed picture gives nothing in plain and csv: its line goes to standard
// error only.
std::string PlainReport(const TPictureReport& report, bool named);
std::string CsvReport(const TPictureReport& report, bool named);
std::string JsonReport(const TPictureReport& report, bool named);
