#pragma once

// For tests that hold the program's TIFF reading to libtiff's: a file
// opened by libtiff with its errors and warnings counted, not printed, so
// that a read it complains of counts as one it does not give.

#include <tiffio.h>

#include <cstdarg>
#include <string>

// The file at path opened for reading, or nullptr; each complaint libtiff
// makes of it from now on adds one to complaints, which must outlive it.
inline TIFF* OpenCountingComplaints(const std::string& path, int& complaints) {
    const auto complain = [](TIFF*, void* count, const char*, const char*, va_list) {
        ++*static_cast<int*>(count);
        return 1;
    };
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, complain, &complaints);
    TIFFOpenOptionsSetWarningHandlerExtR(options, complain, &complaints);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    return tiff;
}
