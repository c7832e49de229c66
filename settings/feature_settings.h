// The opt-in capabilities beside the seven classic settings: absent keys leave a run
// exactly as it was.
#pragma once

#include "settings/follow_options.h"
#include "settings/settings.h"

#include <optional>
#include <string>

namespace bt {

enum class TrackingMode { Classic, Follow };

// Where follow mode's candidates come from: the background model's blobs or the network.
enum class DetectorKind { Blobs, Learned };

// Which motion the analysis describes; Auto lets it choose.
enum class MotionModelSetting { Auto, Flight, Pendulum, Rolling };

// "ball at": the ball's centre on one frame, frames counted from 0.
struct BallAtSetting {
    int frame = 0;
    double x = 0.0;
    double y = 0.0;
};

// "search area": only candidates whose centre lies inside count.
struct SearchAreaSetting {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The share of confidence below which follow mode leaves a point out by default: the
// evaluation's choice (see the README).
inline constexpr double kDefaultMinConfidence = 0.35;

// Read once at start-up, after the seven classic settings; only read afterwards.
struct FeatureSettings {
    bool trackFile = false;                // "track file": write "track.csv"
    bool motion = false;                   // "motion": the motion fit and its pictures
    bool annotatedVideo = false;           // "annotated video": write the annotated clip
    std::optional<double> frameRate;       // "frame rate": time of frame k is k / rate
    std::optional<double> ballDiameter;    // "ball diameter": metres, scale from the ball's size
    std::optional<double> pixelsPerMetre;  // "pixels per metre": scale given directly
    TrackingMode tracking = TrackingMode::Classic; // "tracking": classic or follow
    MotionModelSetting motionModel = MotionModelSetting::Auto; // "motion model"
    std::optional<double> pendulumLength;  // "pendulum length": metres, pivot to the ball's centre
    FollowOptions followOptions;           // "follow options": tuning overrides read from a file
    double minConfidence = kDefaultMinConfidence; // "min confidence": follow mode's points below are left out
    std::optional<BallAtSetting> ballAt;   // "ball at": FRAME,X,Y the path passes near
    std::optional<SearchAreaSetting> searchArea; // "search area": X,Y,W,H candidates must lie in
    DetectorKind detector = DetectorKind::Blobs; // "detector": blobs or learned (follow mode)
    std::optional<std::string> detectorModel;    // "detector model": another network file
    std::optional<double> detectorMinRadius;     // "detector min radius": smallest ball, px
    std::optional<double> detectorThreshold;     // "detector threshold": least heat kept, 0..1
};

// Converts the opt-in keys in a fixed order; an absent key keeps its default. Throws
// SettingsError on the first value that does not convert or cannot be used.
FeatureSettings toFeatureSettings(const SettingsMap& settings);

} // namespace bt
