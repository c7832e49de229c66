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
    points_.push_back(
        AcceptedPoint{sample, point.segment, ballDiameterPx(record.thresholdedMask, point.box, options_.blurKernel)});
}

void MotionOutput::finish(const RunSummary& summary)
{
    std::vector<MotionSample> samples;
    std::vector<double> extents;
    for (const AcceptedPoint& point : points_) {
        if (point.segment != summary.reportedSegment)
            continue;
        samples.push_back(point.sample);
        if (point.extentPx)
            extents.push_back(*point.extentPx);
    }
    MotionTiming timing = options_.timing;
    if (!summary.videoTimesInOrder && timing.source == TimeSource::Video) {
        // The track file counts frames then; the fit tells the same story.
        timing.source = TimeSource::Frames;
        for (MotionSample& sample : samples)
            sample.time = timing.nominalFrameRate > 0.0 ? sample.frameIndex / timing.nominalFrameRate : std::nan("");
    }
    const MotionFit fit = fitMotion(samples, timing);
    const MotionScale scale = motionScale(extents, options_.ballDiameterMetres, options_.pixelsPerMetre);

    writeMotionPlots(samples, fit, scale, kMotionPlotsName);
    writeBallPath(firstFrame_, samples, fit, scale, summary.report, kBallPathName);
    writeMotionJson(motionJsonText(fit, scale, summary.report, summary.framesProcessed), kMotionJsonName);
}

} // namespace bt
