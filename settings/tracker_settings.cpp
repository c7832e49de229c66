/*
 * Converts setting text to numbers through the C library's strtol and strtod, and builds a
 * TrackerSettings by running readSettings over the Tracker rows alone.
 */
#include "settings/setting_key.h"
#include "settings/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace bt {

int parseIntSetting(const std::string& value)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    // A successful strtol leaves errno alone, so an old ERANGE would refuse a good value.
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    if (end == begin)
        throw std::invalid_argument("invalid stoi argument");
    // Where long has 64 bits, 3000000000 parses without ERANGE, so only the INT_MAX comparison
    // stops it before the cast.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(number);
}

double parseDoubleSetting(const std::string& value)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(begin, &end);
    if (end == begin)
        throw std::invalid_argument("invalid stod argument");
    if (errno == ERANGE)
        throw std::out_of_range("stod argument out of range");
    return number;
}

TrackerSettings toTrackerSettings(const SettingsMap& settings, std::ostream& notices)
{
    SettingsRecords records;
    readSettings(settings, SettingsPart::Tracker, records, notices);
    return records.tracker;
}

} // namespace bt
