#include "settings/feature_settings.h"

#include "settings/setting_key.h"

#include <ostream>

namespace bt {

FeatureSettings toFeatureSettings(const SettingsMap& settings)
{
    // The opt-in keys write no notices.
    std::ostream none(nullptr);
    SettingsRecords records;
    readSettings(settings, SettingsPart::Features, records, none);
    return records.features;
}

} // namespace bt
