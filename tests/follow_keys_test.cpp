// Follow mode's keys: how their values convert, the error line and status of a bad one
// (checked after every other key), what a good one does in follow mode, and that classic
// mode is left exactly as it is.
#include "settings/feature_settings.h"
#include "settings/follow_options.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace bt;

namespace {

// Converts a map straight to settings, with no program run and no config file. A bad value leaves
// here as the exception thrown by the conversion, which the error tests below catch.
FeatureSettings convert(const SettingsMap& map)
{
    return toFeatureSettings(map);
}

TEST(FollowKeys, ConvertIntoTheirRecords)
{
    // The ball's frame is a whole number while its x may carry a fraction: "12,300.5,40" gives
    // frame 12, x 300.5, y 40. In the area the third and fourth numbers are the width and height.
    const FeatureSettings f =
        convert({{"min confidence", "0.25"}, {"ball at", "12,300.5,40"}, {"search area", "10,20,300,200"}});
    EXPECT_DOUBLE_EQ(f.minConfidence, 0.25);
    // Asserted, not just expected: a failed assertion leaves the test, so the lines below cannot
    // dereference an empty optional. The same holds for the search area.
    ASSERT_TRUE(f.ballAt);
    EXPECT_EQ(f.ballAt->frame, 12);
    EXPECT_DOUBLE_EQ(f.ballAt->x, 300.5);
    EXPECT_DOUBLE_EQ(f.ballAt->y, 40.0);
    ASSERT_TRUE(f.searchArea);
    EXPECT_DOUBLE_EQ(f.searchArea->width, 300.0);
    EXPECT_DOUBLE_EQ(f.searchArea->height, 200.0);
    // With no keys at all the confidence falls back to its default, and the two optional records
    // stay empty instead of holding zeros, so "not given" can be told from frame 0 at 0,0.
    const FeatureSettings none = convert({});
    EXPECT_DOUBLE_EQ(none.minConfidence, kDefaultMinConfidence);
    EXPECT_FALSE(none.ballAt);
    EXPECT_FALSE(none.searchArea);
}

// One bad value and the bare message it must raise. The name becomes part of the test's name, so
// it must be unique in the list and hold letters and digits only.
struct BadValue {
    const char* name;
    const char* key;
    const char* value;
    const char* message;
};

class FollowKeyErrors : public ::testing::TestWithParam<BadValue> {};

TEST_P(FollowKeyErrors, NameTheKeyAndWhatItMustBe)
{
    try {
        // Must throw. If it returns, FAIL records the failure and leaves the test; an exception of
        // another type is not caught here, and GoogleTest reports that as a failure too.
        convert({{GetParam().key, GetParam().value}});
        FAIL() << "converted";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.key, GetParam().key);
        // Wrapped in a string so that the texts are compared; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// One text serves each way a key's value can be wrong, so the cases share these. A reworded
// message has to change here and also in the full error lines of the program runs below.
const char* const kShare = "must be a number from 0 to 1";
const char* const kFramePoint = "must be FRAME,X,Y: a frame from 0 and the ball's centre in pixels";
const char* const kRectangle = "must be X,Y,W,H in pixels, with W and H above 0";

// The less obvious refusals: a number with trailing characters ("0.5x"), a frame with a fraction,
// a blank after a comma, and "inf", which reads as a number but is not finite. The last case fails
// on reading rather than on form, and needs the working directory to hold no file of that name.
INSTANTIATE_TEST_SUITE_P(
    Values, FollowKeyErrors,
    ::testing::Values(BadValue{"ConfidenceAboveOne", "min confidence", "1.5", kShare},
                      BadValue{"ConfidenceNotANumber", "min confidence", "high", kShare},
                      BadValue{"ConfidenceWithUnit", "min confidence", "0.5x", kShare},
                      BadValue{"ConfidenceEmpty", "min confidence", "", kShare},
                      BadValue{"BallAtTwoNumbers", "ball at", "3,4", kFramePoint},
                      BadValue{"BallAtFractionalFrame", "ball at", "2.5,10,10", kFramePoint},
                      BadValue{"BallAtNegativeFrame", "ball at", "-1,10,10", kFramePoint},
                      BadValue{"BallAtBlankAfterComma", "ball at", "1, 10,10", kFramePoint},
                      BadValue{"AreaZeroWidth", "search area", "0,0,0,10", kRectangle},
                      BadValue{"AreaThreeNumbers", "search area", "0,0,10", kRectangle},
                      BadValue{"AreaNotFinite", "search area", "0,0,inf,10", kRectangle},
                      BadValue{"OptionsFileMissing", "follow options", "no such file.txt",
                               "cannot read \"no such file.txt\""}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

// The text is the whole content of a tuning file, so the line number in the message counts from
// its first line.
struct BadOptions {
    const char* name;
    const char* text;
    const char* message;
};

class FollowOptionsErrors : public ::testing::TestWithParam<BadOptions> {};

// Hands the text over directly, without a file. The key in the error is "follow options" whichever
// line is wrong, because that is the setting the user wrote; the line is named in the message.
TEST_P(FollowOptionsErrors, NameTheLine)
{
    FollowOptions options;
    try {
        applyFollowOptions(GetParam().text, options);
        FAIL() << "applied";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.key, "follow options");
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FollowOptionsErrors,
    ::testing::Values(BadOptions{"UnknownName", "# tried\nbridge frames=10\nbridge=3\n", "line 3: unknown name \"bridge\""},
                      BadOptions{"NoEquals", "join bonus\n", "line 1: expected name=value"},
                      BadOptions{"NotANumber", "join bonus=lots\n", "line 1: \"lots\" is not a number"},
                      BadOptions{"Negative", "join bonus=-1\n", "line 1: \"join bonus\" must be a number of at least 0"},
                      BadOptions{"FractionForAFrameCount", "bridge frames=2.5\n",
                                 "line 1: \"bridge frames\" must be a whole number"}),
    [](const ::testing::TestParamInfo<BadOptions>& info) { return std::string(info.param.name); });

TEST(FollowOptionsFile, OverridesOnlyWhatItNames)
{
    FollowOptions options;
    // Mixes a Windows line end, a blank line and a plain line end: the carriage return must not
    // become part of the 7, nor the blank line count as one without an equals sign.
    applyFollowOptions("bridge frames=7\r\n\nsurround share=0.1\n", options);
    EXPECT_EQ(options.bridgeFrames, 7);
    EXPECT_DOUBLE_EQ(options.surroundShare, 0.1);
    // Compared with a fresh record rather than a literal, so that a new default does not break the
    // test.
    EXPECT_DOUBLE_EQ(options.joinBonus, FollowOptions().joinBonus);
    // Every value has a name and a meaning.
    for (const FollowOptionInfo& info : followOptionList()) {
        EXPECT_FALSE(std::string(info.name).empty());
        EXPECT_FALSE(std::string(info.meaning).empty()) << info.name;
    }
}

// ---- the real program ---------------------------------------------------------------------

// A throw across a small picture, seen by the background model on most of its frames.
const std::vector<std::string> kThrow = {"width=320", "height=240", "frames=40", "path=ballistic", "radius=14"};

// The settings are the whole config file, and the error is everything the run may write to its
// error stream, line end included.
struct RunCase {
    const char* name;
    const char* settings;
    const char* err;
};

class FollowKeyRuns : public ::testing::TestWithParam<RunCase> {};

// Bad values stop the run before any frame is read, after the other keys.
TEST_P(FollowKeyRuns, StopAtStartUpWithOneLineAndStatusTwo)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, kThrow);
    writeFile(dir.file("tracker config.txt"), GetParam().settings);
    const ProcessResult run = runTracker(clip, dir.path());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, GetParam().err);
    // The clip, the labels made beside it and the config file were there before the run, so an
    // exact match shows that the stopped run left no output behind.
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"clip.avi", "clip.avi.csv", "tracker config.txt"}));
}

