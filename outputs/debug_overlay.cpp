/*
 * Draws the tracker's decisions as coloured shapes on a frame and saves numbered pictures of masks
 * and frames. For each frame, detected must come first: it saves the mask and refreshes the copy
 * that the hooks then draw on. The tracked call comes last and saves that copy with whatever was
 * drawn.
 */
#include "outputs/debug_overlay.h"

#include "io/picture_file.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace bt {

namespace {

void writeSnapshot(const std::string& fileName, const cv::Mat& image)
{
    // A snapshot is a by-product: failing to write one must not change the run.
    writePicture(fileName, image);
}

std::string fixedPoint(double value)
{
    // The largest double needs 309 digits before the point, so with sign, point and six decimals
    // it still fits in 512 characters.
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

void saveMaskSnapshot(int frameIndex, const cv::Mat& cleanedMask)
{
    writeSnapshot("debug_mask_" + std::to_string(frameIndex) + ".png", cleanedMask);
}

void saveTrackSnapshot(int frameIndex, const cv::Mat& frame)
{
    writeSnapshot("debug_track_" + std::to_string(frameIndex) + ".png", frame);
}

void drawOversizeContour(cv::Mat& frame, const Contour& contour)
{
    cv::rectangle(frame, cv::boundingRect(contour), cv::Scalar(0, 255, 0, 0), 3, cv::LINE_4, 0);
}

void drawAcceptedCandidate(cv::Mat& frame, const cv::Rect& candidateBox)
{
    cv::rectangle(frame, candidateBox, cv::Scalar(0, 0, 255, 0), 3, cv::LINE_4, 0);
}

// Ratio 1.5 and bound 0.25 give "AR: 1.500000 minimum tolerance 0.250000".
std::string rejectionText(double aspectRatio, double minTolerance)
{
    return "AR: " + fixedPoint(aspectRatio) + " minimum tolerance " + fixedPoint(minTolerance);
}

void drawRejectedCandidate(cv::Mat& frame, const cv::Rect& candidateBox, double aspectRatio,
                           double minTolerance)
{
    // The point is the left end of the text's baseline, so the letters rise above row 30.
    cv::putText(frame, rejectionText(aspectRatio, minTolerance), cv::Point(10, 30),
                cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 0, 0, 0), 2, cv::LINE_AA, false);
    cv::rectangle(frame, candidateBox, cv::Scalar(255, 0, 0, 0), 3, cv::LINE_4, 0);
}

void drawPrediction(cv::Mat& frame, const cv::Point2f& centre, float gateRadius)
{
    const cv::Point at(cvRound(centre.x), cvRound(centre.y));
    const cv::Scalar yellow(0, 255, 255, 0);
    cv::drawMarker(frame, at, yellow, cv::MARKER_CROSS, 15, 2, cv::LINE_8);
    cv::circle(frame, at, cvRound(gateRadius), yellow, 2, cv::LINE_8, 0);
}

// The overlay holds a reference to overlayFrame_ itself, so it stays valid when the copy
// reallocates the pixels for another frame size.
void SnapshotOutput::detected(const FrameDetection& detection)
{
    // Kept because tracked receives only the step, not the frame's number.
    frameIndex_ = detection.frameIndex;
    saveMaskSnapshot(frameIndex_, detection.cleanedMask);
    // Overlays go on a copy, so every other output sees the frame as read.
    detection.frame.copyTo(overlayFrame_);
}

void SnapshotOutput::tracked(TrackStep step)
{
    // On the stopping frame the mask is already on disk, but no track picture follows.
    if (step == TrackStep::Continue)
        saveTrackSnapshot(frameIndex_, overlayFrame_);
}

} // namespace bt
