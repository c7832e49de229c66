// The tracker run with settings files it cannot use as they stand: garbage, NUL bytes,
// enormous lines and files, a folder or an unreadable file in the settings file's
// place, and every key malformed in turn. Each run ends by itself, either as an
// ordinary run or with its one error line and status 2 before any output is written.
#include "tests/support/bounded_run.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace bt;

namespace fs = std::filesystem;

namespace {

const char* const kNotice = "enabling debug mode \n";
constexpr int kStatusBadSetting = 2;
// Only the settings matter here: a small clip keeps each run quick.
const std::vector<std::string> kClip = {"width=64", "height=48", "frames=6", "radius=4"};

// The working folder's entries apart from the debug snapshots, whose number depends
// on the clip.
std::vector<std::string> entriesBesideSnapshots(const std::string& dir)
{
    std::vector<std::string> names = listDir(dir);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return name.rfind("debug_", 0) == 0; }),
                names.end());
    return names;
}

class HostileSettingsRun : public testing::Test {
protected:
    void SetUp() override { makeClip(clip(), kClip); }
    std::string clip() const { return inputs_.file("clip.avi"); }
    std::string settingsPath() const { return work_.file(kSettingsFileName); }
    const TempDir& work() const { return work_; }
    const TempDir& inputs() const { return inputs_; }

private:
    TempDir inputs_, work_;
};

// ---------------------------------------------------------------- file contents

struct ContentCase {
    const char* name;
    std::string (*content)();
    int exitStatus;
    const char* out;
    const char* err;
    std::vector<std::string> files; // the working folder afterwards, snapshots aside
};

