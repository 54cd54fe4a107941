// Writes a 10,000 x 10,000 picture: the built-in picture tiled,
// with 1,000 black squares placed, through Qt's PNG writer at its defaults
// (libpng choosing each row's filter): a PNG as people's Qt programs write
// them, for timing the opening of such files (scripts/bench-open.sh).
//   make_tiled_picture FILE.png
#include <QImage>
#include <QImageWriter>
#include <cstdio>

#include "core/picture/pixel_surface.h"
#include "core/search/random_source.h"
#include "core/search/square_size.h"
#include "formats/built_in_picture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tiled_picture FILE.png\n");
        return 2;
    }
    constexpr int kSide = 10'000;
    const TPixelSurface tile = BuiltInPicture();
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint32_t* from = tile.View().RowWords(y % tile.Height());
        for (int x = 0; x < kSide; ++x) {
            const std::uint32_t c = from[x % tile.Width()];
            row[x] = qRgb(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
        }
    }
    TSeededRandomSource random(2024);
    for (int k = 0; k < 1000; ++k) {
        const int x = random.Draw(kSide - kSquareSize + 1), y = random.Draw(kSide - kSquareSize + 1);
        for (int dy = 0; dy < kSquareSize; ++dy)
            for (int dx = 0; dx < kSquareSize; ++dx) image.setPixel(x + dx, y + dy, qRgb(0, 0, 0));
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], qPrintable(writer.errorString()));
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
