// Frame times as the decoder gives them, on clips this test makes with ffmpeg and
// libx264: with B-frames every row of track.csv carries the presentation time that
// ffprobe shows for its frame, to the last frame, with the reader thread and without;
// where the container's times repeat or go back, track.csv counts frame / rate in
// every row and motion.json says "frames", with the motion analysis on or off.
#include "app/run_tracker.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace bt;

namespace {

// Runs a program found on PATH in `dir`.
ProcessResult runTool(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, dir);
}

// The second field of every row of `csv` below its header, as numbers.
std::vector<double> timeColumn(const std::string& csv)
{
    std::vector<double> times;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const std::size_t comma = line.find(',');
        const std::string field = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
        times.push_back(field.empty() ? std::nan("") : std::strtod(field.c_str(), nullptr));
    }
    return times;
}

// Every value of `key=` that ffprobe prints for the frames of the clip's video stream.
std::vector<std::string> probeFrames(const std::string& clip, const std::string& key)
{
    const ProcessResult probe = runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_frames",
                                         "-show_entries", "frame=" + key, "-of", "default=noprint_wrappers=1", clip},
                                        ".");
    EXPECT_EQ(probe.exitStatus, 0) << probe.err;
    std::vector<std::string> values;
    std::istringstream lines(probe.out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
            values.push_back(line.substr(key.size() + 1));
    return values;
}

// The tracker in this process, in `dir`, with or without its reader thread.
int runIn(const std::string& dir, const std::string& video, bool readerThread)
{
    char here[4096];
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::ostringstream out, err;
    const char* const argv[] = {"ball-tracker", video.c_str()};
    RunOptions options;
    options.readerThread = readerThread;
    const int status = runTracker(2, argv, out, err, options);
    EXPECT_EQ(chdir(here), 0);
    EXPECT_EQ(err.str(), "");
    return status;
}

struct EncodedCase {
    const char* name;
    friend void PrintTo(const EncodedCase& c, std::ostream* os) { *os << c.name; }
    const char* file;
    const char* setpts; // the frames' times, as ffmpeg's setpts filter takes them
};

class DecoderTimes : public testing::TestWithParam<EncodedCase> {};

