#include "formats/tiff/tiff_handle.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "formats/format_detail.h"

namespace {

// The most libtiff may allocate at once for a page (a strip's compressed
// bytes, say), however large the file says its parts are.
constexpr tmsize_t kMostSingleAllocation = tmsize_t{1} << 30;

struct TFreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

TTiffHandle::TTiffHandle(TByteSource& source, std::uint64_t directory) : source_(source) {
    size_ = source.Remaining().value_or(UINT64_MAX);
    const std::optional<std::size_t> got = source.ReadAt(0, header_, sizeof header_);
    if (!got) throw std::logic_error("TIFF pages are read from a source that reads at offsets");
    headerBytes_ = *got;
    // The link to the first directory: after 4 bytes in a classic TIFF,
    // after 8 in a BigTIFF ("II+\0" or "MM\0+").
    const bool bigEndian = header_[0] == 'M';
    const bool big = headerBytes_ >= 16 && header_[bigEndian ? 3 : 2] == 43;
    const int at = big ? 8 : 4, bytes = big ? 8 : 4;
    if (headerBytes_ < static_cast<std::size_t>(at + bytes)) Fail(kEndsEarly);
    for (int k = 0; k < bytes; ++k) header_[at + (bigEndian ? bytes - 1 - k : k)] = static_cast<std::uint8_t>(directory >> (8 * k));

    const std::unique_ptr<TIFFOpenOptions, TFreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMostSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnMessage, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, this);
    // "m": no mapping, every byte through ReadProc.
    tiff_ = TIFFClientOpenExt("TIFF", "rm", this, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc,
                              options.get());
    if (!tiff_) {
        if (readFailure_) std::rethrow_exception(readFailure_);
        Fail(Reason());
    }
    // A constructor that throws runs no destructor: the handle is closed here.
    try {
        Check(false);
    } catch (...) {
        TIFFClose(tiff_);
        throw;
    }
}

TTiffHandle::~TTiffHandle() {
    if (tiff_) TIFFClose(tiff_);
}

void TTiffHandle::Check(bool failed) {
    if (readFailure_) std::rethrow_exception(readFailure_);
    if (failed || !message_.empty()) Fail(Reason());
}

std::string TTiffHandle::Reason() const {
    if (readPastEnd_) return "the picture's data lies past the end of the file";
    if (readEndedEarly_) return kEndsEarly;
    // What the codecs say of data that stops short.
    for (const char* early : {"Premature EOF", "Premature end", "Not enough data", "not terminated", "Read error", "Can not read"})
        if (Contains(message_, early)) return kEndsEarly;
    if (message_.empty()) return "the TIFF data is damaged";
    return "the TIFF data is damaged (" + message_ + ")";
}

tmsize_t TTiffHandle::ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto& self = *static_cast<TTiffHandle*>(handle);
    if (size <= 0) return 0;
    if (self.position_ >= self.size_) {
        self.readPastEnd_ = true;
        return 0;
    }
    std::size_t count = 0;
    // No exception may cross the C library: it is kept, and thrown again
    // once libtiff has returned.
    try {
        count = self.source_.ReadAt(self.position_, buffer, static_cast<std::size_t>(size)).value_or(0);
    } catch (...) {
        self.readFailure_ = std::current_exception();
        return -1;
    }
    self.ShowHeader(self.position_, buffer, count);
    if (count < static_cast<std::size_t>(size)) self.readEndedEarly_ = true;
    self.position_ += count;
    return static_cast<tmsize_t>(count);
}

bool TTiffHandle::ReadExactly(std::uint64_t offset, void* buffer, std::size_t size) {
    if (offset > size_ || size > size_ - offset) return false;
    const std::size_t count = source_.ReadAt(offset, buffer, size).value_or(0);
    ShowHeader(offset, buffer, count);
    return count == size;
}

// The header as the handle shows it: linked to the page's directory.
void TTiffHandle::ShowHeader(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (offset >= headerBytes_) return;
    const auto from = static_cast<std::size_t>(offset);
    std::memcpy(buffer, header_ + from, std::min(count, headerBytes_ - from));
}

toff_t TTiffHandle::SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto& self = *static_cast<TTiffHandle*>(handle);
    if (whence == SEEK_SET) self.position_ = offset;
    else if (whence == SEEK_CUR) self.position_ += offset;
    else if (whence == SEEK_END) self.position_ = self.size_ + offset;
    else return static_cast<toff_t>(-1);
    return self.position_;
}

toff_t TTiffHandle::SizeProc(thandle_t handle) { return static_cast<TTiffHandle*>(handle)->size_; }

int TTiffHandle::OnMessage(TIFF*, void* handle, const char*, const char* format, va_list arguments) {
    auto& self = *static_cast<TTiffHandle*>(handle);
    if (self.message_.empty()) {
        char text[512] = {};
        std::vsnprintf(text, sizeof text, format, arguments);
        self.message_ = text[0] ? text : "an error without words";
    }
    return 1;  // handled: nothing reaches libtiff's global handler
}

int TTiffHandle::OnWarning(TIFF* tiff, void* handle, const char* module, const char* format, va_list arguments) {
    // Before the pixels, warnings are of tags (unknown ones, odd types)
    // that libtiff has read its way past.
    if (!static_cast<TTiffHandle*>(handle)->decoding_) return 1;
    return OnMessage(tiff, handle, module, format, arguments);
}
