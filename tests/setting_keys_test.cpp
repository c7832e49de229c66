// The table of settings keys itself: one row per key, and a default column that agrees
// with the typed records' own defaults, which the tests and tools build directly.
#include "settings/setting_key.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace bt;

namespace {

TEST(SettingKeys, EveryKeyHasOneDocumentedRow)
{
    std::set<std::string> seen;
    for (const SettingKey& row : settingKeys()) {
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(seen.insert(row.key).second) << "a second row for the key";
        ASSERT_NE(row.doc, nullptr);
        EXPECT_STRNE(row.doc, "");
        EXPECT_TRUE(row.reader.read);
    }
}

TEST(SettingKeys, TheDefaultColumnGivesTheRecordsDefaults)
{
    SettingsMap defaults;
    for (const SettingKey& row : settingKeys())
        if (row.defaultValue)
            defaults.emplace(row.key, row.defaultValue);
    std::ostringstream notices;
    SettingsRecords records;
    readSettings(defaults, SettingsPart::Tracker, records, notices);
    readSettings(defaults, SettingsPart::Features, records, notices);

    const TrackerSettings expected;
    EXPECT_EQ(records.tracker.debug, expected.debug);
    EXPECT_EQ(records.tracker.minContour, expected.minContour);
    EXPECT_EQ(records.tracker.maxContour, expected.maxContour);
    EXPECT_EQ(records.tracker.roundness, expected.roundness);
    EXPECT_EQ(records.tracker.missedFrames, expected.missedFrames);
    EXPECT_EQ(records.tracker.gauss, expected.gauss);
    EXPECT_EQ(records.tracker.thresh, expected.thresh);
    EXPECT_EQ(notices.str(), "");
}

// Each part converts its own keys only: a bad opt-in value is no classic error.
TEST(SettingKeys, APartReadsOnlyItsOwnKeys)
{
    const SettingsMap settings = loadSettings("");
    SettingsMap withBadOptIn = settings;
    withBadOptIn["frame rate"] = "fast";
    std::ostringstream notices;
    SettingsRecords records;
    EXPECT_NO_THROW(readSettings(withBadOptIn, SettingsPart::Tracker, records, notices));
    EXPECT_THROW(readSettings(withBadOptIn, SettingsPart::Features, records, notices), SettingsError);

    SettingsMap withBadClassic = settings;
    withBadClassic["gauss"] = "4";
    EXPECT_NO_THROW(readSettings(withBadClassic, SettingsPart::Features, records, notices));
    EXPECT_THROW(readSettings(withBadClassic, SettingsPart::Tracker, records, notices), SettingsError);
}

} // namespace
