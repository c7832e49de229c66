#include "app/run_choices.h"

#include "outputs/annotated_video.h"
#include "track/follow/follow_tracker.h"
#include "outputs/motion_output.h"
#include "outputs/track_file.h"

namespace bt {

namespace {

MotionOptions motionOptions(const TrackerSettings& settings, const FeatureSettings& features,
                            const VideoTiming& timing)
{
    // The frames' times come from the setting when it is given, else from the video.
    const TimeSource source = features.frameRate ? TimeSource::FrameRate : TimeSource::Video;
    return MotionOptions{MotionTiming{source, timing.nominalFrameRate}, settings.gauss, features.ballDiameter,
                         features.pixelsPerMetre};
}

// The clip's own rate where the container gives one; else the rate the settings name;
// else a common one, since a video needs some rate.
double videoFrameRate(const FeatureSettings& features, const VideoTiming& timing)
{
    if (timing.nominalFrameRate > 0.0)
        return timing.nominalFrameRate;
    return features.frameRate.value_or(25.0);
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
        outputs.push_back(std::make_unique<TrackFileWriter>(features.tracking == TrackingMode::Follow,
                                                                    timing.nominalFrameRate));
    if (features.motion)
        outputs.push_back(std::make_unique<MotionOutput>(motionOptions(settings, features, timing)));
    if (features.annotatedVideo)
        outputs.push_back(std::make_unique<AnnotatedVideoWriter>(videoFrameRate(features, timing)));
    return outputs;
}

} // namespace bt
