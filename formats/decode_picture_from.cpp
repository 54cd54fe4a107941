/*
 * Passes the source and limits unchanged to the decoder chosen by format and returns its surface;
 * Other, or a value with no case, falls out of the switch and throws.
 */
#include "formats/picture_decoder.h"
#include "formats/bitmap_codec.h"
#include "formats/decoder_support.h"

TPixelSurface DecodePictureFrom(TByteSource& source, TPictureFormat format, const TDecodeLimits& limits) {
    switch (format) {
    case TPictureFormat::Bitmap: return DecodeBitmapStream(source, limits);
    case TPictureFormat::Png: return DecodePng(source, limits);
    case TPictureFormat::Jpeg: return DecodeJpeg(source, limits);
    case TPictureFormat::Gif: return DecodeGif(source, limits);
    case TPictureFormat::Other: break;
    }
    FailDecoding("not a format the program decodes itself");
}
