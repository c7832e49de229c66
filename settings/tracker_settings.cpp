#include "settings/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace bt {

int parseIntSetting(const std::string& value)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    if (end == begin)
        throw std::invalid_argument("invalid stoi argument");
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

namespace {

template <typename Parse>
auto convert(const SettingsMap& settings, const std::string& key, Parse parse)
{
    const std::string& value = settings.at(key);
    try {
        return parse(value);
    } catch (const std::logic_error& error) {
        throw SettingsError(key, error.what());
    }
}

} // namespace

TrackerSettings toTrackerSettings(const SettingsMap& settings, std::ostream& notices)
{
    TrackerSettings typed;
    typed.debug = settings.at("debug") == "true";
    if (typed.debug)
        notices << "enabling debug mode " << std::endl;
    typed.minContour = convert(settings, "min contour", parseIntSetting);
    typed.maxContour = convert(settings, "max contour", parseIntSetting);
    typed.roundness = convert(settings, "roundness", parseDoubleSetting);
    typed.missedFrames = convert(settings, "missed frames", parseIntSetting);
    typed.gauss = convert(settings, "gauss", parseIntSetting);
    // The blur takes only a positive odd kernel side; refuse any other before a frame is
    // read, and before later keys, so the first bad key in order is the one reported.
    if (typed.gauss <= 0 || typed.gauss % 2 == 0)
        throw SettingsError("gauss", "must be a positive odd number");
    // Blur time grows with the kernel side; far beyond this a run no longer ends in
    // any useful time (a 1001 kernel takes seconds per full-HD frame).
    if (typed.gauss > kMaxGauss)
        throw SettingsError("gauss", "must be at most " + std::to_string(kMaxGauss));
    typed.thresh = convert(settings, "thresh", parseIntSetting);
    return typed;
}

} // namespace bt