// In the second case both values are bad and the confidence stands first in the file, yet the
// frame rate is the one reported: the order of checking counts, not the order of lines. The third
// case names no mode, so a key that only matters when following is still checked. The last finds
// no tuning.txt, as the test does not write one.
INSTANTIATE_TEST_SUITE_P(
    Settings, FollowKeyRuns,
    ::testing::Values(
        RunCase{"BadConfidence", "tracking=follow\nmin confidence=2\n",
                "Error: setting \"min confidence\": must be a number from 0 to 1\n"},
        RunCase{"AfterTheOtherKeys", "min confidence=2\nframe rate=0\n",
                "Error: setting \"frame rate\": must be a positive number\n"},
        RunCase{"BadBallAtInClassicMode", "ball at=here\n",
                "Error: setting \"ball at\": must be FRAME,X,Y: a frame from 0 and the ball's centre in pixels\n"},
        RunCase{"BadSearchArea", "tracking=follow\nsearch area=1,2,3\n",
                "Error: setting \"search area\": must be X,Y,W,H in pixels, with W and H above 0\n"},
        RunCase{"UnknownTuningName", "tracking=follow\nfollow options=tuning.txt\n",
                "Error: setting \"follow options\": cannot read \"tuning.txt\"\n"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Two runs on one clip, each in its own directory, differing only in the follow keys. Output,
// errors, status and every file written must agree.
TEST(FollowKeysInClassicMode, ValidValuesChangeNothing)
{
    TempDir plain;
    TempDir keyed;
    const std::string clip = plain.file("clip.avi");
    makeClip(clip, {"frames=40"});
    writeFile(plain.file("tracker config.txt"), "debug=true\ntrack file=true\n");
    writeFile(keyed.file("tuning.txt"), "join bonus=9\n");
    // Values that would tell if they were used: a confidence floor of 0.9 and a search area of 10
    // by 10 pixels in the corner.
    writeFile(keyed.file("tracker config.txt"), "debug=true\ntrack file=true\nmin confidence=0.9\nball at=3,100,100\n"
                                                "search area=0,0,10,10\nfollow options=tuning.txt\n");
    const ProcessResult a = runTracker(clip, plain.path());
    const ProcessResult b = runTracker(clip, keyed.path());
    EXPECT_EQ(a.exitStatus, b.exitStatus);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    std::vector<std::string> files = listDir(keyed.path());
    // The directories differ by what the test itself put there: tuning.txt in one, the clip and
    // its labels in the other. These names come off before the lists are compared.
    files.erase(std::remove(files.begin(), files.end(), "tuning.txt"), files.end());
    std::vector<std::string> plainFiles = listDir(plain.path());
    plainFiles.erase(std::remove(plainFiles.begin(), plainFiles.end(), "clip.avi"), plainFiles.end());
    plainFiles.erase(std::remove(plainFiles.begin(), plainFiles.end(), "clip.avi.csv"), plainFiles.end());
    // Asserted because the loop below reads each name from both directories.
    ASSERT_EQ(files, plainFiles);
    for (const std::string& name : files) {
        if (name == "tracker config.txt")
            continue;
        EXPECT_EQ(readFile(keyed.file(name)), readFile(plain.file(name))) << name;
    }
}

// Points of a follow run's track.csv: frame and confidence.
std::vector<std::pair<int, double>> followPoints(const std::string& trackFile)
{
    std::vector<std::pair<int, double>> points;
    std::istringstream lines(trackFile);
    std::string line;
    // Drops the header line, whose words would not convert to numbers.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ','))
            fields.push_back(field);
        // The size is checked first so that columns 2 and 8 exist. Rows without a ball have an
        // empty confidence, which stod would throw on, so only visible ones are converted.
        if (fields.size() >= 9 && fields[2] == "1")
            points.emplace_back(std::stoi(fields[0]), std::stod(fields[8]));
    }
    return points;
}

// Runs follow mode in a fresh directory and returns the track file's text, not its path, since the
// directory belongs to this call.
std::string followTrack(const std::string& extraSettings, const std::vector<std::string>& clipKeys = kThrow)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, clipKeys);
    // Written for each run but without effect unless the extra settings name it, so a test can
    // switch it on with the key alone.
    writeFile(dir.file("tuning.txt"), "point evidence=1\n");
    writeFile(dir.file("tracker config.txt"), "tracking=follow\ntrack file=true\n" + extraSettings);
    const ProcessResult run = runTracker(clip, dir.path());
    // An expectation, because GoogleTest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return readFile(dir.file("track.csv"));
}

