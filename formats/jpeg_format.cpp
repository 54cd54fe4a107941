// JPEG through libjpeg-turbo: every warning (data that ends early, corrupt
// data) refuses the picture, rows decoded straight into the surface as
// R, G, B, 0xFF.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "formats/format_detail.h"
#include "formats/picture_formats.h"
#include "formats/picture_orientation.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// The most scans a progressive JPEG may have. Each scan costs another pass
// over the whole picture's coefficients; encoders write about 10, and 64
// leaves room for any sensible script while keeping a file made of scans
// that add nothing from costing a hundred passes (libjpeg-turbo's own tools
// stop such files the same way).
constexpr int kMostProgressiveScans = 64;

struct TJpegState {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr input{};
    jpeg_progress_mgr scans{};
    std::jmp_buf jump{};
    std::string reason;
    bool outOfMemory = false;
    std::exception_ptr readFailure;  // what the source threw, thrown again past the library
    TByteSource* source = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(kBufferSize);
    std::vector<JSAMPLE> cmykRow;
    bool cmykInverted = true;  // Adobe's CMYK, each sample 255 less the ink
};

TJpegState& StateOf(j_common_ptr cinfo) { return *static_cast<TJpegState*>(cinfo->client_data); }
TJpegState& StateOf(j_decompress_ptr cinfo) { return *static_cast<TJpegState*>(cinfo->client_data); }

[[noreturn]] void Stop(TJpegState& state, std::string reason) {
    state.reason = std::move(reason);
    std::longjmp(state.jump, 1);
}

std::string MessageOf(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX] = {};
    cinfo->err->format_message(cinfo, text);
    return text;
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    TJpegState& state = StateOf(cinfo);
    switch (cinfo->err->msg_code) {
    case JERR_OUT_OF_MEMORY: state.outOfMemory = true; Stop(state, "out of memory");
    case JERR_NO_SOI: Stop(state, "not a JPEG file");
    case JERR_IMAGE_TOO_BIG:
        Stop(state, "a " + std::to_string(state.cinfo.image_width) + " x " + std::to_string(state.cinfo.image_height) +
                        " picture is larger than JPEG reading allows (" + std::to_string(JPEG_MAX_DIMENSION) + " pixels a side)");
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF: Stop(state, kEndsEarly);
    // Valid JPEGs that the library, built for 8-bit samples, does not read.
    case JERR_BAD_PRECISION:
        if (cinfo->err->msg_parm.i[0] == 12 || cinfo->err->msg_parm.i[0] == 16)
            Stop(state, std::to_string(cinfo->err->msg_parm.i[0]) + "-bit JPEG samples are not supported");
        Stop(state, "the JPEG data is damaged (" + MessageOf(cinfo) + ")");
    default: Stop(state, "the JPEG data is damaged (" + MessageOf(cinfo) + ")");
    }
}

// A warning means pixels were lost or guessed: it refuses the picture.
// Trace messages (level 1 and up) say nothing about the data.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    TJpegState& state = StateOf(cinfo);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) Stop(state, kEndsEarly);
    Stop(state, "the JPEG data is damaged (" + MessageOf(cinfo) + ")");
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    TJpegState& state = StateOf(cinfo);
    std::size_t count = 0;
    // No exception may cross the C library: it is kept, and the jump made
    // only once the handler has ended.
    try {
        count = state.source->Read(state.buffer.data(), state.buffer.size());
    } catch (...) {
        state.readFailure = std::current_exception();
    }
    if (state.readFailure) Stop(state, "reading failed");
    // The library's own answer to the end is a made-up end marker and a
    // picture completed in grey: here the end is the end.
    if (count == 0) Stop(state, kEndsEarly);
    state.input.next_input_byte = state.buffer.data();
    state.input.bytes_in_buffer = count;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    TJpegState& state = StateOf(cinfo);
    while (count > 0) {
        if (state.input.bytes_in_buffer == 0) FillInput(cinfo);
        const auto step = std::min(static_cast<std::size_t>(count), state.input.bytes_in_buffer);
        state.input.next_input_byte += step;
        state.input.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

std::uint16_t Exif16(const std::uint8_t* p, bool big) { return big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]; }
std::uint32_t Exif32(const std::uint8_t* p, bool big) {
    return big ? static_cast<std::uint32_t>(Exif16(p, true)) << 16 | Exif16(p + 2, true)
               : static_cast<std::uint32_t>(Exif16(p + 2, false)) << 16 | Exif16(p, false);
}

