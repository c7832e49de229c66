/*
 * Draws marks of one colour straight onto I420 planes. Shapes are first drawn as weights into a
 * coverage mask, and the pixels they touch are listed, so that blending and clearing visit those
 * pixels rather than the whole frame.
 */
#include "outputs/coverage_layer.h"

#include <opencv2/imgproc.hpp>

namespace bt {

namespace {

// `value` moved towards `target` by `weight` of 255, rounded as OpenCV blends.
uchar blend(uchar value, uchar target, int weight)
{
    return static_cast<uchar>(value + ((target - value) * weight + 127) / 255);
}

} // namespace

cv::Vec3b i420Colour(const cv::Scalar& bgr)
{
    // Two by two is the smallest block with a chroma sample of its own.
    const cv::Mat block(2, 2, CV_8UC3, bgr);
    cv::Mat planes;
    cv::cvtColor(block, planes, cv::COLOR_BGR2YUV_I420);
    // Four luma samples, then one of U and one of V.
    return cv::Vec3b(planes.data[0], planes.data[4], planes.data[5]);
}

CoverageLayer::CoverageLayer(const cv::Size& frameSize, const cv::Scalar& bgr)
    : coverage_(frameSize, CV_8UC1, cv::Scalar(0)), yuv_(i420Colour(bgr))
{
}

// `draw` receives the whole mask, but only pixels inside `bounds` are listed; a mark beyond them
// would be neither blended nor cleared. Pixels already covered are not listed again, so
// overlapping shapes blend once.
void CoverageLayer::add(const cv::Rect& bounds, const std::function<void(cv::Mat&)>& draw)
{
    const cv::Rect inside = bounds & cv::Rect(cv::Point(), coverage_.size());
    coverage_(inside).copyTo(before_);
    draw(coverage_);
    if (inside.empty())
        return;
    for (int r = 0; r < inside.height; ++r) {
        const uchar* now = coverage_.ptr<uchar>(inside.y + r) + inside.x;
        const uchar* was = before_.ptr<uchar>(r);
        for (int c = 0; c < inside.width; ++c)
            if (now[c] != 0 && was[c] == 0)
                covered_.emplace_back(inside.x + c, inside.y + r);
    }
}

void CoverageLayer::clear()
{
    for (const cv::Point& p : covered_)
        coverage_.at<uchar>(p) = 0;
    covered_.clear();
}

void CoverageLayer::drawOnto(cv::Mat& y, cv::Mat& u, cv::Mat& v) const
{
    for (const cv::Point& p : covered_) {
        const int weight = coverage_.at<uchar>(p);
        uchar& luma = y.at<uchar>(p);
        luma = blend(luma, yuv_[0], weight);
        // Chroma has half the resolution, so only pixels with both coordinates even change it: (6,
        // 4) updates sample (3, 2), (7, 4) luma alone.
        if ((p.x | p.y) % 2 == 0) {
            const cv::Point sample(p.x / 2, p.y / 2);
            u.at<uchar>(sample) = blend(u.at<uchar>(sample), yuv_[1], weight);
            v.at<uchar>(sample) = blend(v.at<uchar>(sample), yuv_[2], weight);
        }
    }
}

} // namespace bt
