// The tracker program run as a real process in a fresh working folder: the
// command line, start-up failures and their exit statuses, and the frame loop
// reading the whole clip.
#include "settings/settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace bt;

namespace fs = std::filesystem;

namespace {

// Runs the built tracker as a child process and judges it by exit status, by both output streams
// and by the files in its working folder. Each test fills a new temporary folder with a clip, a
// settings file or both. Where a run must leave nothing behind, the folder is listed before and
// after. The groups follow the order of start-up: argument, video, settings, then the frame loop.
// The first and third groups plant a settings file that would itself fail, so the absence of its
// messages shows that the run ended earlier.
const char* const kVideoError = "Error: Could not open or find the video!\n";
// The blank before the line break belongs to the text; the tests compare it exactly.
const char* const kNotice = "enabling debug mode \n";
// Would print the notice and fail the conversion, if it were ever read.
const char* const kBrokenSettings = "debug=true\nmin contour=abc\n";
// A small clip keeps the runs fast.
const std::vector<std::string> kSmallClip = {"width=160", "height=120", "frames=12"};

// Exit status 255 is how the platform shows -1.
constexpr int kStatusMinusOne = 255;
// Differs from the status for a missing or unopenable video, so the two kinds of start-up failure
// can be told apart.
constexpr int kStatusBadSetting = 2;

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    // GoogleTest accepts only letters, digits and underscores here, and names must be unique
    // within a suite. The name of a new case has to keep to that.
    return info.param.name;
}

// Runs the tracker with standard error folded into standard output, so the
// order of the lines across both streams shows.
ProcessResult runTrackerMerged(const std::string& video, const std::string& workDir)
{
    // The arguments after the script become $0 and $1, so a path with blanks needs no quoting of
    // its own. With exec the tracker replaces the shell, and the status is the tracker's own.
    return runProcess({"/bin/sh", "-c", "exec \"$0\" \"$1\" 2>&1", kTrackerBin, video}, workDir);
}

// ---------------------------------------------------------------- no argument

struct UsageCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
    // The program path to run, as the caller spells it; may create an alias in `workDir`.
    std::string (*argv0)(const std::string& workDir);
};

class NoVideoArgument : public testing::TestWithParam<UsageCase> {};

// The usage line must repeat the program path letter for letter as it was called, not a cleaned or
// resolved form of it.
TEST_P(NoVideoArgument, PrintsUsageWithProgramNameAsGiven)
{
    TempDir dir;
    writeFile(dir.file(kSettingsFileName), kBrokenSettings);
    // Comes before the listing because it may create a link in the folder, which would otherwise
    // look like a file the run left behind.
    const std::string argv0 = GetParam().argv0(dir.path());
    const std::vector<std::string> before = listDir(dir.path());

    const ProcessResult result = runProcess({argv0}, dir.path());
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.exitStatus, kStatusMinusOne);
    EXPECT_EQ(result.err, "Usage: " + argv0 + " <path_to_image>\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(listDir(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, NoVideoArgument,
    testing::Values(UsageCase{"AbsolutePath", [](const std::string&) { return std::string(kTrackerBin); }},
                    UsageCase{"PathNotNormalised",
                              [](const std::string&) {
                                  const fs::path bin(kTrackerBin);
                                  // Names the same binary with an extra "/./" inside, so a program
                                  // that tidied its path before printing would fail.
                                  return bin.parent_path().string() + "/./" + bin.filename().string();
                              }},
                    UsageCase{"RelativeAliasWithBlank",
                              [](const std::string& workDir) {
                                  // The link sits in the folder the run works in, which is what
                                  // makes the relative path below resolve.
                                  fs::create_symlink(kTrackerBin, workDir + "/my tracker");
                                  return std::string("./my tracker");
                              }}),
    caseName<UsageCase>);

// ---------------------------------------------------------------- extra arguments

struct ExtraArgumentsCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const ExtraArgumentsCase& c, std::ostream* os) { *os << c.name; }
    bool clipFirst; // the clip is the first argument, a missing file the second
    // The exit status expected for this order of arguments.
    int status;
};

class ExtraArguments : public testing::TestWithParam<ExtraArgumentsCase> {};

// Runs the same two paths in both orders. Falling back to a later argument would make the second
// order succeed, and checking the later ones would make the first fail.
TEST_P(ExtraArguments, OnlyFirstIsUsed)
{
    TempDir dir;
    makeClip(dir.file("clip.avi"), kSmallClip);
    const std::string clip = dir.file("clip.avi"), missing = dir.file("missing.avi");
    const ProcessResult result = runProcess(
        {kTrackerBin, GetParam().clipFirst ? clip : missing, GetParam().clipFirst ? missing : clip, "third"},
        dir.path());
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.exitStatus, GetParam().status);
    EXPECT_EQ(result.err, GetParam().clipFirst ? "" : kVideoError);
    // The report exists only if the clip was really processed, so this confirms the status by a
    // second route.
    EXPECT_EQ(fileExists(dir.file("TrackOutput.txt")), GetParam().clipFirst);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ExtraArguments,
                         testing::Values(ExtraArgumentsCase{"ClipThenMissingFile", true, 0},
                                         ExtraArgumentsCase{"MissingFileThenClip", false, kStatusMinusOne}),
                         caseName<ExtraArgumentsCase>);