TEST_P(DecoderTimes, EveryRowHasTheFramesPresentationTime)
{
    const EncodedCase& c = GetParam();
    TempDir dir;
    makeClip(dir.file("source.avi"), {"width=160", "height=120", "frames=60", "fps=30", "path=ballistic"});
    const std::string clip = dir.file(c.file);
    const ProcessResult encoded =
        runTool({"ffmpeg", "-v", "error", "-i", dir.file("source.avi"), "-vf", std::string("setpts=") + c.setpts,
                 "-fps_mode", "passthrough", "-c:v", "libx264", "-bf", "3", "-pix_fmt", "yuv420p", clip},
                dir.path());
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;

    const std::vector<std::string> types = probeFrames(clip, "pict_type");
    ASSERT_NE(std::count(types.begin(), types.end(), "B"), 0) << "the clip has no B-frames to hold back";
    const std::vector<std::string> presented = probeFrames(clip, "pts_time");
    ASSERT_EQ(presented.size(), 60u);

    for (const bool readerThread : {false, true}) {
        SCOPED_TRACE(readerThread ? "with the reader thread" : "without the reader thread");
        TempDir work;
        writeFile(work.file(kSettingsFileName), "track file=true\ntracking=follow\n");
        ASSERT_EQ(runIn(work.path(), clip, readerThread), 0);
        const std::vector<double> times = timeColumn(readFile(work.file("track.csv")));
        ASSERT_EQ(times.size(), presented.size()) << "one row per decoded frame";
        const double first = std::strtod(presented.front().c_str(), nullptr);
        for (std::size_t k = 0; k < times.size(); ++k) {
            const double expected = std::strtod(presented[k].c_str(), nullptr) - first;
            // Six significant digits of a time below 10 s.
            EXPECT_NEAR(times[k], expected, 5e-6) << "frame " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    H264WithBFrames, DecoderTimes,
    testing::Values(EncodedCase{"ConstantRateMp4", "clip.mp4", "N/(30*TB)"},
                    // A gap among the frames the decoder holds until the end: counting
                    // on from the rate alone would miss it.
                    EncodedCase{"GapNearTheEndMp4", "gap.mp4", "N/(30*TB)+gte(N\\,50)*0.1/TB"},
                    // Uneven steps, in a container that starts at its own offset.
                    EncodedCase{"UnevenStepsMatroska", "uneven.mkv", "N/(30*TB)+mod(N\\,3)*0.01/TB"}),
    [](const testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> encode; // ffmpeg's codec options for the source
    const char* setts;               // how the copy rewrites the packets' times
    const char* timestampsKey;       // which of them: "ts" (both) or "pts"
};

class BrokenContainerTimes : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenContainerTimes, TrackFileAndMotionBothCountFrames)
{
    const BrokenCase& c = GetParam();
    TempDir dir;
    makeClip(dir.file("source.avi"), {"width=160", "height=120", "frames=60", "fps=30", "path=ballistic"});
    std::vector<std::string> encode = {"ffmpeg", "-v", "error", "-i", dir.file("source.avi")};
    encode.insert(encode.end(), c.encode.begin(), c.encode.end());
    encode.push_back(dir.file("encoded.mkv"));
    ASSERT_EQ(runTool(encode, dir.path()).exitStatus, 0);
    const std::string clip = dir.file("broken.mkv");
    const ProcessResult copied =
        runTool({"ffmpeg", "-v", "error", "-i", dir.file("encoded.mkv"), "-c", "copy", "-bsf:v",
                 std::string("setts=") + c.timestampsKey + "=" + c.setts, clip},
                dir.path());
    ASSERT_EQ(copied.exitStatus, 0) << copied.err;
    // The clip is as broken as the case says: some frame's time is not after the last.
    const std::vector<std::string> presented = probeFrames(clip, "pts_time");
    bool broken = false;
    for (std::size_t k = 1; k < presented.size(); ++k)
        broken = broken || std::strtod(presented[k].c_str(), nullptr) <= std::strtod(presented[k - 1].c_str(), nullptr);
    ASSERT_TRUE(broken) << "the clip's times are in order";

    for (const bool motion : {false, true}) {
        SCOPED_TRACE(motion ? "with motion" : "without motion");
        TempDir work;
        writeFile(work.file(kSettingsFileName),
                  std::string("track file=true\ntracking=follow\n") + (motion ? "motion=true\n" : ""));
        ASSERT_EQ(runIn(work.path(), clip, true), 0);
        const std::vector<double> times = timeColumn(readFile(work.file("track.csv")));
        ASSERT_EQ(times.size(), 60u);
        for (std::size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(times[k], k / 30.0, 5e-6) << "frame " << k << " is not at frame / rate";
        if (!motion) {
            EXPECT_FALSE(fileExists(work.file("motion.json")));
            continue;
        }
        const nlohmann::json json = nlohmann::json::parse(readFile(work.file("motion.json")));
        EXPECT_EQ(json.at("time_source"), "frames");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matroska, BrokenContainerTimes,
    testing::Values(
        // Frame 20 stored at frame 19's time, by an intra-only codec.
        BrokenCase{"RepeatedTime", {"-c:v", "ffv1"}, "if(eq(N\\,20)\\,PREV_INPTS\\,PTS)", "ts"},
        // A stored frame two frames early: once the decoder has put the frames in
        // order, one comes out before the frame shown ahead of it.
        BrokenCase{"TimeGoesBack", {"-c:v", "libx264", "-bf", "3", "-pix_fmt", "yuv420p"},
                   "if(eq(N\\,30)\\,PTS-2/(30*TB)\\,PTS)", "pts"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

} // namespace
