// The real tracker with the opt-in keys: runs that leave them off write exactly what
// runs without them write, and "track.csv" lists every processed frame with the
// trajectory's own points.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The name contains a space, and `outputsOf` and the start-up error test compare directory entries
// with this exact text.
const char* const kSettings = "tracker config.txt";

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        result.push_back(line);
    return result;
}

// The comma appended to the line is what keeps a last empty field. A row such as "2,0.1,0,,,," has
// six commas, and `getline` alone would stop after six fields; with the extra comma it yields all
// seven.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> result;
    std::string field;
    std::istringstream stream(line + ",");
    while (std::getline(stream, field, ','))
        result.push_back(field);
    return result;
}

// Every file a run left in `dir` but the clip and the settings, by name.
std::vector<std::pair<std::string, std::string>> outputsOf(const TempDir& dir)
{
    // `rfind` with position 0 can match only at the start, so the filter drops any name that
    // begins with "clip.avi", not just the clip itself. The caller pairs two of these lists by
    // position.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : listDir(dir.path()))
        if (name != kSettings && name.rfind("clip.avi", 0) != 0)
            files.emplace_back(name, readFile(dir.file(name)));
    return files;
}

class OptInTrackFile : public testing::Test {
protected:
    // The clip is made once per suite, and the runs share it while writing into directories of
    // their own. `OptInStartUpError` inherits this set-up and so makes its own clip; GoogleTest
    // runs suites one after another, so the static pointer is free again by then.
    static void SetUpTestSuite()
    {
        clipDir_ = new TempDir;
        // The ball leaves at frame 33; the missed-frame rule stops the run at frame 39.
        makeClip(clipDir_->file("clip.avi"), {"frames=48", "enter=4", "exit=33", "fps=20"});
    }
    static void TearDownTestSuite()
    {
        delete clipDir_;
        clipDir_ = nullptr;
    }
    static std::string clip() { return clipDir_->file("clip.avi"); }

    static TempDir* clipDir_;
};

TempDir* OptInTrackFile::clipDir_ = nullptr;

TEST_F(OptInTrackFile, KeysWrittenOutAsOffChangeNoByteOfTheRun)
{
    TempDir plain, spelledOut;
    writeFile(plain.file(kSettings), "debug=true\n");
    // The keys are set to false, no, True and classic. Equality with the run that omits them shows
    // that these are the values a missing key stands for.
    writeFile(spelledOut.file(kSettings), "debug=true\ntrack file=false\nmotion=no\nannotated video=True\n"
                                          "tracking=classic\n");
    const ProcessResult a = runTracker(clip(), plain.path());
    const ProcessResult b = runTracker(clip(), spelledOut.path());
    EXPECT_EQ(a.exitStatus, 0);
    EXPECT_EQ(b.exitStatus, a.exitStatus);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    const auto outputsA = outputsOf(plain), outputsB = outputsOf(spelledOut);
    // Without a lower bound, two runs that wrote nothing would compare as equal.
    ASSERT_GT(outputsA.size(), 3u);
    // This has to be fatal, because the loop indexes both lists with the same `i`.
    ASSERT_EQ(outputsA.size(), outputsB.size());
    for (std::size_t i = 0; i < outputsA.size(); ++i) {
        EXPECT_EQ(outputsB[i].first, outputsA[i].first);
        // The contents are compared inside `EXPECT_TRUE` so that a failure prints the file name
        // and not the bytes of a picture or video.
        EXPECT_TRUE(outputsB[i].second == outputsA[i].second) << outputsA[i].first << " differs";
    }
}

TEST_F(OptInTrackFile, ListsEveryProcessedFrameWithTheTrajectorysPoints)
{
    TempDir dir;
    writeFile(dir.file(kSettings), "debug=true\ntrack file=true\n");
    const ProcessResult run = runTracker(clip(), dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const std::vector<std::string> rows = lines(readFile(dir.file("track.csv")));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "frame,time,visible,x,y,width,height");
    // One row per processed frame: the stopping frame has a mask snapshot, none after it.
    int processed = 0;
    // The masks are numbered from 0, so the first missing number is the count of processed frames.
    // This relies on `debug=true` in the settings above.
    while (fileExists(dir.file("debug_mask_" + std::to_string(processed) + ".png")))
        ++processed;
    ASSERT_GT(processed, 30);
    // The extra one is the header. If the last mask were number 39, `processed` would be 40 and
    // the file would need 41 lines. The check is fatal because the loop reads `rows[k + 1]`.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(processed) + 1);

    std::vector<std::string> visiblePoints;
    for (int k = 0; k < processed; ++k) {
        const std::vector<std::string> row = fields(rows[k + 1]);
        ASSERT_EQ(row.size(), 7u) << rows[k + 1];
        EXPECT_EQ(row[0], std::to_string(k));
        // The clip is made with 20 frames a second, so frame 7 is due at 0.35. The tolerance
        // leaves room for the rounding of the written text.
        EXPECT_NEAR(std::stod(row[1]), k / 20.0, 1e-5) << rows[k + 1];
        if (row[2] == "1") {
            visiblePoints.push_back(row[3] + "," + row[4]);
            EXPECT_GT(std::stoi(row[5]), 20) << rows[k + 1];
            EXPECT_GT(std::stoi(row[6]), 20) << rows[k + 1];
        } else {
            EXPECT_EQ(row[2], "0");
            // A frame without the ball keeps its number and time and leaves the other four columns
            // empty, as in "2,0.1,0,,,,". The time is taken from the row because it was checked
            // above.
            EXPECT_EQ(rows[k + 1], std::to_string(k) + "," + row[1] + ",0,,,,");
        }
    }
    // Comparing whole lists catches a missing point, an extra one and a changed order.
    EXPECT_EQ(visiblePoints, lines(readFile(dir.file("points.csv"))));
    for (const std::string& name : listDir(dir.path()))
        EXPECT_NE(name.rfind(".track.csv", 0), 0u) << "temporary file left: " << name;
}

