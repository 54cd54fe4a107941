#pragma once

// Private to formats/pdf/: opening a PDF with qpdf, and qpdf's exceptions
// made the program's reasons.

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <functional>
#include <memory>

#include "formats/byte_source.h"

#include "formats/pdf/pdf_header.h"

class TPdfInput;

// A document open in qpdf. Not copyable: qpdf holds its input.
class TPdfDocument {
public:
    // Opens the document in source with qpdf's warnings kept quiet. Throws
    // TUserError as TPdfPageWalk's constructor says.
    explicit TPdfDocument(TByteSource& source);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    QPDF& Pdf() { return pdf_; }
    // True once reading the source has failed: its exception is no reason of
    // the document's, and passes as the source threw it.
    bool SourceFailed() const;

    // Runs work over the document, making what qpdf throws (QPDFExc,
    // std::exception) a TUserError with a plain reason, a TPageError when
    // page is above 0. What the source threw passes unchanged, whatever
    // qpdf made of it; TUserError, TCancelled and std::bad_alloc too.
    void Run(int page, const std::function<void()>& work);

private:
    QPDF pdf_;
    std::shared_ptr<TPdfInput> input_;
};
