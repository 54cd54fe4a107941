// Draws the program's icon, a few black squares on a speckled white sheet,
// as the scalable SVG or as a PNG of one size. The design is laid out on a
// 64-unit grid; each PNG snaps it to whole pixels so that small sizes stay
// crisp, with fewer specks where a speck would be smaller than a pixel, and
// none against a square or the edge: at 16 pixels, three separate 3 x 3 squares.
//   make_icon svg FILE.svg
//   make_icon SIZE FILE.png
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kGrid = 64;
struct TBox {
    int x, y, side;
};
constexpr TBox kSheet{4, 4, 56};
constexpr TBox kSquares[] = {{13, 12, 12}, {37, 21, 12}, {18, 39, 12}};
constexpr int kSpecks = 72;
const char* const kEdgeColour = "#8c8c8c";

bool Covers(const TBox& box, int x, int y) {
    return x >= box.x - 1 && x <= box.x + box.side && y >= box.y - 1 && y <= box.y + box.side;
}

// The same specks on every build: a fixed seed and plain integer arithmetic.
std::vector<TBox> Specks() {
    std::vector<TBox> specks;
    std::uint64_t state = 20261216;
    while (static_cast<int>(specks.size()) < kSpecks) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int x = kSheet.x + 2 + static_cast<int>((state >> 33) % (kSheet.side - 4));
        const int y = kSheet.y + 2 + static_cast<int>((state >> 45) % (kSheet.side - 4));
        bool free = true;
        for (const TBox& square : kSquares) free = free && !Covers(square, x, y);
        if (free) specks.push_back({x, y, 1});
    }
    return specks;
}

bool WriteSvg(const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kGrid << "\" height=\"" << kGrid
        << "\" viewBox=\"0 0 " << kGrid << ' ' << kGrid << "\" shape-rendering=\"crispEdges\">\n"
        << "  <rect x=\"" << kSheet.x + 0.5 << "\" y=\"" << kSheet.y + 0.5 << "\" width=\"" << kSheet.side - 1
        << "\" height=\"" << kSheet.side - 1 << "\" fill=\"#ffffff\" stroke=\"" << kEdgeColour << "\"/>\n"
        << "  <g fill=\"#000000\">\n";
    for (const TBox& speck : Specks())
        out << "    <rect x=\"" << speck.x << "\" y=\"" << speck.y << "\" width=\"1\" height=\"1\"/>\n";
    for (const TBox& square : kSquares)
        out << "    <rect x=\"" << square.x << "\" y=\"" << square.y << "\" width=\"" << square.side << "\" height=\""
            << square.side << "\"/>\n";
    out << "  </g>\n</svg>\n";
    out.close();
    return static_cast<bool>(out);
}

bool WritePng(int size, const char* path) {
    const double scale = static_cast<double>(size) / kGrid;
    const auto px = [scale](int units) { return static_cast<int>(std::lround(units * scale)); };
    const auto snapped = [&](const TBox& box) {
        const int x = px(box.x), y = px(box.y);
        const int side = std::max(1, px(box.x + box.side) - x);
        return QRect(x, y, side, side);
    };
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRect sheet = snapped(kSheet);
    painter.fillRect(sheet, QColor(kEdgeColour));
    const int edge = std::max(1, px(1));
    painter.fillRect(sheet.adjusted(edge, edge, -edge, -edge), Qt::white);
    // A speck covers scale² pixels; below a pixel, keep as many specks as
    // their total area would fill, so the sheet is as grey at every size.
    const std::vector<TBox> specks = Specks();
    const std::size_t shown = std::min(specks.size(), static_cast<std::size_t>(std::lround(specks.size() * std::min(1.0, scale * scale))));
    // Snapped to whole pixels, a speck can land against a square or the
    // sheet's edge and merge into it: a square with a bump, two squares in
    // one at 16 pixels. Each square and the edge keep a pixel of white round
    // them, at every size.
    // The squares are all one size, as in the design, however they snap.
    std::vector<QRect> squares;
    for (const TBox& square : kSquares) squares.push_back(QRect(px(square.x), px(square.y), px(square.side), px(square.side)));
    const QRect inside = sheet.adjusted(edge, edge, -edge, -edge);
    for (std::size_t i = 0; i < shown; ++i) {
        const QRect speck = snapped(specks[i]);
        const QRect around = speck.adjusted(-1, -1, 1, 1);
        bool apart = inside.adjusted(1, 1, -1, -1).contains(speck);
        for (const QRect& square : squares) apart = apart && !around.intersects(square);
        if (apart) painter.fillRect(speck, Qt::black);
    }
    for (const QRect& square : squares) painter.fillRect(square, Qt::black);
    painter.end();
    return image.save(QString::fromLocal8Bit(path), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_icon svg FILE.svg | make_icon SIZE FILE.png\n", stderr);
        return 2;
    }
    const QString kind = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    const int size = kind.toInt(&ok);
    if (kind != "svg" && (!ok || size < 8 || size > 1024)) {
        std::fprintf(stderr, "make_icon: \"%s\" is neither svg nor a size from 8 to 1024\n", argv[1]);
        return 2;
    }
    if (!(kind == "svg" ? WriteSvg(argv[2]) : WritePng(size, argv[2]))) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
