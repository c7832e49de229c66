// Metres per pixel for the motion fit: given, or from the ball's size in the picture.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace bt {

enum class ScaleSource { None, BallDiameter, PixelsPerMetre };

struct MotionScale {
    ScaleSource source = ScaleSource::None;
    std::optional<double> metresPerPixel;
    std::optional<double> ballDiameterPx; // the median extent, whatever sets the scale
};

// The ball's diameter in one frame, px: the shorter side of the largest blob of the
// thresholded mask inside the accepted box (motion blur stretches the other), less
// what the frame's blur with a `blurKernel` wide Gaussian adds around it. Nothing when
// the box holds no foreground.
std::optional<double> ballDiameterPx(const cv::Mat& thresholdedMask, const cv::Rect& box, int blurKernel);

// How much wider than the ball its thresholded blob is after the frame's blur, px.
double blurSpreadPx(int blurKernel);

// The scale from the settings and the per-point extents: `pixelsPerMetre` as given, or
// `ballDiameterMetres` over the median extent; no metres per pixel without either, or
// when no extent was measured.
MotionScale motionScale(std::vector<double> extentsPx, std::optional<double> ballDiameterMetres,
                        std::optional<double> pixelsPerMetre);

} // namespace bt
