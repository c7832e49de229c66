// The ball's true centre and diameter measured from the picture to a fraction of a
// pixel: a circle fitted to the ball's edge in the frame's colour gradient.
#pragma once

#include <opencv2/core.hpp>

namespace bt {

struct BallMeasurement {
    cv::Point2d centre;     // px, frame coordinates
    double diameter = 0.0;  // px
    bool ok = false;        // false: no edge the circle fit could trust
};

// Measures the ball near `approximateBox` (a box around it, up to about a third too
// large or small) in a BGR or grey `frame`, reading only a small region around the
// box. A first circle comes from the colours that differ from the region's border;
// rays from its centre find the ball's edge on each side, placed where the colour
// crosses halfway between the trends either side of it, in the part of the colour that
// the ball's shading leaves alone where its hue and the background's differ (so shading
// towards the rim does not pull it in); a circle is fitted to those points with Tukey
// weights and OpenCV's Levenberg-Marquardt, so a side that shading washes out or a
// background edge does not pull it, and the rays are cast again from the fitted circle
// once. Not ok where the edges are not a still ball's: a ball smeared by its motion over
// more than a pixel or two has faded ends and wide edges, and its outline lies inside it.
BallMeasurement measureBall(const cv::Mat& frame, const cv::Rect& approximateBox);

// The part of a frame of `frameSize` that measureBall() reads for `approximateBox`;
// empty where it reads nothing and measures no ball.
cv::Rect ballMeasureRegion(cv::Size frameSize, const cv::Rect& approximateBox);

// measureBall() from `pixels` alone: the frame's ballMeasureRegion() for
// `approximateBox`, whose top-left pixel is `origin` in the frame. The same result,
// from a copy of that region kept after the frame is gone.
BallMeasurement measureBallInRegion(const cv::Mat& pixels, cv::Point origin, const cv::Rect& approximateBox);

} // namespace bt
