#include "settings/feature_settings.h"

#include <cmath>

namespace bt {

namespace {

const std::string* find(const SettingsMap& settings, const std::string& key)
{
    const auto entry = settings.find(key);
    return entry == settings.end() ? nullptr : &entry->second;
}

// Switches read like "debug": only the exact word turns them on.
bool readSwitch(const SettingsMap& settings, const std::string& key)
{
    const std::string* value = find(settings, key);
    return value && *value == "true";
}

// A positive, finite number by the rules of the classic floating setting.
std::optional<double> readPositive(const SettingsMap& settings, const std::string& key)
{
    const std::string* value = find(settings, key);
    if (!value)
        return std::nullopt;
    double number = 0.0;
    try {
        number = parseDoubleSetting(*value);
    } catch (const std::logic_error& error) {
        throw SettingsError(key, error.what());
    }
    if (!(number > 0.0) || !std::isfinite(number))
        throw SettingsError(key, "must be a positive number");
    return number;
}

TrackingMode readTrackingMode(const SettingsMap& settings)
{
    const std::string* value = find(settings, "tracking");
    if (!value || *value == "classic")
        return TrackingMode::Classic;
    if (*value == "follow")
        return TrackingMode::Follow;
    throw SettingsError("tracking", "must be classic or follow");
}

} // namespace

FeatureSettings toFeatureSettings(const SettingsMap& settings)
{
    FeatureSettings features;
    features.trackFile = readSwitch(settings, "track file");
    features.motion = readSwitch(settings, "motion");
    features.frameRate = readPositive(settings, "frame rate");
    features.ballDiameter = readPositive(settings, "ball diameter");
    features.pixelsPerMetre = readPositive(settings, "pixels per metre");
    // Two scales could disagree; the user must say which one holds.
    if (features.ballDiameter && features.pixelsPerMetre)
        throw SettingsError("ball diameter", "give either \"ball diameter\" or \"pixels per metre\"");
    features.tracking = readTrackingMode(settings);
    features.annotatedVideo = readSwitch(settings, "annotated video");
    return features;
}

} // namespace bt
