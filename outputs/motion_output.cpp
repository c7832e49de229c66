/*
 * Gathers one track point per accepted observation while frames arrive, then analyses them
 * together at the end. The add method refines each point's centre and size from the picture where
 * it can, and finish settles the time base, runs the analysis and writes two pictures and a JSON
 * file from the one result.
 */
#include "outputs/motion_output.h"

#include "motion/render/ball_path.h"
#include "motion/motion_json.h"
#include "motion/render/motion_plots.h"
#include "motion/motion_scale.h"
#include "detect/ball_measure.h"

#include <cmath>

namespace bt {

namespace {

constexpr const char* kMotionJsonName = "motion.json";
constexpr const char* kMotionPlotsName = "motion.png";
constexpr const char* kBallPathName = "ball_path.png";

} // namespace

MotionOutput::MotionOutput(const MotionOptions& options) : options_(options) {}

void MotionOutput::add(const FrameRecord& record)
{
    // Cloned because the record's images are valid only during the call; the path picture needs
    // this one at the end.
    if (firstFrame_.empty())
        firstFrame_ = record.frame.clone();
    if (!record.point)
        return;
    const BallObservation& point = *record.point;
    const MotionSample sample{record.frameIndex, record.time, cv::Point2d(point.centre)};
    // The extent found by the mode wins; the thresholded mask is measured only without one.
    const std::optional<double> extent =
        point.extentPx ? point.extentPx : ballDiameterPx(record.thresholdedMask, point.box, options_.blurKernel);
    TrackPoint tracked{sample, point.segment, std::nullopt, extent};
    // The centre and size from the picture: as the mode measured them, else from the
    // frame when the record carries it.
    std::optional<cv::Point2d> centre = point.measuredCentre;
    std::optional<double> diameter = point.measuredDiameterPx;
    // A frame measurement replaces centre and diameter together, so the two never come from
    // different sources. If it fails, the diameter stays empty and the tracker's centre is kept.
    if (!diameter && !record.frame.empty()) {
        const BallMeasurement measured = measureBall(record.frame, point.box);
        if (measured.ok) {
            centre = measured.centre;
            diameter = measured.diameter;
        }
    }
    // A measurement far from the tracker's own centre measured something else.
    if (centre && diameter && cv::norm(*centre - sample.centre) < 0.5 * *diameter) {
        // With a diameter of 20 px, a centre 9 px from the tracker's is taken and one 10 px away
        // is not.
        tracked.sample.centre = *centre;
        tracked.measuredDiameterPx = diameter;
    }
    // The point is kept even when its measurement was refused, with the tracker's centre and no
    // measured diameter.
    points_.push_back(tracked);
}

void MotionOutput::finish(const RunSummary& summary)
{
    // Timing and points are copied, so the changes below leave the collected data as it was.
    MotionTiming timing = options_.timing;
    std::vector<TrackPoint> points = points_;
    if (!summary.videoTimesInOrder && timing.source == TimeSource::Video) {
        // The track file counts frames then; the fit tells the same story.
        timing.source = TimeSource::Frames;
        // At 30 frames per second, frame 45 gets 1.5 s. A rate of zero or less gives NaN instead
        // of a division by zero.
        for (TrackPoint& point : points)
            point.sample.time = timing.nominalFrameRate > 0.0 ? point.sample.frameIndex / timing.nominalFrameRate
                                                               : std::nan("");
    }
    AnalysisOptions analysisOptions;
    analysisOptions.model = options_.model;
    analysisOptions.missedFrames = options_.missedFrames;
    analysisOptions.contactHints = summary.contactFrames;
    analysisOptions.ballDiameterMetres = options_.ballDiameterMetres;
    analysisOptions.pixelsPerMetre = options_.pixelsPerMetre;
    analysisOptions.pendulumLengthMetres = options_.pendulumLengthMetres;
    const MotionAnalysis analysis = analyseMotion(points, timing, analysisOptions);

    writeMotionPlots(analysis, kMotionPlotsName);
    writeBallPath(firstFrame_, analysis, summary.report, kBallPathName);
    // Written last because a failure here throws, and by then both pictures have had their turn.
    writeMotionJson(motionJsonText(analysis, summary.report, summary.framesProcessed), kMotionJsonName);
}

} // namespace bt
