/*
 * Turns each processed frame into a video picture with the track so far drawn on it. The add
 * method opens the encoder on the first frame, stores any new point, copies the frame into the
 * encoder's buffer, draws on it and submits it. The stored points are redrawn in full on each
 * frame, since each picture starts from a bare frame.
 */
#include "outputs/annotated_video.h"

#include <opencv2/imgproc.hpp>

namespace bt {

namespace {

const cv::Scalar kTrackColour(0, 220, 0);        // green
const cv::Scalar kBoxColour(0, 220, 255);        // yellow
const cv::Scalar kPredictionColour(255, 0, 255); // magenta

} // namespace

AnnotatedVideoWriter::AnnotatedVideoWriter(double framesPerSecond) : framesPerSecond_(framesPerSecond) {}

void AnnotatedVideoWriter::add(const FrameRecord& record)
{
    // A video that cannot be written is dropped at once, the drawing with it.
    if (failed_ || encoder_.failed())
        return;
    // Opening is tried once: a failure sets failed_, so later calls return before they reach this
    // step.
    if (!opened_) {
        opened_ = encoder_.open("ball_track", framesPerSecond_, record.frame.size());
        failed_ = !opened_;
        if (failed_)
            return;
    }
    // Stored before drawing, so this frame's own point is already part of its track.
    if (record.point)
        points_.push_back(*record.point);
    cv::Mat& image = encoder_.nextBuffer();
    // A grey frame is expanded to three channels, or the coloured overlay would lose its colours.
    if (record.frame.channels() == 1)
        cv::cvtColor(record.frame, image, cv::COLOR_GRAY2BGR);
    else
        record.frame.copyTo(image);
    drawTrackOverlay(image, points_, record);
    encoder_.submit();
}

void AnnotatedVideoWriter::finish(const RunSummary& /*summary*/)
{
    encoder_.finish();
}

void drawTrackOverlay(cv::Mat& image, const std::vector<BallObservation>& points, const FrameRecord& record)
{
    // Lines join neighbours of equal segment: segments 0, 0, 1 give one line, between the first
    // two points.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].segment == points[i - 1].segment)
            cv::line(image, points[i - 1].centre, points[i].centre, kTrackColour, 2, cv::LINE_AA);
    for (const BallObservation& point : points)
        cv::circle(image, point.centre, 2, kTrackColour, cv::FILLED, cv::LINE_AA);
    if (record.point)
        cv::rectangle(image, record.point->box, kBoxColour, 2);
    if (record.prediction) {
        const cv::Point centre(cvRound(record.prediction->centre.x), cvRound(record.prediction->centre.y));
        cv::drawMarker(image, centre, kPredictionColour, cv::MARKER_CROSS, 12, 2);
        cv::circle(image, centre, cvRound(record.prediction->gateRadius), kPredictionColour, 1, cv::LINE_AA);
    }
}

} // namespace bt
