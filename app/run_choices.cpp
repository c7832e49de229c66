#include "run_choices.h"

#include "track_file.h"

std::unique_ptr<BallTracker> makeTracker(const TrackerSettings& settings, const FeatureSettings& /*features*/)
{
    return makeClassicTracker(settings);
}

std::vector<std::unique_ptr<FrameOutput>> makeFrameOutputs(const TrackerSettings& /*settings*/,
                                                           const FeatureSettings& features,
                                                           const VideoTiming& /*timing*/)
{
    std::vector<std::unique_ptr<FrameOutput>> outputs;
    if (features.trackFile)
        outputs.push_back(std::make_unique<TrackFileWriter>(features.tracking == TrackingMode::Follow));
    return outputs;
}
