#pragma once

#include <QString>
#include <span>
#include <string>
#include <string_view>

#include "cli/batch_output.h"

// The ways --find writes what it found (--format NAME). Each is one row of
// OutputFormats(); the option's help, its check and its error are built from
// the rows, so that a new format is a row in output_formats.cpp and its
// writer. The rows are constants that live as long as the program: a pointer
// to one names its format. Copyable.
struct TOutputFormat {
    std::string_view name;    // as --format takes it: "csv"
    std::string_view help;    // its words in --help: "plain (x,y lines)"
    std::string_view header;  // what comes before the first picture, in UTF-8
    // Its lines name each picture: it takes only pictures named and left as
    // they are (no --place, --seed or --save), and even one is a batch.
    bool namesEachPicture;
    // Writes a picture's part of standard output, in UTF-8, through write
    // (false: a write failed); named: several pictures.
    bool (*report)(const TPictureReport& report, bool named, const TWriteText& write);
};

// Every output format, the default (plain lines) first.
std::span<const TOutputFormat> OutputFormats();

// The format --find uses without --format.
const TOutputFormat& DefaultOutputFormat();

// The row called name (exactly, as typed), or nullptr.
const TOutputFormat* OutputFormatNamed(const QString& name);

// The names, for an error: "plain, csv or json".
QString OutputFormatNames();

// The names with what each writes, for --help:
// "plain (x,y lines), csv or json (JSON Lines, one object a picture)".
QString OutputFormatHelp();
