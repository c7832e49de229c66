// What a run does, chosen once at start-up from the settings: the mode and the outputs.
#pragma once

#include "detect/learned_detector.h"
#include "track/ball_tracker.h"
#include "settings/feature_settings.h"
#include "outputs/frame_output.h"
#include "settings/settings.h"

#include <memory>
#include <vector>

namespace bt {

// What the outputs may need to know about the clip's times.
struct VideoTiming {
    double nominalFrameRate = 0.0; // the container's frames per second, 0 when unknown
};

// The learned detector the settings name (their model, else the one beside the binary).
// Throws SettingsError for "detector model", or "detector" for the default model, when
// the model is missing, does not match its hash file or cannot be run.
std::shared_ptr<LearnedDetector> makeLearnedDetector(const FeatureSettings& features);

// The tracker of the mode the settings name, for a run over `videoPath` of `timing`;
// throws SettingsError as makeLearnedDetector.
std::unique_ptr<BallTracker> makeTracker(const TrackerSettings& settings, const FeatureSettings& features,
                                         const std::string& videoPath, const VideoTiming& timing);

// Every output the settings ask for, in the order they are finished: the report, the
// points file (debug), the trail, the snapshots (debug), then the opt-in outputs.
std::vector<std::unique_ptr<FrameOutput>> makeFrameOutputs(const TrackerSettings& settings,
                                                           const FeatureSettings& features,
                                                           const VideoTiming& timing);

} // namespace bt
