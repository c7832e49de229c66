#include "settings/settings.h"

#include <fstream>
#include <utility>

namespace bt {

namespace {

// Inserted after reading, in this order, only where the file left the key absent.
const std::pair<const char*, const char*> kDefaults[] = {
    {"debug", "false"},       {"min contour", "500"}, {"max contour", "50000"},
    {"roundness", "10"},      {"missed frames", "5"}, {"gauss", "9"},
    {"thresh", "230"},
};

} // namespace

SettingsMap loadSettings(const std::string& fileName)
{
    SettingsMap settings;
    std::ifstream file(fileName);
    std::string line;
    while (std::getline(file, line)) {
        // A CR is part of the line end only when a line feed follows it.
        const bool endedByLineFeed = !file.eof();
        if (endedByLineFeed && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    for (const auto& [key, value] : kDefaults)
        settings.emplace(key, value);
    return settings;
}

} // namespace bt
