/*
 * Checks that a source looks like a PDF, opens it in qpdf, and runs later work over the open
 * document. Work passes through two layers: the inner one turns exceptions into the program's
 * reasons, and the outer one then puts the source's own exception in their place if a read has
 * failed.
 */
#include "formats/pdf/pdf_document.h"

#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "core/picture/user_error.h"
#include "core/picture/work_progress.h"
#include "formats/page_error.h"
#include "formats/pdf/pdf_input.h"

namespace {

[[noreturn]] void Refuse(int page, const std::string& reason) {
    if (page > 0) throw TPageError(page, reason);
    throw TUserError(reason);
}

// The last handler takes any std::exception, std::bad_alloc included, so what must pass unchanged
// is caught before it.
void WithReasons(int page, const std::function<void()>& work) {
    try {
        work();
    } catch (const TUserError&) {
        throw;
    } catch (const TCancelled&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password) Refuse(page, "it needs a password");
        Refuse(page, "the PDF file is damaged: " + e.getMessageDetail());
    } catch (const std::exception& e) {
        Refuse(page, std::string("the PDF file is damaged: ") + e.what());
    }
}

}  // namespace

TPdfDocument::~TPdfDocument() = default;

bool TPdfDocument::SourceFailed() const { return input_ && input_->Failure(); }

void TPdfDocument::Run(int page, const std::function<void()>& work) {
    try {
        WithReasons(page, work);
    } catch (...) {
        // Whatever qpdf made of the source's failure, the failure is what passes.
        if (input_ && input_->Failure()) std::rethrow_exception(input_->Failure());
        throw;
    }
}

TPdfDocument::TPdfDocument(TByteSource& source) {
    // A header may start as late as offset 1023; its fifth byte is then at 1027, so 1028 bytes are
    // needed.
    std::uint8_t head[kPdfHeaderReach + 4] = {};
    const std::optional<std::size_t> got = source.ReadAt(0, head, sizeof head);
    if (!got || !HasPdfHeader(head, *got)) throw TUserError("not a PDF file");
    input_ = std::make_shared<TPdfInput>(source);
    pdf_.setSuppressWarnings(true);
    // input_ is already set here, so Run can find a read that failed during opening.
    Run(0, [&] { pdf_.processInputSource(input_); });
}
