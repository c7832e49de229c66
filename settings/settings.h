// The tracker's tuning values: the settings file reader and the typed record. Every key,
// with its default, reader and meaning, is one row of the table in setting_keys.cpp.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace bt {

// Key to value as read from the settings file; both are raw byte strings.
using SettingsMap = std::unordered_map<std::string, std::string>;

// The seven typed settings, filled once at start-up and only read afterwards.
struct TrackerSettings {
    bool debug = false;
    int minContour = 500;
    int maxContour = 50000;
    double roundness = 10.0;
    int missedFrames = 5;
    int gauss = 9;
    int thresh = 230;
};

// A setting that does not convert or cannot be used; `key` names it.
class SettingsError : public std::runtime_error {
public:
    SettingsError(std::string key, const std::string& message)
        : std::runtime_error(message), key(std::move(key)) {}
    std::string key;
};

// Largest blur kernel side the tracker accepts.
inline constexpr int kMaxGauss = 255;

// The name the driver looks for in the working directory.
inline constexpr const char* kSettingsFileName = "tracker config.txt";

// Reads key=value lines from `fileName` and fills in the defaults of absent keys.
// Never fails: a missing or unreadable file yields the defaults alone.
SettingsMap loadSettings(const std::string& fileName);

// Converts the seven known keys in their fixed order. Writes the debug notice to
// `notices` as soon as debug comes out true. Throws SettingsError on the first
// value that does not convert, or on a blur size that cannot be used (not a positive
// odd number, or above kMaxGauss).
TrackerSettings toTrackerSettings(const SettingsMap& settings, std::ostream& notices);

// Conversions with the rules and messages of the settings file; exposed for tests.
int parseIntSetting(const std::string& value);       // throws std::invalid_argument / std::out_of_range
double parseDoubleSetting(const std::string& value); // throws std::invalid_argument / std::out_of_range

} // namespace bt
