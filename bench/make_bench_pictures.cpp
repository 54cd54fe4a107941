// Writes the pictures that scripts/bench.sh opens, the same bytes every time:
//   squares_100mp.bmp, squares_100mp.png  10,000 x 10,000 white, 1,000 black squares
//   a4_page.png, a4_page.jpg              an A4 page at 300 dpi (2480 x 3508):
//                                         paper, grey text and near-black squares, with
//                                         a scanner's noise in every channel
//   make_bench_pictures FOLDER
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "core/search/random_source.h"
#include "core/search/square_size.h"

namespace {

// Ends the whole program with status 1 when a write fails, so main needs no checks between
// pictures. The path is printed only once the picture is written. imwrite takes the format from
// the path's extension.
void Save(const std::string& path, const cv::Mat& image, const std::vector<int>& options = {}) {
    if (!cv::imwrite(path, image, options)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::printf("%s\n", path.c_str());
}

// The fixed seed makes the draws repeat from run to run. Nothing keeps the squares apart, so some
// may overlap.
cv::Mat Squares() {
    TPixelSurface picture(10'000, 10'000);
    TSeededRandomSource random(2024);
    for (int k = 0; k < 1000; ++k) {
        // x is drawn before y; swapping the two, or adding a draw between them, gives a different
        // picture.
        const int x = 50 + random.Draw(10'000 - 100), y = 50 + random.Draw(10'000 - 100);
        picture.FillRect(x, y, x + kSquareSize, y + kSquareSize, kBlack);
    }
    cv::Mat image(picture.Height(), picture.Width(), CV_8UC3);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const ColourValue c = picture.Pixel(x, y);
            // ColourValue holds red in its low byte, while OpenCV stores blue, green, red. Pure
            // red, 0x0000FF, becomes {0, 0, 255}.
            image.at<cv::Vec3b>(y, x) = {static_cast<uchar>(c >> 16), static_cast<uchar>(c >> 8), static_cast<uchar>(c)};
        }
    return image;
}

// Words, squares and noise share one generator, so one more draw anywhere changes everything after
// it.
cv::Mat Page() {
    std::mt19937 random(300);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    // Both ends of each range can be drawn. The widest word is 119 pixels, so it ends by 2300 +
    // 119 = 2419, inside the page's 2480.
    std::uniform_int_distribution<int> place(100, 2300), line(0, 3300);
    cv::Mat page(3508, 2480, CV_8UC1, cv::Scalar(238));
    for (int k = 0; k < 4000; ++k) {  // words of grey text
        const int x = place(random), y = line(random) + 100;
        // Width and grey follow from k alone: k = 95 gives a word 35 wide at grey 105.
        cv::rectangle(page, cv::Rect(x, y, 30 + k % 90, 22), cv::Scalar(70 + k % 60), cv::FILLED);
    }
    for (int k = 0; k < 60; ++k) {  // squares, printed and scanned: near black
        const int x = place(random), y = line(random) + 100;
        cv::rectangle(page, cv::Rect(x, y, 30, 30), cv::Scalar(20), cv::FILLED);
    }
    cv::Mat image(page.rows, page.cols, CV_8UC3);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            cv::Vec3b& p = image.at<cv::Vec3b>(y, x);
            // Channel 0 is blue, so paper of 238 averages 242 there. saturate_cast rounds and
            // clamps: a sum of 257 becomes 255 instead of wrapping round to 1.
            for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(page.at<uchar>(y, x) + (c == 0 ? 4 : 0) + noise(random));
        }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const cv::Mat squares = Squares();
    Save(folder + "/squares_100mp.bmp", squares);
    Save(folder + "/squares_100mp.png", squares);
    const cv::Mat page = Page();
    Save(folder + "/a4_page.png", page);
    Save(folder + "/a4_page.jpg", page, {cv::IMWRITE_JPEG_QUALITY, 90});
    return 0;
}
