// How a row of the settings table reads its value: each builder names the field it fills.
#pragma once

#include "settings/setting_key.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bt {

// Which of the records a field belongs to; a new record adds its own specialisation.
template <typename Record>
struct RecordOf;

template <>
struct RecordOf<TrackerSettings> {
    static constexpr SettingsPart part = SettingsPart::Tracker;
    static TrackerSettings& in(SettingsRecords& records) { return records.tracker; }
};

template <>
struct RecordOf<FeatureSettings> {
    static constexpr SettingsPart part = SettingsPart::Features;
    static FeatureSettings& in(SettingsRecords& records) { return records.features; }
};

// On only for the exact word "true"; `notice`, if given, is written as one line the
// moment the switch comes out on.
template <typename Record>
SettingReader flag(bool Record::*field, const char* notice = nullptr)
{
    return {RecordOf<Record>::part, [field, notice](const std::string& value, SettingsRecords& records,
                                                    std::ostream& notices) {
                const bool on = value == "true";
                RecordOf<Record>::in(records).*field = on;
                if (on && notice)
                    notices << notice << std::endl;
            }};
}

// A base-10 integer read like strtol.
template <typename Record>
SettingReader integer(int Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                RecordOf<Record>::in(records).*field = parseIntSetting(value);
            }};
}

// A positive odd integer up to `largest`, such as a blur kernel's side.
template <typename Record>
SettingReader oddSide(int Record::*field, int largest)
{
    return {RecordOf<Record>::part, [field, largest](const std::string& value, SettingsRecords& records,
                                                     std::ostream&) {
                const int side = parseIntSetting(value);
                RecordOf<Record>::in(records).*field = side;
                if (side <= 0 || side % 2 == 0)
                    throw std::invalid_argument("must be a positive odd number");
                if (side > largest)
                    throw std::invalid_argument("must be at most " + std::to_string(largest));
            }};
}

// A number read like strtod.
template <typename Record>
SettingReader real(double Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                RecordOf<Record>::in(records).*field = parseDoubleSetting(value);
            }};
}

// A number read like strtod that must be positive and finite.
template <typename Record>
SettingReader positive(std::optional<double> Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                const double number = parseDoubleSetting(value);
                if (!(number > 0.0) || !std::isfinite(number))
                    throw std::invalid_argument("must be a positive number");
                RecordOf<Record>::in(records).*field = number;
            }};
}

// One of a few exact words; any other value is refused with `refusal`.
template <typename Record, typename Value>
SettingReader choice(Value Record::*field, std::vector<std::pair<std::string, Value>> words, const char* refusal)
{
    return {RecordOf<Record>::part, [field, words, refusal](const std::string& value, SettingsRecords& records,
                                                            std::ostream&) {
                for (const auto& [word, meaning] : words)
                    if (value == word) {
                        RecordOf<Record>::in(records).*field = meaning;
                        return;
                    }
                throw std::invalid_argument(refusal);
            }};
}

// `reader`, then `check` over the records as they stand, for rules across keys.
inline SettingReader checked(SettingReader reader, void (*check)(const SettingsRecords& records))
{
    return {reader.part, [read = std::move(reader.read), check](const std::string& value, SettingsRecords& records,
                                                                 std::ostream& notices) {
                read(value, records, notices);
                check(records);
            }};
}

} // namespace bt