TEST_F(OptInTrackFile, FrameRateSetsTheTimes)
{
    TempDir dir;
    // The setting overrides the clip's own 20 frames a second: frame 1 moves from 0.05 to 1 / 50 =
    // 0.02. The times are compared as text, so trailing zeros would fail too.
    writeFile(dir.file(kSettings), "track file=true\nframe rate=50\n");
    ASSERT_EQ(runTracker(clip(), dir.path()).exitStatus, 0);
    const std::vector<std::string> rows = lines(readFile(dir.file("track.csv")));
    // `rows[11]`, the row of frame 10, must exist before it is read below.
    ASSERT_GT(rows.size(), 11u);
    EXPECT_EQ(fields(rows[1])[1], "0");
    EXPECT_EQ(fields(rows[2])[1], "0.02");
    EXPECT_EQ(fields(rows[11])[1], "0.2");
}

TEST_F(OptInTrackFile, AnUnwritableTrackFileFailsTheRunAfterTheOtherOutputs)
{
    TempDir dir;
    writeFile(dir.file(kSettings), "track file=true\n");
    // A directory that already has the output's name makes the write fail.
    fs::create_directory(dir.file("track.csv"));
    const ProcessResult run = runTracker(clip(), dir.path());
    // Status 1 marks a failure after the run's work; the settings errors further down end with 2.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "Error: could not write \"track.csv\"\n");
    EXPECT_TRUE(fileExists(dir.file("TrackOutput.txt")));
    EXPECT_TRUE(fileExists(dir.file("ball_trail.png")));
    // The failed write must leave what stood at that name in place.
    EXPECT_TRUE(fs::is_directory(dir.file("track.csv")));
}

struct StartUpErrorCase {
    const char* name;
    friend void PrintTo(const StartUpErrorCase& c, std::ostream* os) { *os << c.name; }
    std::string settings;
    std::string err;
};

// `WithParamInterface` adds the parameter alone. `TestWithParam` would bring in a second
// `testing::Test` base beside the one from `OptInTrackFile`.
class OptInStartUpError : public OptInTrackFile, public testing::WithParamInterface<StartUpErrorCase> {};

// The opt-in keys are checked after the seven, and a bad one writes nothing.
TEST_P(OptInStartUpError, EndsWithOneLineAndStatusTwo)
{
    TempDir dir;
    writeFile(dir.file(kSettings), GetParam().settings);
    const ProcessResult run = runTracker(clip(), dir.path());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, GetParam().err);
    // The settings file must be the only entry, so the check has to come before any output is
    // opened.
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{kSettings});
}

// In "ClassicKeyFirst" both keys are bad and `tracking` stands first in the file, yet `thresh` is
// reported: the order of the checks decides, not the order of the lines. In "BothScales" the
// conflict lies in giving both keys, and it is reported under `ball diameter`.
INSTANTIATE_TEST_SUITE_P(
    Settings, OptInStartUpError,
    testing::Values(
        StartUpErrorCase{"ClassicKeyFirst", "tracking=fast\nthresh=x\n", "Error: setting \"thresh\": invalid stoi argument\n"},
        StartUpErrorCase{"UnknownTracking", "track file=true\ntracking=fast\n",
                         "Error: setting \"tracking\": must be classic or follow\n"},
        StartUpErrorCase{"BothScales", "ball diameter=0.07\npixels per metre=300\n",
                         "Error: setting \"ball diameter\": give either \"ball diameter\" or \"pixels per metre\"\n"},
        StartUpErrorCase{"ZeroFrameRate", "frame rate=0\n", "Error: setting \"frame rate\": must be a positive number\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
