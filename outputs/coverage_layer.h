// Marks of one colour kept as how much of each pixel they cover, put onto a 4:2:0
// picture's planes as OpenCV's drawing on BGR pixels and its conversion to I420 would
// leave them, without converting the picture either way.
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

namespace bt {

class CoverageLayer {
public:
    // Marks in `bgr` on frames of `frameSize`.
    CoverageLayer(const cv::Size& frameSize, const cv::Scalar& bgr);

    // Draws with `draw`, which is given the coverage to draw on in 255 as it would draw
    // on a BGR frame in the colour; every pixel it touches lies inside `bounds`.
    void add(const cv::Rect& bounds, const std::function<void(cv::Mat&)>& draw);
    // Removes every mark.
    void clear();
    // Blends the marks into `y`, at the frame's size, and `u` and `v`, at half of it: a
    // pixel's luma by its coverage, a chroma sample by that of the top-left pixel of its
    // 2x2 block, the one OpenCV's conversion samples. Only covered pixels are visited.
    void drawOnto(cv::Mat& y, cv::Mat& u, cv::Mat& v) const;

private:
    cv::Mat coverage_;              // 0 (none) to 255 (all), at the frame's size
    std::vector<cv::Point> covered_; // every pixel whose coverage is above 0, once
    cv::Vec3b yuv_;                 // the colour as the conversion gives it
    cv::Mat before_;                // the coverage inside the bounds before a drawing
};

// The Y, U and V of a BGR colour as OpenCV's conversion to I420 gives them.
cv::Vec3b i420Colour(const cv::Scalar& bgr);

} // namespace bt
