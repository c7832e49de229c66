// The annotated video's marks, one function each, drawn alike on a BGR frame in their
// colour or on a coverage layer in 255; with the region each one may touch.
#pragma once

#include <opencv2/core.hpp>

namespace bt {

inline const cv::Scalar kTrackColour(0, 220, 0);        // green
inline const cv::Scalar kBoxColour(0, 220, 255);        // yellow
inline const cv::Scalar kPredictionColour(255, 0, 255); // magenta

// The line joining two accepted centres of one segment.
void drawTrackLine(cv::Mat& image, cv::Point from, cv::Point to, const cv::Scalar& colour);
cv::Rect trackLineBounds(cv::Point from, cv::Point to);
// The dot on an accepted centre.
void drawTrackDot(cv::Mat& image, cv::Point centre, const cv::Scalar& colour);
cv::Rect trackDotBounds(cv::Point centre);
// The box of the frame's own point.
void drawPointBox(cv::Mat& image, const cv::Rect& box, const cv::Scalar& colour);
cv::Rect pointBoxBounds(const cv::Rect& box);
// Where the mode expected the ball: a cross, and the circle of its gate.
void drawPredictionMarks(cv::Mat& image, cv::Point centre, int gateRadius, const cv::Scalar& colour);
cv::Rect predictionBounds(cv::Point centre, int gateRadius);

} // namespace bt
