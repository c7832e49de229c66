// The table of every settings key. A new key is one row here and a field in its record.
#include "settings/setting_key.h"
#include "settings/setting_readers.h"

namespace bt {

namespace {

// Two scales could disagree; the user must say which one holds.
void unitHeat(const SettingsRecords& records)
{
    if (*records.features.detectorThreshold >= 1.0)
        throw SettingsError("detector threshold", "must be below 1");
}

void oneScale(const SettingsRecords& records)
{
    if (records.features.ballDiameter && records.features.pixelsPerMetre)
        throw SettingsError("ball diameter", "give either \"ball diameter\" or \"pixels per metre\"");
}

} // namespace

std::vector<SettingKey> settingKeys()
{
    using T = TrackerSettings;
    using F = FeatureSettings;
    return {
        // The classic keys: always converted, from the file or from their defaults.
        {"debug", "false", flag(&T::debug, "enabling debug mode "),
         "exactly true turns debug mode on: points file and per-frame snapshots"},
        {"min contour", "500", integer(&T::minContour), "a candidate's area (truncated) must exceed this, px^2"},
        {"max contour", "50000", integer(&T::maxContour), "only blobs with a smaller area compete, px^2"},
        {"roundness", "10", real(&T::roundness), "aspect tolerance in percent: width/height within 1 +- this/100"},
        {"missed frames", "5", integer(&T::missedFrames), "frames without a point tolerated once a track exists"},
        // Blur time grows with the kernel side; far beyond the cap a run no longer ends in
        // any useful time (a 1001 kernel takes seconds per full-HD frame).
        {"gauss", "9", oddSide(&T::gauss, kMaxGauss), "side of the blur kernels, a positive odd number"},
        {"thresh", "230", integer(&T::thresh), "threshold on the background model's mask (255 foreground)"},

        // The opt-in keys: absent, they leave the run as it is.
        {"track file", nullptr, flag(&F::trackFile), "exactly true writes track.csv"},
        {"motion", nullptr, flag(&F::motion), "exactly true writes motion.json, motion.png and ball_path.png"},
        {"frame rate", nullptr, positive(&F::frameRate), "frames per second: frame k is at k / rate"},
        {"ball diameter", nullptr, positive(&F::ballDiameter), "metres: the scale from the ball's size"},
        {"pixels per metre", nullptr, checked(positive(&F::pixelsPerMetre), oneScale), "the scale, given directly"},
        {"tracking", nullptr,
         choice(&F::tracking, {{"classic", TrackingMode::Classic}, {"follow", TrackingMode::Follow}},
                "must be classic or follow"),
         "classic or follow: how the ball is followed"},
        {"annotated video", nullptr, flag(&F::annotatedVideo), "exactly true writes the clip with the track drawn"},
        {"detector", nullptr,
         choice(&F::detector, {{"blobs", DetectorKind::Blobs}, {"learned", DetectorKind::Learned}},
                "must be blobs or learned"),
         "blobs or learned: where follow mode's candidates come from"},
        {"detector model", nullptr, text(&F::detectorModel), "the learned detector's network file, with its .sha256"},
        {"detector min radius", nullptr, positive(&F::detectorMinRadius),
         "px: the smallest ball the learned detector must find (sets its working size), default 4"},
        {"detector threshold", nullptr, checked(positive(&F::detectorThreshold), unitHeat),
         "the least heat a learned candidate needs, 0..1, default 0.3"},
        {"motion model", nullptr,
         choice(&F::motionModel,
                {{"auto", MotionModelSetting::Auto},
                 {"flight", MotionModelSetting::Flight},
                 {"pendulum", MotionModelSetting::Pendulum},
                 {"rolling", MotionModelSetting::Rolling}},
                "must be auto, flight, pendulum or rolling"),
         "auto, flight, pendulum or rolling: which motion the analysis describes"},
        {"pendulum length", nullptr, positive(&F::pendulumLength),
         "metres from the pivot to the ball's centre: a pendulum's gravity from its period"},
        // Follow mode's own keys, after every other: a run fails on them only once the
        // rest have been read.
        {"follow options", nullptr, optionsFile(&F::followOptions),
         "a file of name=value lines overriding follow mode's tuning values"},
        {"min confidence", nullptr, share(&F::minConfidence), "0..1: follow mode leaves out points below it"},
        {"ball at", nullptr, framePoint(&F::ballAt), "FRAME,X,Y: follow mode's path passes within a ball's radius"},
        {"search area", nullptr, rectangle(&F::searchArea), "X,Y,W,H: follow mode counts only candidates inside"},
    };
}

void readSettings(const SettingsMap& settings, SettingsPart part, SettingsRecords& records, std::ostream& notices)
{
    for (const SettingKey& row : settingKeys()) {
        if (row.reader.part != part)
            continue;
        const std::string* value = nullptr;
        if (row.defaultValue) {
            value = &settings.at(row.key);
        } else {
            const auto entry = settings.find(row.key);
            if (entry == settings.end())
                continue;
            value = &entry->second;
        }
        try {
            row.reader.read(*value, records, notices);
        } catch (const std::logic_error& error) {
            throw SettingsError(row.key, error.what());
        }
    }
}

} // namespace bt