void PrintTo(const ContentCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<std::string> kRunFiles = {"TrackOutput.txt", "ball_trail.png", kSettingsFileName};
const std::vector<std::string> kDebugRunFiles = {"TrackOutput.txt", "ball_trail.png", "points.csv",
                                                 kSettingsFileName};
const std::vector<std::string> kSettingsOnly = {kSettingsFileName};

const ContentCase kContentCases[] = {
    {"BinaryGarbage", [] { return randomBytes(4096, 7); }, 0, "", "", kRunFiles},
    // NUL bytes are kept as bytes: "true" with a NUL after it is not "true", and a
    // number conversion stops at the NUL as at any other non-digit.
    {"NulBytes",
     [] {
         return std::string("\0\0\0\n", 4) + std::string("thresh=200\0junk\n", 16) +
                std::string("debug=true\0\n", 12) + std::string("\0gauss=4\n", 9) + std::string("\0\0", 2);
     },
     0, "", "", kRunFiles},
    {"NulByteEndsTheNumber", [] { return std::string("gauss=4\0" "1\n", 10); }, kStatusBadSetting, "",
     "Error: setting \"gauss\": must be a positive odd number\n", kSettingsOnly},
    {"OneMegabyteLineWithoutEquals", [] { return std::string(1 << 20, 'x') + "\n"; }, 0, "", "", kRunFiles},
    {"OneMegabyteValue", [] { return "min contour=" + std::string(1 << 20, '7') + "\n"; }, kStatusBadSetting, "",
     "Error: setting \"min contour\": stoi argument out of range\n", kSettingsOnly},
    {"OneMegabyteCommentThenDebug", [] { return "#" + std::string(1 << 20, 'c') + "\ndebug=true\n"; }, 0,
     kNotice, "", kDebugRunFiles},
    // The bad value on the last of 100,001 lines shows that the whole file was read.
    {"HundredThousandLinesThenABadOne",
     [] {
         std::string content;
         for (int i = 0; i < 100000; ++i)
             content += "unused key " + std::to_string(i) + "=" + std::to_string(i) + "\n";
         return content + "thresh=abc";
     },
     kStatusBadSetting, "", "Error: setting \"thresh\": invalid stoi argument\n", kSettingsOnly},
};

class HostileSettingsContent : public HostileSettingsRun, public testing::WithParamInterface<ContentCase> {};

TEST_P(HostileSettingsContent, RunsOrEndsAtStartUp)
{
    const ContentCase& c = GetParam();
    writeFile(settingsPath(), c.content());

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(entriesBesideSnapshots(work().path()), c.files);
    if (c.exitStatus == 0) {
        EXPECT_TRUE(isReportLine(readFile(work().file("TrackOutput.txt"))));
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, HostileSettingsContent, testing::ValuesIn(kContentCases),
                         [](const testing::TestParamInfo<ContentCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- no file to read

// A folder where the settings file should be reads as no file: every default applies.
TEST_F(HostileSettingsRun, FolderNamedLikeTheSettingsFileGivesTheDefaults)
{
    fs::create_directory(settingsPath());

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(listDir(work().path()), kRunFiles);
    EXPECT_TRUE(fs::is_directory(settingsPath()));
}

// A file that cannot be read is no file either: its debug=true must not take effect.
TEST_F(HostileSettingsRun, UnreadableSettingsFileGivesTheDefaults)
{
    if (!permissionsApply())
        GTEST_SKIP() << "running as root with no way to drop privileges, and root reads any file";
    writeFile(settingsPath(), "debug=true\n");
    chmod(settingsPath().c_str(), 0);
    openUp(inputs().path(), false);
    openUp(work().path(), true);
    RunLimits limits;
    limits.unprivileged = true;

    const BoundedResult result = runTrackerBounded(clip(), work().path(), limits);

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "") << "the unreadable file was read";
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(listDir(work().path()), kRunFiles);
}

// ---------------------------------------------------------------- every key malformed

struct MalformedCase {
    const char* name;
    const char* key;
    std::string value;
    const char* message;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

const MalformedCase kMalformedCases[] = {
    {"MinContourNotANumber", "min contour", "abc", "invalid stoi argument"},
    {"MinContourEmpty", "min contour", "", "invalid stoi argument"},
    {"MinContourTooLarge", "min contour", "99999999999", "stoi argument out of range"},
    {"MinContourTooSmall", "min contour", "-99999999999", "stoi argument out of range"},
    {"MaxContourLetterFirst", "max contour", "x1", "invalid stoi argument"},
    {"MaxContourJustPastTheRange", "max contour", "2147483648", "stoi argument out of range"},
    {"RoundnessNotANumber", "roundness", "abc", "invalid stod argument"},
    {"RoundnessEmpty", "roundness", "", "invalid stod argument"},
    {"RoundnessTooLarge", "roundness", "1e999", "stod argument out of range"},
    {"RoundnessTooLargeNegative", "roundness", "-1e999", "stod argument out of range"},
    {"MissedFramesWord", "missed frames", "five", "invalid stoi argument"},
    {"MissedFramesSignOnly", "missed frames", "+", "invalid stoi argument"},
    {"MissedFramesTwentyDigits", "missed frames", "99999999999999999999", "stoi argument out of range"},
    {"GaussEmpty", "gauss", "", "invalid stoi argument"},
    {"GaussTooLarge", "gauss", "9999999999", "stoi argument out of range"},
    {"GaussEven", "gauss", "4", "must be a positive odd number"},
    {"GaussZero", "gauss", "0", "must be a positive odd number"},
    {"GaussNegative", "gauss", "-9", "must be a positive odd number"},
    {"ThreshBlank", "thresh", " ", "invalid stoi argument"},
    {"ThreshTooSmall", "thresh", "-2147483649", "stoi argument out of range"},
};

class MalformedKey : public HostileSettingsRun, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedKey, EndsAtStartUpNamingTheKey)
{
    const MalformedCase& c = GetParam();
    writeFile(settingsPath(), std::string(c.key) + "=" + c.value + "\n");

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, kStatusBadSetting);
    EXPECT_EQ(result.err, "Error: setting \"" + std::string(c.key) + "\": " + c.message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(listDir(work().path()), kSettingsOnly) << "an output was written before the error";
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, MalformedKey, testing::ValuesIn(kMalformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// Debug mode is converted first, so its notice comes before a later key's error.
TEST_F(HostileSettingsRun, DebugNoticeComesBeforeALaterKeysError)
{
    writeFile(settingsPath(), "debug=true\nroundness=abc\n");

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, kStatusBadSetting);
    EXPECT_EQ(result.out, kNotice);
    EXPECT_EQ(result.err, "Error: setting \"roundness\": invalid stod argument\n");
    EXPECT_EQ(listDir(work().path()), kSettingsOnly);
}

} // namespace
