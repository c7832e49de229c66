// One row of the settings table: a key, its default, how its value fills the typed
// records, and what it means. The rows themselves are in setting_keys.cpp.
#pragma once

#include "settings/feature_settings.h"
#include "settings/settings.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace bt {

// Every typed record the settings fill.
struct SettingsRecords {
    TrackerSettings tracker;
    FeatureSettings features;
};

// The records are converted one after the other, each by its own call.
enum class SettingsPart { Tracker, Features };

// Reads a present value into its record. Throws std::logic_error with the message for
// the row's own key, or SettingsError when the message is about another key.
struct SettingReader {
    SettingsPart part;
    std::function<void(const std::string& value, SettingsRecords& records, std::ostream& notices)> read;
};

struct SettingKey {
    const char* key;
    // Put in the map by loadSettings when the file lacks the key; nullptr for an opt-in
    // key, whose absence keeps the record's default.
    const char* defaultValue;
    SettingReader reader;
    const char* doc;
};

// Every key, in the order they are converted; the same rows at every call.
std::vector<SettingKey> settingKeys();

// Converts the keys of `part` in table order into `records`; throws SettingsError on the
// first that does not convert or cannot be used.
void readSettings(const SettingsMap& settings, SettingsPart part, SettingsRecords& records, std::ostream& notices);

} // namespace bt
