/*
 * Turns frame records into a video with the ball's track drawn on it. Each record first adds its
 * point to the accumulated track, then its picture is copied into a buffer borrowed from the
 * encoder, marked and submitted. Planar frames are drawn as I420, others as BGR through
 * drawTrackOverlay.
 */
#include "outputs/annotated_video.h"

#include "outputs/track_marks.h"

#include <opencv2/imgproc.hpp>

namespace bt {

AnnotatedVideoWriter::AnnotatedVideoWriter(double framesPerSecond) : framesPerSecond_(framesPerSecond) {}

void AnnotatedVideoWriter::add(const FrameRecord& record)
{
    // A video that cannot be written is dropped at once, the drawing with it.
    if (failed_ || encoder_.failed())
        return;
    const RedecodedFrame* redecoded = record.redecoded;
    if (!opened_) {
        // Frames decoded again after the pass come as fast as the encoder takes them.
        opened_ = redecoded ? encoder_.open("ball_track", framesPerSecond_, redecoded->size(), FramePace::Encoder)
                            : encoder_.open("ball_track", framesPerSecond_, record.frame.size());
        // A failed opening is remembered, so later records return at the top without trying again.
        failed_ = !opened_;
        if (failed_)
            return;
    }
    // The point joins the track before drawing, so the frame's own centre is on its picture.
    if (record.point)
        points_.push_back(*record.point);
    cv::Mat& image = encoder_.nextBuffer();
    if (redecoded && redecoded->planar() && redecoded->size() == encoder_.frameSize()) {
        // Drawn on the decoder's own planes, copied into one I420 picture: nothing converts
        // the whole frame either way.
        const cv::Size size = redecoded->size();
        const int area = size.area();
        // The planes lie back to back: at 640x480 the picture has 720 rows, U starts at byte
        // 307200 and V at 384000. The headers already have the planes' size and type, so copyTo
        // writes into this buffer instead of allocating.
        image.create(size.height * 3 / 2, size.width, CV_8UC1);
        cv::Mat y(size, CV_8UC1, image.data);
        cv::Mat u(size / 2, CV_8UC1, image.data + area);
        cv::Mat v(size / 2, CV_8UC1, image.data + area + area / 4);
        redecoded->y.copyTo(y);
        redecoded->u.copyTo(u);
        redecoded->v.copyTo(v);
        if (!planeOverlay_)
            planeOverlay_.emplace(size);
        planeOverlay_->draw(y, u, v, points_, record);
    } else {
        const cv::Mat& frame = redecoded ? redecoded->bgr : record.frame;
        // A grey frame is widened to three channels so the marks keep their colours.
        if (frame.channels() == 1)
            cv::cvtColor(frame, image, cv::COLOR_GRAY2BGR);
        else
            frame.copyTo(image);
        drawTrackOverlay(image, points_, record);
    }
    encoder_.submit();
}

void AnnotatedVideoWriter::finish(const RunSummary& /*summary*/)
{
    encoder_.finish();
}

void drawTrackOverlay(cv::Mat& image, const std::vector<BallObservation>& points, const FrameRecord& record)
{
    // A change of segment leaves a gap in the line.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].segment == points[i - 1].segment)
            drawTrackLine(image, points[i - 1].centre, points[i].centre, kTrackColour);
    for (const BallObservation& point : points)
        drawTrackDot(image, point.centre, kTrackColour);
    if (record.point)
        drawPointBox(image, record.point->box, kBoxColour);
    if (record.prediction) {
        const cv::Point centre(cvRound(record.prediction->centre.x), cvRound(record.prediction->centre.y));
        drawPredictionMarks(image, centre, cvRound(record.prediction->gateRadius), kPredictionColour);
    }
}

} // namespace bt
