#include "run_choices.h"

#include "follow_tracker.h"
#include "motion_output.h"
#include "track_file.h"

namespace {

MotionOptions motionOptions(const TrackerSettings& settings, const FeatureSettings& features,
                            const VideoTiming& timing)
{
    const TimeSource source = timing.timeSource == "frame rate" ? TimeSource::FrameRate : TimeSource::Video;
    return MotionOptions{MotionTiming{source, timing.nominalFrameRate}, settings.gauss, features.ballDiameter,
                         features.pixelsPerMetre};
}

} // namespace

std::unique_ptr<BallTracker> makeTracker(const TrackerSettings& settings, const FeatureSettings& features)
{
    if (features.tracking == TrackingMode::Follow)
        return makeFollowTracker(settings);
    return makeClassicTracker(settings);
}

std::vector<std::unique_ptr<FrameOutput>> makeFrameOutputs(const TrackerSettings& settings,
                                                           const FeatureSettings& features,
                                                           const VideoTiming& timing)
{
    std::vector<std::unique_ptr<FrameOutput>> outputs;
    if (features.trackFile)
        outputs.push_back(std::make_unique<TrackFileWriter>(features.tracking == TrackingMode::Follow));
    if (features.motion)
        outputs.push_back(std::make_unique<MotionOutput>(motionOptions(settings, features, timing)));
    return outputs;
}
