// Drawing the clip's frames: the static scene, the ball, the distractors and the
// occluder, with motion blur and noise.
#pragma once

#include "tools/sample_clip/params.h"

#include <opencv2/core.hpp>

namespace bt::clip {

// Smooth dark gradient with a fixed scatter of mid/dark rectangles and lines.
cv::Mat makeScene(int width, int height);

// The static background the keys ask for: the textured scene or an even wall.
cv::Mat makeBackground(const ClipParams& p);

// Frame `f` into `frame`; with blur, the mean of renders spread evenly over the frame's interval.
void renderFrame(const ClipParams& p, const cv::Mat& scene, int f, bool drawn, cv::Mat& frame);

// The frame at a time given in frames, before noise: the scene, the distractor, the
// ball and, in front of both, the occluder.
void renderScene(const ClipParams& p, const cv::Mat& scene, double frame, bool drawn, cv::Mat& out);

// A shaded ball centred at the exact floating `centre`, with an anti-aliased edge.
void drawBall(cv::Mat& frame, cv::Point2d centre, double radius);

// An orange ball lit from `lightAngle` degrees (0 from the right, 90 from above) and the
// front: bright on that side, dark on the other and towards the rim; anti-aliased edge.
void drawLitBall(cv::Mat& frame, cv::Point2d centre, double radius, double lightAngle);

// The ball in the look the keys ask for.
void drawBallAs(const ClipParams& p, cv::Mat& frame, cv::Point2d centre, double radius);

// Adds uniform per-pixel noise in [-amplitude, amplitude].
void addNoise(cv::Mat& frame, cv::RNG& rng, double amplitude);

// Share of the ball's disc inside the frame and not behind the occluder.
double visibleFraction(const ClipParams& p, cv::Point2d centre);

} // namespace bt::clip
