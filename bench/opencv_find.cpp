// The general-purpose way to find black 10 x 10 squares, for scripts/bench.sh
// to time beside `blacksquares --find`: OpenCV reads the picture, marks the
// pixels dark enough, erodes the mark with a 10 x 10 block and lists what is
// left (the top-left corner of each square, shifted). One thread.
//   opencv_find [--black-below L] PICTURE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

int main(int argc, char** argv) {
    int level = 1;  // as blacksquares: below 1 is only black itself
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--black-below") == 0 && i + 1 < argc) level = std::atoi(argv[++i]);
        else path = argv[i];
    }
    if (!path || level < 1 || level > 256) {
        std::fprintf(stderr, "usage: opencv_find [--black-below L] PICTURE\n");
        return 2;
    }
    cv::setNumThreads(1);
    const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    if (image.empty()) {
        std::fprintf(stderr, "opencv_find: cannot read %s\n", path);
        return 1;
    }
    const double top = std::min(level - 1, 255);
    cv::Mat mask;
    cv::inRange(image, cv::Scalar(0, 0, 0), cv::Scalar(top, top, top), mask);
    cv::Mat eroded;
    cv::erode(mask, eroded, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(10, 10)));
    std::vector<cv::Point> found;
    cv::findNonZero(eroded, found);
    std::printf("%zu\n", found.size());
    return 0;
}
