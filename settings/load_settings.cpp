#include "settings/setting_key.h"
#include "settings/settings.h"

#include <fstream>

namespace bt {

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
    // Only where the file left the key absent.
    for (const SettingKey& row : settingKeys())
        if (row.defaultValue)
            settings.emplace(row.key, row.defaultValue);
    return settings;
}

} // namespace bt