// Hidden for long behind an occluder: two runs, the shorter one less sure.
const std::vector<std::string> kHidden = {"frames=90", "path=straight", "x0=40",    "x1=600",   "y0=180",
                                          "y1=180",    "occ_x=120",     "occ_y=120", "occ_w=150", "occ_h=120"};

TEST(FollowKeysInFollowMode, MinConfidenceLeavesOutThePointsBelowIt)
{
    // A floor of 0 leaves out nothing, so this run gives the full set of points and the range of
    // confidences from which the second run's floor is chosen.
    const std::vector<std::pair<int, double>> all = followPoints(followTrack("min confidence=0\n", kHidden));
    ASSERT_GE(all.size(), 20u);
    double lowest = 1.0;
    double highest = 0.0;
    for (const auto& [frame, confidence] : all) {
        lowest = std::min(lowest, confidence);
        highest = std::max(highest, confidence);
    }
    ASSERT_LT(lowest, highest) << "every point has one confidence: nothing to leave out";
    // Halfway, so that points lie on both sides: with confidences from 0.4 to 0.9 the floor is
    // 0.65, which drops the lowest and keeps the highest. No fixed number is needed, and the test
    // survives a change in how confidence is worked out.
    const double cut = (lowest + highest) / 2.0;
    std::ostringstream setting;
    setting << "min confidence=" << cut << "\n";
    const std::vector<std::pair<int, double>> kept = followPoints(followTrack(setting.str(), kHidden));
    EXPECT_LT(kept.size(), all.size());
    EXPECT_FALSE(kept.empty());
    // The confidences are read back from text, so a little slack allows for rounding: with a floor
    // of 0.65, a point written as 0.6496 still passes.
    for (const auto& [frame, confidence] : kept)
        EXPECT_GE(confidence + 5e-4, cut) << "frame " << frame;
}