// ---------------------------------------------------------------- unopenable video

struct UnopenableCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }
    // Returns the video argument, after placing whatever it names in `workDir`.
    std::string (*video)(const std::string& workDir);
};

class UnopenableVideo : public testing::TestWithParam<UnopenableCase> {};

TEST_P(UnopenableVideo, ReportsItBeforeReadingSettings)
{
    TempDir dir;
    // If this were read, the first line would put the debug notice on standard output and the
    // second would end the run with status 2.
    writeFile(dir.file(kSettingsFileName), kBrokenSettings);
    // Creates the text file or folder some cases need, so it has to run before the listing that
    // serves as the reference.
    const std::string video = GetParam().video(dir.path());
    const std::vector<std::string> before = listDir(dir.path());

    const ProcessResult result = runTracker(video, dir.path());
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.exitStatus, kStatusMinusOne);
    EXPECT_EQ(result.err, kVideoError);
    EXPECT_EQ(result.out, "") << "the debug notice means the settings were read";
    EXPECT_EQ(listDir(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, UnopenableVideo,
    testing::Values(UnopenableCase{"MissingFile", [](const std::string&) { return std::string("missing.avi"); }},
                    UnopenableCase{"TextFile",
                                   [](const std::string& workDir) {
                                       // The file exists and can be read, so the failure comes
                                       // from its content and not from a missing path.
                                       writeFile(workDir + "/notes.avi", "not a video\n");
                                       return std::string("notes.avi");
                                   }},
                    UnopenableCase{"Folder",
                                   [](const std::string& workDir) {
                                       fs::create_directory(workDir + "/clips");
                                       // A relative name, looked up from the working folder of the
                                       // run.
                                       return std::string("clips");
                                   }},
                    UnopenableCase{"EmptyPath", [](const std::string&) { return std::string(); }}),
    caseName<UnopenableCase>);

// ---------------------------------------------------------------- bad settings

struct BadSettingCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const BadSettingCase& c, std::ostream* os) { *os << c.name; }
    // The bytes of the settings file as written, line ends included.
    std::string settings;
    // All that standard error may hold, with its line break; a second message would fail the
    // comparison.
    std::string errorLine;
    // True when debug=true comes before the bad line, so the notice is already out when the error
    // is found.
    bool notice;
};

class BadSettingRun : public testing::TestWithParam<BadSettingCase> {};

TEST_P(BadSettingRun, EndsAtStartUpWithOneLineAndStatusTwo)
{
    const BadSettingCase& c = GetParam();
    TempDir dir;
    // The clip is a good one, so only the settings can be the cause of the failure.
    makeClip(dir.file("clip.avi"), kSmallClip);
    writeFile(dir.file(kSettingsFileName), c.settings);
    const std::vector<std::string> before = listDir(dir.path());

    const ProcessResult result = runTracker("clip.avi", dir.path());
    // For a run ended by a signal the status holds 128 plus the signal number: 139 would be
    // reported as signal 11.
    EXPECT_FALSE(result.signalled) << "ended by signal " << result.exitStatus - 128;
    EXPECT_EQ(result.exitStatus, kStatusBadSetting);
    EXPECT_EQ(result.err, c.errorLine);
    EXPECT_EQ(result.out, c.notice ? kNotice : "");
    EXPECT_EQ(listDir(dir.path()), before) << "no frame may be processed, no file written";

    // Two separately captured streams do not show which line came first, so the run is repeated
    // with them joined. Standard output that does not go to a terminal is normally buffered, so
    // the order holds only if the notice is flushed before the error is written.
    if (c.notice) {
        const ProcessResult merged = runTrackerMerged("clip.avi", dir.path());
        EXPECT_EQ(merged.out, kNotice + c.errorLine) << "the notice comes before the error";
    }
}

