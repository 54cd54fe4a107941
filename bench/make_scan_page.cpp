// Writes a picture like a scanned page, for timing --find over many pages:
// off-white paper with every channel of every pixel a little off (scanner
// noise), grey lines of "text", and black corner markers.
//   make_scan_page FILE.png SEED [WIDTH HEIGHT [NOISE]]
// Defaults: an A4 page at 300 dpi (2480 x 3508), noise 24 (each channel
// 231 ... 255 on paper). NOISE 0 gives a clean page, which compresses to
// little: for sizing memory with very large pictures.
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// xorshift64*: fast and repeatable, enough for noise.
struct TNoise {
    std::uint64_t state;
    std::uint32_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 32);
    }
};

void Fill(QImage& image, int x0, int y0, int w, int h, int level) {
    for (int y = y0; y < y0 + h && y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = x0; x < x0 + w && x < image.width(); ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uchar>(level);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: make_scan_page FILE.png SEED [WIDTH HEIGHT [NOISE]]\n");
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    const int width = argc >= 5 ? std::atoi(argv[3]) : 2480;
    const int height = argc >= 5 ? std::atoi(argv[4]) : 3508;
    const int noise = argc == 6 ? std::atoi(argv[5]) : 24;
    QImage page(width, height, QImage::Format_RGB888);
    TNoise random{seed * 0x9E3779B97F4A7C15ULL + 1};
    for (int y = 0; y < height; ++y) {
        uchar* row = page.scanLine(y);
        for (int i = 0; i < 3 * width; ++i)
            row[i] = static_cast<uchar>(255 - (noise > 0 ? static_cast<int>(random.Next() % static_cast<unsigned>(noise + 1)) : 0));
    }
    // Lines of text: short grey words, never black enough to pass for squares.
    for (int y = 300; y + 30 < height - 300; y += 60)
        for (int x = 250; x < width - 250;) {
            const int word = 40 + static_cast<int>(random.Next() % 160);
            Fill(page, x, y, word, 24, 90);
            x += word + 30;
        }
    // Corner markers, and a few more squares, of the size the search looks for.
    for (const int x : {100, width - 110})
        for (const int y : {100, height - 110}) Fill(page, x, y, 10, 10, 0);
    for (int i = 0; i < 8; ++i)
        Fill(page, 200 + static_cast<int>(random.Next() % static_cast<unsigned>(width - 400)),
             200 + static_cast<int>(random.Next() % static_cast<unsigned>(height - 400)), 10, 10, 0);
    if (!page.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "make_scan_page: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
