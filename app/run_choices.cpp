#include "run_choices.h"

#include "annotated_video.h"
#include "track_file.h"

namespace {

// The clip's own rate where the container gives one; else the rate the settings name;
// else a common one, since a video needs some rate.
double videoFrameRate(const FeatureSettings& features, const VideoTiming& timing)
{
    if (timing.nominalFrameRate > 0.0)
        return timing.nominalFrameRate;
    return features.frameRate.value_or(25.0);
}

} // namespace

std::unique_ptr<BallTracker> makeTracker(const TrackerSettings& settings, const FeatureSettings& /*features*/)
{
    return makeClassicTracker(settings);
}

std::vector<std::unique_ptr<FrameOutput>> makeFrameOutputs(const TrackerSettings& /*settings*/,
                                                           const FeatureSettings& features,
                                                           const VideoTiming& timing)
{
    std::vector<std::unique_ptr<FrameOutput>> outputs;
    if (features.trackFile)
        outputs.push_back(std::make_unique<TrackFileWriter>(features.tracking == TrackingMode::Follow));
    if (features.annotatedVideo)
        outputs.push_back(std::make_unique<AnnotatedVideoWriter>(videoFrameRate(features, timing)));
    return outputs;
}
