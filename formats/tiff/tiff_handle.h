#pragma once

// Private to formats/: libtiff opened over a TByteSource.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <tiffio.h>

#include "formats/byte_source.h"

// A 16-bit field of the directory, or its default (0 for one that has none).
inline std::uint16_t Field16(TIFF* tiff, ttag_t tag) {
    std::uint16_t value = 0;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// One directory of a TIFF, open in libtiff as if it were the file's first:
// the header's link to the first directory is read as the page's own, so
// that libtiff reads that directory alone and never walks the chain (which
// would cost every page a walk from the first). Bytes come from the source
// at offsets (pread, or a copy from memory), never a whole file.
//
// libtiff's errors, and its warnings once Decoding() is called, are kept
// here, never printed: the handlers belong to this handle alone, so that
// many handles may work on many threads at once.
// Not copyable: libtiff holds its address.
class TTiffHandle {
public:
    // REQUIRES: source reads at offsets, nothing has been Read from it,
    // and it outlives the handle. Throws TUserError with the reason when
    // libtiff cannot open the directory, and what the source throws.
    TTiffHandle(TByteSource& source, std::uint64_t directory);
    ~TTiffHandle();
    TTiffHandle(const TTiffHandle&) = delete;
    TTiffHandle& operator=(const TTiffHandle&) = delete;

    TIFF* Tiff() const { return tiff_; }

    // From now on a warning refuses the page as an error does: it means a
    // pixel was lost or made up.
    void Decoding() {
        decoding_ = true;
        readPastEnd_ = readEndedEarly_ = false;  // a short read before spoke of tags the page did without
    }

    // After a libtiff call: throws what the source threw during it, then,
    // when the call failed (failed) or libtiff complained, TUserError with
    // the reason in plain words.
    void Check(bool failed);

    // Exactly size bytes at offset, as libtiff is shown them, read past
    // libtiff and its complaints: false, buffer then holding anything, when
    // the file ends first. Throws what the source throws.
    bool ReadExactly(std::uint64_t offset, void* buffer, std::size_t size);

private:
    static tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size);
    static tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t SeekProc(thandle_t handle, toff_t offset, int whence);
    static int CloseProc(thandle_t) { return 0; }
    static toff_t SizeProc(thandle_t handle);
    static int MapProc(thandle_t, void**, toff_t*) { return 0; }
    static void UnmapProc(thandle_t, void*, toff_t) {}
    static int OnMessage(TIFF*, void* handle, const char* module, const char* format, va_list arguments);
    static int OnWarning(TIFF*, void* handle, const char* module, const char* format, va_list arguments);
    std::string Reason() const;
    void ShowHeader(std::uint64_t offset, void* buffer, std::size_t count) const;

    TByteSource& source_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::uint8_t header_[16] = {};  // the file's header, linked to the page's directory
    std::size_t headerBytes_ = 0;
    TIFF* tiff_ = nullptr;
    bool decoding_ = false;
    std::string message_;            // libtiff's first complaint
    bool readPastEnd_ = false;       // a read started at or past the file's end
    bool readEndedEarly_ = false;    // a read ran into the file's end
    std::exception_ptr readFailure_;  // what the source threw, thrown again past libtiff
};
