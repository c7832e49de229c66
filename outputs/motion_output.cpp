#include "outputs/motion_output.h"

#include "motion/render/ball_path.h"
#include "motion/motion_json.h"
#include "motion/render/motion_plots.h"
#include "motion/motion_scale.h"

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
    if (firstFrame_.empty())
        firstFrame_ = record.frame.clone();
    if (!record.point)
        return;
    const BallObservation& point = *record.point;
    const MotionSample sample{record.frameIndex, record.time, cv::Point2d(point.centre)};
    const std::optional<double> extent =
        point.extentPx ? point.extentPx : ballDiameterPx(record.thresholdedMask, point.box, options_.blurKernel);
    points_.push_back(TrackPoint{sample, point.segment, std::nullopt, extent});
}

void MotionOutput::finish(const RunSummary& summary)
{
    MotionTiming timing = options_.timing;
    std::vector<TrackPoint> points = points_;
    if (!summary.videoTimesInOrder && timing.source == TimeSource::Video) {
        // The track file counts frames then; the fit tells the same story.
        timing.source = TimeSource::Frames;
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
    writeMotionJson(motionJsonText(analysis, summary.report, summary.framesProcessed), kMotionJsonName);
}

} // namespace bt
