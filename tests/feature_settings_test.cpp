// The opt-in keys: what each value turns on, and the one-line errors that end a run at
// start-up, after the seven classic keys.
#include "settings/feature_settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

using namespace bt;

namespace {

// Sends the entries through a real settings file, so the tests cover reading and conversion
// together. Values are written exactly as given, which lets a case such as "true " keep its
// trailing blank in the file. An entry must not contain a line break, since that would start
// another setting. The directory is only needed until loadSettings returns.
SettingsMap withDefaults(SettingsMap entries)
{
    TempDir dir;
    std::string content;
    for (const auto& [key, value] : entries)
        content += key + "=" + value + "\n";
    writeFile(dir.file(kSettingsFileName), content);
    return loadSettings(dir.file(kSettingsFileName));
}

TEST(FeatureSettings, AbsentKeysLeaveEveryCapabilityOff)
{
    const FeatureSettings features = toFeatureSettings(withDefaults({}));
    EXPECT_FALSE(features.trackFile);
    EXPECT_FALSE(features.motion);
    EXPECT_FALSE(features.annotatedVideo);
    // From here on the fields hold optional numbers, so the check is that no value is present, not
    // that the value is zero.
    EXPECT_FALSE(features.frameRate);
    EXPECT_FALSE(features.ballDiameter);
    EXPECT_FALSE(features.pixelsPerMetre);
    EXPECT_EQ(features.tracking, TrackingMode::Classic);
}

struct SwitchCase {
    const char* name;
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
    std::string value;
    bool on;
};

class FeatureSwitch : public testing::TestWithParam<SwitchCase> {};

// The switches read like "debug": only the exact word, nothing trimmed.
TEST_P(FeatureSwitch, OnlyTheExactWordTurnsItOn)
{
    for (const char* key : {"track file", "motion", "annotated video"}) {
        // Each key is set alone in fresh settings, so a switch can't appear to be on because of an
        // earlier round.
        const FeatureSettings features = toFeatureSettings(withDefaults({{key, GetParam().value}}));
        // The last branch takes whatever is left, so a key added to the list above needs its own
        // branch here or it would be checked against annotatedVideo.
        const bool on = std::string(key) == "track file" ? features.trackFile
                        : std::string(key) == "motion"   ? features.motion
                                                         : features.annotatedVideo;
        EXPECT_EQ(on, GetParam().on) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FeatureSwitch,
                         testing::Values(SwitchCase{"True", "true", true}, SwitchCase{"Capital", "True", false},
                                         SwitchCase{"TrailingBlank", "true ", false}, SwitchCase{"One", "1", false},
                                         SwitchCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FeatureSettings, NumbersConvertLikeTheFloatingSetting)
{
    // Conversion takes the longest leading number and ignores the rest: "29.97fps" gives 29.97.
    // Leading blanks are skipped and exponents are read, so " 6.7e-2" gives 0.067.
    const FeatureSettings features =
        toFeatureSettings(withDefaults({{"frame rate", "29.97fps"}, {"ball diameter", " 6.7e-2"}}));
    EXPECT_DOUBLE_EQ(*features.frameRate, 29.97);
    EXPECT_DOUBLE_EQ(*features.ballDiameter, 0.067);
    // Converted on its own because "pixels per metre" together with "ball diameter" is refused, as
    // the BothScales case shows.
    EXPECT_DOUBLE_EQ(*toFeatureSettings(withDefaults({{"pixels per metre", "410"}})).pixelsPerMetre, 410.0);
    EXPECT_EQ(toFeatureSettings(withDefaults({{"tracking", "follow"}})).tracking, TrackingMode::Follow);
    EXPECT_EQ(toFeatureSettings(withDefaults({{"tracking", "classic"}})).tracking, TrackingMode::Classic);
}

// One or more settings with the single error they must lead to. The key is stored apart from the
// entries because a case may set two keys while the error names just one.
struct ErrorCase {
    const char* name;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
    SettingsMap entries;
    std::string key;
    std::string message;
};

class FeatureSettingError : public testing::TestWithParam<ErrorCase> {};

// FAIL leaves the test when nothing was thrown. Only SettingsError is caught, so an exception of
// another type also fails the case instead of passing as the expected error.
TEST_P(FeatureSettingError, NamesTheKeyAndTheReason)
{
    try {
        toFeatureSettings(withDefaults(GetParam().entries));
        FAIL() << "no error";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.key, GetParam().key);
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

const char* const kBothScales = "give either \"ball diameter\" or \"pixels per metre\"";

// A number can fail at two stages. Text such as "fast" or "1e999" fails while being converted and
// carries the conversion's message. "0", "-30", "inf" and "nan" do convert, so they need the later
// check for a positive, finite value. With both "frame rate" and "ball diameter" set to "x",
// "frame rate" is the one reported, which fixes the order of checking. "Follow" is refused because
// the tracking words must match in case.
INSTANTIATE_TEST_SUITE_P(
    Values, FeatureSettingError,
    testing::Values(
        ErrorCase{"FrameRateNotANumber", {{"frame rate", "fast"}}, "frame rate", "invalid stod argument"},
        ErrorCase{"FrameRateEmpty", {{"frame rate", ""}}, "frame rate", "invalid stod argument"},
        ErrorCase{"FrameRateZero", {{"frame rate", "0"}}, "frame rate", "must be a positive number"},
        ErrorCase{"FrameRateNegative", {{"frame rate", "-30"}}, "frame rate", "must be a positive number"},
        ErrorCase{"FrameRateInfinite", {{"frame rate", "inf"}}, "frame rate", "must be a positive number"},
        ErrorCase{"FrameRateNaN", {{"frame rate", "nan"}}, "frame rate", "must be a positive number"},
        ErrorCase{"FrameRateOverflows", {{"frame rate", "1e999"}}, "frame rate", "stod argument out of range"},
        ErrorCase{"DiameterNegative", {{"ball diameter", "-0.2"}}, "ball diameter", "must be a positive number"},
        ErrorCase{"ScaleNotANumber", {{"pixels per metre", "many"}}, "pixels per metre", "invalid stod argument"},
        ErrorCase{"BothScales", {{"ball diameter", "0.2"}, {"pixels per metre", "100"}}, "ball diameter", kBothScales},
        ErrorCase{"FirstBadKeyInOrderWins", {{"frame rate", "x"}, {"ball diameter", "x"}}, "frame rate",
                  "invalid stod argument"},
        ErrorCase{"TrackingUnknown", {{"tracking", "Follow"}}, "tracking", "must be classic or follow"},
        ErrorCase{"TrackingEmpty", {{"tracking", ""}}, "tracking", "must be classic or follow"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