// The EXIF orientation (1 to 8) in the first IFD, 1 when there is none.
int ExifOrientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
        const std::uint8_t* tiff = m->data + 6;
        const std::size_t size = m->data_length - 6;
        const bool big = tiff[0] == 'M';
        if (!(tiff[0] == tiff[1] && (big || tiff[0] == 'I')) || Exif16(tiff + 2, big) != 42) return 1;
        const std::uint32_t ifd = Exif32(tiff + 4, big);
        if (ifd > size || size - ifd < 2) return 1;
        const std::uint16_t entries = Exif16(tiff + ifd, big);
        for (std::uint32_t k = 0; k < entries; ++k) {
            const std::uint64_t at = ifd + 2 + 12ull * k;
            if (at + 12 > size) return 1;
            if (Exif16(tiff + at, big) == 0x0112) {
                const int value = Exif16(tiff + at + 8, big);
                return value >= 1 && value <= 8 ? value : 1;
            }
        }
        return 1;
    }
    return 1;
}

// Called by the library as it reads: stops a progressive JPEG past its
// kMostProgressiveScans-th scan, before its work grows any further.
void OnProgress(j_common_ptr common) {
    const auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->progressive_mode && cinfo->input_scan_number > kMostProgressiveScans)
        Stop(StateOf(cinfo), "a progressive JPEG of more than " + std::to_string(kMostProgressiveScans) +
                                 " scans, more than reading allows");
}

// Everything that may jump back here through longjmp: no local of it has a
// destructor. Returns false with state.reason set when the library stopped.
bool Decompress(TJpegState& state, const TDecodeLimits& limits, TPixelSurface& picture, int& orientation) {
    if (setjmp(state.jump)) return false;
    jpeg_decompress_struct& cinfo = state.cinfo;
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    CheckPictureSize(cinfo.image_width, cinfo.image_height, limits);
    orientation = ExifOrientation(cinfo);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;  // RGBA: the fourth byte is 0xFF
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width), height = static_cast<int>(cinfo.output_height);
    if (cmyk) state.cmykRow.resize(4 * static_cast<std::size_t>(width));
    picture = TPixelSurface::Unfilled(width, height);
    ReportTotal(limits.progress, static_cast<std::uint64_t>(height));
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        std::uint32_t* out = picture.MutableRowWords(y);
        JSAMPROW row = cmyk ? state.cmykRow.data() : reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) Stop(state, kEndsEarly);
        if (cmyk) {  // as Qt: Adobe's inverted CMYK, each channel times K
            if (!state.cmykInverted)
                for (JSAMPLE& sample : state.cmykRow) sample = static_cast<JSAMPLE>(255 - sample);
            const JSAMPLE* p = state.cmykRow.data();
            for (int x = 0; x < width; ++x, p += 4) {
                const std::uint32_t k = p[3];
                out[x] = TPixelSurface::kOpaque | (k * p[2] / 255) << 16 | (k * p[1] / 255) << 8 | k * p[0] / 255;
            }
        }
        if (y % 64 == 0) ReportDone(limits.progress, static_cast<std::uint64_t>(y));
    }
    jpeg_finish_decompress(&cinfo);
    ReportDone(limits.progress, static_cast<std::uint64_t>(height));
    return true;
}

bool LooksLikeJpeg(std::span<const std::uint8_t> head) {
    return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// The picture's pixels as stored, and its EXIF orientation.
TPixelSurface DecodeJpegStored(TByteSource& source, const TDecodeLimits& limits, int& orientation, bool cmykInverted = true) {
    auto state = std::make_unique<TJpegState>();
    state->cmykInverted = cmykInverted;
    state->source = &source;
    jpeg_decompress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = OnError;
    state->errors.emit_message = OnMessage;
    cinfo.client_data = state.get();
    if (setjmp(state->jump)) {  // jpeg_create_decompress fails only for memory
        throw std::bad_alloc();
    }
    jpeg_create_decompress(&cinfo);
    struct TDestroy {
        jpeg_decompress_struct* cinfo;
        ~TDestroy() { jpeg_destroy_decompress(cinfo); }
    } destroy{&cinfo};
    state->input.init_source = InitSource;
    state->input.fill_input_buffer = FillInput;
    state->input.skip_input_data = SkipInput;
    state->input.resync_to_restart = jpeg_resync_to_restart;
    state->input.term_source = TermSource;
    cinfo.src = &state->input;
    state->scans.progress_monitor = OnProgress;
    cinfo.progress = &state->scans;

    TPixelSurface picture(0, 0);
    orientation = 1;
    if (!Decompress(*state, limits, picture, orientation)) {
        if (state->readFailure) std::rethrow_exception(state->readFailure);
        if (state->outOfMemory) throw std::bad_alloc();
        Fail(state->reason);
    }
    return picture;
}

TPixelSurface DecodeJpeg(TByteSource& source, const TDecodeLimits& limits) {
    int orientation = 1;
    TPixelSurface picture = DecodeJpegStored(source, limits, orientation);
    return Oriented(std::move(picture), orientation);
}

}  // namespace

TPixelSurface DecodeJpegAsStored(TByteSource& source, const TDecodeLimits& limits, bool cmykInverted) {
    int orientation = 1;
    return DecodeJpegStored(source, limits, orientation, cmykInverted);
}

extern const TPictureFormat kJpegFormat{"JPEG", LooksLikeJpeg, DecodeJpeg, nullptr, nullptr};
