#pragma once

// Private to formats/pdf/: a TByteSource as qpdf's input, read at offsets
// through a window of its own, so that qpdf's byte-at-a-time tokenising
// costs no system call a byte.

#include <qpdf/InputSource.hh>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "formats/byte_source.h"

class TPdfInput final : public InputSource {
public:
    // REQUIRES: source reads at offsets, its first byte is the file's first,
    // and it outlives this input.
    explicit TPdfInput(TByteSource& source);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { position_ = 0; }
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char) override;

    // What the source threw, which qpdf was handed as a plain failure (it
    // takes many failures for damage and repairs past them): thrown again
    // by whoever called qpdf, unchanged. nullptr: none.
    std::exception_ptr Failure() const { return failure_; }

private:
    // Makes the window hold the bytes at position_, if there are any; false
    // at the end.
    bool Fill();

    TByteSource& source_;
    std::uint64_t size_;
    qpdf_offset_t position_ = 0;
    std::vector<char> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowSize_ = 0;
    std::string name_ = "the PDF file";
    std::exception_ptr failure_;
};
