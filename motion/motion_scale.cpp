#include "motion/motion_scale.h"

#include "detect/pixel_groups.h"
#include "motion/median.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace bt {

double blurSpreadPx(int blurKernel)
{
    if (blurKernel <= 1)
        return 0.0;
    // The sigma OpenCV derives from the kernel size. The background model flags a
    // blurred edge as foreground out to about 1.5 sigma beyond the ball on either side
    // (measured on generated clips, kernels 5 to 21); the kernel's half-width on each
    // side is as far as it can reach.
    const double sigma = 0.3 * ((blurKernel - 1) * 0.5 - 1.0) + 0.8;
    return std::min(3.0 * sigma, static_cast<double>(blurKernel - 1));
}

std::optional<double> ballDiameterPx(const cv::Mat& thresholdedMask, const cv::Rect& box, int blurKernel)
{
    const cv::Rect inside = box & cv::Rect(0, 0, thresholdedMask.cols, thresholdedMask.rows);
    if (inside.empty())
        return std::nullopt;
    // The largest group, the first in row order of equals: the library's own labelling
    // numbers groups in an order that changes with the machine's core count.
    cv::Mat labels;
    const std::vector<PixelGroup> groups = labelPixelGroups(thresholdedMask(inside), labels);
    std::size_t largest = 0;
    for (std::size_t label = 1; label < groups.size(); ++label)
        if (largest == 0 || groups[label].area > groups[largest].area)
            largest = label;
    if (largest == 0)
        return std::nullopt;
    const int width = groups[largest].box.width;
    const int height = groups[largest].box.height;
    const int shorterSide = std::min(width, height);
    return std::max(shorterSide - blurSpreadPx(blurKernel), 1.0);
}

MotionScale motionScale(std::vector<double> extentsPx, std::optional<double> ballDiameterMetres,
                        std::optional<double> pixelsPerMetre)
{
    MotionScale scale;
    if (!extentsPx.empty())
        scale.ballDiameterPx = median(std::move(extentsPx));
    if (pixelsPerMetre) {
        scale.source = ScaleSource::PixelsPerMetre;
        scale.metresPerPixel = 1.0 / *pixelsPerMetre;
    } else if (ballDiameterMetres) {
        scale.source = ScaleSource::BallDiameter;
        if (scale.ballDiameterPx && *scale.ballDiameterPx > 0.0)
            scale.metresPerPixel = *ballDiameterMetres / *scale.ballDiameterPx;
    }
    return scale;
}

} // namespace bt
