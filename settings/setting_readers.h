// How a row of the settings table reads its value: each builder names the field it fills.
#pragma once

#include "settings/setting_key.h"

#include <algorithm>
#include <cctype>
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

// Any non-empty text, kept as it is (such as a file's path).
template <typename Record>
SettingReader text(std::optional<std::string> Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                if (value.empty())
                    throw std::invalid_argument("must not be empty");
                RecordOf<Record>::in(records).*field = value;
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

// The comma-separated numbers of a value, each a whole number as strtod reads it with
// nothing left over; `count` of them, else `refusal`.
inline std::vector<double> numberList(const std::string& value, std::size_t count, const char* refusal)
{
    std::vector<double> numbers;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const std::string field = value.substr(start, comma - start);
        std::size_t used = 0;
        double number = 0.0;
        try {
            number = std::stod(field, &used);
        } catch (const std::logic_error&) {
            throw std::invalid_argument(refusal);
        }
        if (used != field.size() || !std::isfinite(number) || std::isspace(static_cast<unsigned char>(field[0])))
            throw std::invalid_argument(refusal);
        numbers.push_back(number);
        start = comma + 1;
    }
    if (numbers.size() != count)
        throw std::invalid_argument(refusal);
    return numbers;
}

// A number from 0 to 1.
template <typename Record>
SettingReader share(double Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                const double number = numberList(value, 1, "must be a number from 0 to 1")[0];
                if (number < 0.0 || number > 1.0)
                    throw std::invalid_argument("must be a number from 0 to 1");
                RecordOf<Record>::in(records).*field = number;
            }};
}

// FRAME,X,Y: a frame counted from 0 and a point of it.
template <typename Record>
SettingReader framePoint(std::optional<BallAtSetting> Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                const char* refusal = "must be FRAME,X,Y: a frame from 0 and the ball's centre in pixels";
                const std::vector<double> n = numberList(value, 3, refusal);
                if (n[0] < 0.0 || n[0] != std::floor(n[0]) || n[0] > 1e9 || n[1] < 0.0 || n[2] < 0.0)
                    throw std::invalid_argument(refusal);
                RecordOf<Record>::in(records).*field = BallAtSetting{static_cast<int>(n[0]), n[1], n[2]};
            }};
}

// X,Y,W,H: a rectangle of the frame in pixels, with a positive width and height.
template <typename Record>
SettingReader rectangle(std::optional<SearchAreaSetting> Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                const char* refusal = "must be X,Y,W,H in pixels, with W and H above 0";
                const std::vector<double> n = numberList(value, 4, refusal);
                if (n[0] < 0.0 || n[1] < 0.0 || !(n[2] > 0.0) || !(n[3] > 0.0))
                    throw std::invalid_argument(refusal);
                RecordOf<Record>::in(records).*field = SearchAreaSetting{n[0], n[1], n[2], n[3]};
            }};
}

// The path of a file of "name=value" lines read onto the defaults of `field`.
template <typename Record>
SettingReader optionsFile(FollowOptions Record::*field)
{
    return {RecordOf<Record>::part, [field](const std::string& value, SettingsRecords& records, std::ostream&) {
                RecordOf<Record>::in(records).*field = readFollowOptions(value);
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
