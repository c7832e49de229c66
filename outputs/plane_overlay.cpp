#include "outputs/plane_overlay.h"

#include "outputs/track_marks.h"

namespace bt {

namespace {

const cv::Scalar kFull(255);

} // namespace

PlaneOverlay::PlaneOverlay(const cv::Size& frameSize)
    : trail_(frameSize, kTrackColour), box_(frameSize, kBoxColour), prediction_(frameSize, kPredictionColour)
{
}

void PlaneOverlay::draw(cv::Mat& y, cv::Mat& u, cv::Mat& v, const std::vector<BallObservation>& points,
                        const FrameRecord& record)
{
    // Marks of one colour blend alike in any order, so the trail takes each new point's
    // line and dot as it comes, where drawTrackOverlay draws every line, then every dot.
    for (; pointsDrawn_ < points.size(); ++pointsDrawn_) {
        const BallObservation& point = points[pointsDrawn_];
        if (pointsDrawn_ > 0 && points[pointsDrawn_ - 1].segment == point.segment) {
            const cv::Point from = points[pointsDrawn_ - 1].centre;
            trail_.add(trackLineBounds(from, point.centre),
                       [&](cv::Mat& coverage) { drawTrackLine(coverage, from, point.centre, kFull); });
        }
        trail_.add(trackDotBounds(point.centre),
                   [&](cv::Mat& coverage) { drawTrackDot(coverage, point.centre, kFull); });
    }
    box_.clear();
    if (record.point) {
        const cv::Rect box = record.point->box;
        box_.add(pointBoxBounds(box), [&](cv::Mat& coverage) { drawPointBox(coverage, box, kFull); });
    }
    prediction_.clear();
    if (record.prediction) {
        const cv::Point centre(cvRound(record.prediction->centre.x), cvRound(record.prediction->centre.y));
        const int gate = cvRound(record.prediction->gateRadius);
        prediction_.add(predictionBounds(centre, gate),
                        [&](cv::Mat& coverage) { drawPredictionMarks(coverage, centre, gate, kFull); });
    }
    // In drawTrackOverlay's order: the trail, the box over it, the prediction over both.
    trail_.drawOnto(y, u, v);
    box_.drawOnto(y, u, v);
    prediction_.drawOnto(y, u, v);
}

} // namespace bt
