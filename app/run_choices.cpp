#include "app/run_choices.h"

#include "detect/model_file.h"

#include "outputs/annotated_video.h"
#include "outputs/ball_trail.h"
#include "outputs/debug_overlay.h"
#include "outputs/motion_output.h"
#include "outputs/report_output.h"
#include "outputs/track_file.h"
#include "track/follow/appearance_extension.h"
#include "track/follow/follow_tracker.h"

namespace bt {

namespace {

MotionModel motionModel(MotionModelSetting setting)
{
    switch (setting) {
    case MotionModelSetting::Flight:
        return MotionModel::Flight;
    case MotionModelSetting::Pendulum:
        return MotionModel::Pendulum;
    case MotionModelSetting::Rolling:
        return MotionModel::Rolling;
    case MotionModelSetting::Auto:
        break;
    }
    return MotionModel::Auto;
}

MotionOptions motionOptions(const TrackerSettings& settings, const FeatureSettings& features,
                            const VideoTiming& timing)
{
    // The frames' times come from the setting when it is given, else from the video.
    const TimeSource source = features.frameRate ? TimeSource::FrameRate : TimeSource::Video;
    MotionOptions options{MotionTiming{source, timing.nominalFrameRate}, settings.gauss, features.ballDiameter,
                          features.pixelsPerMetre};
    options.model = motionModel(features.motionModel);
    options.missedFrames = settings.missedFrames;
    options.pendulumLengthMetres = features.pendulumLength;
    return options;
}

// The clip's own rate where the container gives one; else the rate the settings name;
// else a common one, since a video needs some rate.
double videoFrameRate(const FeatureSettings& features, const VideoTiming& timing)
{
    if (timing.nominalFrameRate > 0.0)
        return timing.nominalFrameRate;
    return features.frameRate.value_or(25.0);
}

// What follow mode is told beyond the classic settings: its tuning, the user's hints, the
// least confidence reported and the rate of the frames' times (the setting's when given,
// as the outputs' times are).
FollowChoices followChoices(const FeatureSettings& features, const VideoTiming& timing)
{
    FollowChoices choices;
    choices.frameRate = features.frameRate.value_or(timing.nominalFrameRate);
    choices.options = features.followOptions;
    choices.minConfidence = static_cast<float>(features.minConfidence);
    choices.extension = makeAppearanceExtension(choices.options);
    if (features.ballAt)
        choices.hints.ballAt = PathHints::BallAt{features.ballAt->frame, static_cast<float>(features.ballAt->x),
                                                 static_cast<float>(features.ballAt->y)};
    if (const std::optional<SearchAreaSetting>& area = features.searchArea)
        choices.hints.area = PathHints::Area{static_cast<float>(area->x), static_cast<float>(area->y),
                                             static_cast<float>(area->width), static_cast<float>(area->height)};
    return choices;
}

} // namespace

std::shared_ptr<LearnedDetector> makeLearnedDetector(const FeatureSettings& features)
{
    LearnedDetectorOptions options;
    options.modelPath = features.detectorModel.value_or(defaultModelPath());
    options.minRadius = features.detectorMinRadius.value_or(options.minRadius);
    options.threshold = static_cast<float>(features.detectorThreshold.value_or(options.threshold));
    try {
        return std::make_shared<LearnedDetector>(options);
    } catch (const ModelFileError& error) {
        // A model named by the user is that key's fault; the shipped one is the detector's.
        throw SettingsError(features.detectorModel ? "detector model" : "detector", error.what());
    }
}

std::unique_ptr<BallTracker> makeTracker(const TrackerSettings& settings, const FeatureSettings& features,
                                         const std::string& videoPath, const VideoTiming& timing)
{
    if (features.tracking == TrackingMode::Follow) {
        FollowChoices choices = followChoices(features, timing);
        choices.extension->prepare(videoPath);
        if (features.detector == DetectorKind::Learned)
            choices.detector = makeLearnedDetector(features);
        return makeFollowTracker(settings, choices);
    }
    return makeClassicTracker(settings);
}

std::vector<std::unique_ptr<FrameOutput>> makeFrameOutputs(const TrackerSettings& settings,
                                                           const FeatureSettings& features,
                                                           const VideoTiming& timing)
{
    std::vector<std::unique_ptr<FrameOutput>> outputs;
    // The report first: when it fails too, its line is the one the run ends with.
    outputs.push_back(std::make_unique<ReportOutput>());
    if (settings.debug)
        outputs.push_back(std::make_unique<PointsOutput>());
    outputs.push_back(std::make_unique<TrailOutput>());
    if (settings.debug)
        outputs.push_back(std::make_unique<SnapshotOutput>());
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