TEST(FollowKeysInFollowMode, TuningFileIsRead)
{
    // No point can bring more than full evidence: nothing is worth reporting.
    EXPECT_GE(followPoints(followTrack("")).size(), 20u);
    // The clip and the tuning file are the same as in the run above; only the key differs, so the
    // empty track can only come from the file being read.
    EXPECT_TRUE(followPoints(followTrack("follow options=tuning.txt\n")).empty());
}

TEST(FollowKeysInFollowMode, BallAtPastTheLastFrameIsSaidNotUsed)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, kThrow);
    // The clip has 40 frames, numbered 0 to 39, so 40 is the first number past the end. The value
    // is well formed and passes the check at start-up, which happens before any frame is read;
    // hence a warning and status 0, not an error and status 2.
    writeFile(dir.file("tracker config.txt"), "tracking=follow\ntrack file=true\nball at=40,100,100\n");
    const ProcessResult run = runTracker(clip, dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "Warning: setting \"ball at\": the video has no frame 40 (its last is 39); the path was "
                       "decided without it\n");
    EXPECT_GE(followPoints(readFile(dir.file("track.csv"))).size(), 20u);
}

TEST(FollowKeysInFollowMode, SearchAreaAwayFromTheBallLeavesNothing)
{
    // The area is a corner of 20 by 20 pixels, smaller than the ball, which is 28 across. Finding
    // nothing is no error: followTrack still expects status 0.
    EXPECT_TRUE(followPoints(followTrack("search area=0,0,20,20\n")).empty());
}

} // namespace