// The range cases lie beyond the type: 2147483648 is one more than the largest 32-bit int, and
// 1e999 is far above the largest double. The gauss cases separate the rules: -1 is odd but not
// positive, 4 is positive but even, and 1001 is both positive and odd, so only the limit of 255
// refuses it. The last case has CR LF line ends, and its debug line must still count as true.
INSTANTIATE_TEST_SUITE_P(
    StartUp, BadSettingRun,
    testing::Values(
        BadSettingCase{"LettersInMinContour", "min contour=abc\n",
                       "Error: setting \"min contour\": invalid stoi argument\n", false},
        BadSettingCase{"MaxContourOutOfRange", "max contour=99999999999\n",
                       "Error: setting \"max contour\": stoi argument out of range\n", false},
        BadSettingCase{"LettersInRoundness", "roundness=abc\n",
                       "Error: setting \"roundness\": invalid stod argument\n", false},
        BadSettingCase{"RoundnessOutOfRange", "roundness=1e999\n",
                       "Error: setting \"roundness\": stod argument out of range\n", false},
        BadSettingCase{"EmptyMissedFrames", "missed frames=\n",
                       "Error: setting \"missed frames\": invalid stoi argument\n", false},
        BadSettingCase{"ThreshOutOfRange", "thresh=2147483648\n",
                       "Error: setting \"thresh\": stoi argument out of range\n", false},
        BadSettingCase{"EmptyGauss", "gauss=\n", "Error: setting \"gauss\": invalid stoi argument\n", false},
        BadSettingCase{"GaussZero", "gauss=0\n", "Error: setting \"gauss\": must be a positive odd number\n", false},
        BadSettingCase{"GaussNegative", "gauss=-1\n", "Error: setting \"gauss\": must be a positive odd number\n",
                       false},
        BadSettingCase{"GaussEven", "gauss=4\n", "Error: setting \"gauss\": must be a positive odd number\n", false},
        BadSettingCase{"GaussTooLarge", "gauss=1001\n", "Error: setting \"gauss\": must be at most 255\n", false},
        BadSettingCase{"DebugNoticeThenError", "debug=true\nmin contour=abc\n",
                       "Error: setting \"min contour\": invalid stoi argument\n", true},
        BadSettingCase{"DebugNoticeThenGaussError", "debug=true\r\ngauss=4\r\n",
                       "Error: setting \"gauss\": must be a positive odd number\n", true}),
    caseName<BadSettingCase>);

// ---------------------------------------------------------------- normal runs

TEST(NormalRun, WritesReportAndTrailSilently)
{
    TempDir dir;
    // No settings file is written, so this run uses the defaults, and with debug mode off both
    // streams must stay empty.
    makeClip(dir.file("clip.avi"), kSmallClip);
    const ProcessResult result = runTracker("clip.avi", dir.path());
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(fileExists(dir.file("TrackOutput.txt")));
    // imread returns an empty image when the file is missing, so the size check covers that as
    // well. The trail has the size of the clip's frames.
    const cv::Mat trail = cv::imread(dir.file("ball_trail.png"), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(trail.size(), cv::Size(160, 120));
}

struct EveryFrameCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const EveryFrameCase& c, std::ostream* os) { *os << c.name; }
    // How many frames the clip gets, and so how many masks are expected; 0 is allowed.
    int frames;
    // Has to switch debug mode on, because the mask files are the evidence for the frames read.
    std::string settings;
};

class FrameLoop : public testing::TestWithParam<EveryFrameCase> {};

// With no ball the track never starts, so nothing ends the loop but the end of the clip.
TEST_P(FrameLoop, ReadsEveryFrameFromIndexZero)
{
    // Debug mode saves one mask per frame, named by its index, so comparing the file names finds a
    // skipped frame, an extra one or a count that starts at 1.
    const EveryFrameCase& c = GetParam();
    TempDir dir;
    makeClip(dir.file("clip.avi"), {"width=160", "height=120", "frames=" + std::to_string(c.frames), "ball=0"});
    writeFile(dir.file(kSettingsFileName), c.settings);

    const ProcessResult result = runTracker("clip.avi", dir.path());
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, kNotice);
    EXPECT_EQ(result.err, "");

    std::vector<std::string> masks, expected;
    // The folder also holds the clip, the settings and the other outputs. Searching backwards from
    // position 0 can match only at the start of the name, which makes it a prefix test.
    for (const std::string& name : listDir(dir.path()))
        if (name.rfind("debug_mask_", 0) == 0)
            masks.push_back(name);
    for (int k = 0; k < c.frames; ++k)
        expected.push_back("debug_mask_" + std::to_string(k) + ".png");
    // The expected names are built in number order but compared in text order, where
    // debug_mask_10.png comes before debug_mask_2.png. From eleven frames on the two orders
    // differ.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(masks, expected);
}

// A clip without frames still opens and ends with status 0 and no masks. Twelve frames reach the
// two-digit indices 10 and 11, and the last case repeats them with CR LF line ends in the
// settings.
INSTANTIATE_TEST_SUITE_P(EndOfClip, FrameLoop,
                         testing::Values(EveryFrameCase{"NoFrame", 0, "debug=true\n"},
                                         EveryFrameCase{"OneFrame", 1, "debug=true\n"},
                                         EveryFrameCase{"TwelveFrames", 12, "debug=true\n"},
                                         EveryFrameCase{"TwelveFramesCrLfSettings", 12, "debug=true\r\n"}),
                         caseName<EveryFrameCase>);

} // namespace
