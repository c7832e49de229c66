// The learned detector with the committed model: its working size, the heat map's peaks,
// the ball found on a generated clip, follow mode fed by it end to end, and the model
// checks (hash file, damaged or foreign file, the default model beside the binary).
#include "tests/support/test_support.h"

#include "detect/heatmap_peaks.h"
#include "detect/learned_detector.h"
#include "detect/model_file.h"
#include "eval/track_score.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

using namespace bt;

namespace {

// Tests the learned detector in three layers: the working size and heat map peaks as plain
// function calls, the detector object fed frame by frame, and the whole tracker run as a process
// on a settings file in a temporary folder. The clips are generated, and two tests compare results
// with the label file written beside the clip. The refusal tests work on a copy of the committed
// model and its hash file, so the spoiling steps never touch the original. In those tests the
// model files must be in place, and spoiled if need be, before the tracker starts.
const std::string kModel = DETECTOR_MODEL;

struct SizeCase {
    const char* name;
    cv::Size clip;
    double minRadius;
    cv::Size expected;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class WorkingSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WorkingSize, KeepsTheSmallestBallTwoPixelsWideInMultiplesOfEight)
{
    EXPECT_EQ(workingSize(GetParam().clip, GetParam().minRadius), GetParam().expected);
}

// The expected sizes follow from shrinking, a floor and rounding up. Half of 1920x1080 is 960x540,
// and 540 goes up to 544 = 68 * 8. The 20-pixel radius would allow a far smaller picture, but the
// long side stops at 320, where 180 goes up to 184. 640x360 stays as it is, since both sides are
// already multiples of eight.
INSTANTIATE_TEST_SUITE_P(
    Clips, WorkingSize,
    ::testing::Values(SizeCase{"FullHdSmallBallHalved", {1920, 1080}, 4.0, {960, 544}},
                      SizeCase{"FullHdLargeBallDownTo320", {1920, 1080}, 20.0, {320, 184}},
                      SizeCase{"TinyBallNeverEnlarged", {640, 360}, 1.0, {640, 360}},
                      SizeCase{"SmallClipKeptWhole", {320, 180}, 4.0, {320, 184}},
                      SizeCase{"PortraitByItsLongSide", {360, 640}, 8.0, {184, 320}}),
    [](const auto& info) { return std::string(info.param.name); });

cv::Mat heatWith(const std::vector<std::pair<cv::Point, float>>& cells)
{
    // 12 rows by 16 columns, while the cells are given as (x, y) points, so x may run to 15 and y
    // to 11. Unlisted cells stay at zero.
    cv::Mat heat = cv::Mat::zeros(12, 16, CV_32F);
    for (const auto& [at, value] : cells)
        heat.at<float>(at) = value;
    return heat;
}

TEST(HeatmapPeaks, HottestFirstAboveTheThresholdOnePerPlateau)
{
    // The cells are listed out of heat order, so the order of the peaks has to come from sorting.
    // The equal cells at x = 7 and x = 8 touch, which makes their shared centre 7.5.
    cv::Mat heat = heatWith({{{3, 4}, 0.9f}, {{10, 8}, 0.6f}, {{14, 1}, 0.3f}, {{7, 2}, 0.7f}, {{8, 2}, 0.7f}});
    const cv::Mat logRadius(heat.size(), CV_32F, cv::Scalar(1.5f));
    const std::vector<HeatPeak> peaks = heatmapPeaks(heat, logRadius, 0.5f, 8);
    // Stops the test here on a wrong count, because the checks below index three peaks.
    ASSERT_EQ(peaks.size(), 3u) << "the 0.3 cell is below the threshold; the two 0.7 cells are one plateau";
    EXPECT_FLOAT_EQ(peaks[0].heat, 0.9f);
    EXPECT_FLOAT_EQ(peaks[0].x, 3.0f);
    EXPECT_FLOAT_EQ(peaks[0].y, 4.0f);
    EXPECT_FLOAT_EQ(peaks[1].heat, 0.7f);
    EXPECT_FLOAT_EQ(peaks[1].x, 7.5f) << "a plateau's centre lies between its cells";
    EXPECT_FLOAT_EQ(peaks[2].heat, 0.6f);
    EXPECT_FLOAT_EQ(peaks[2].logRadius, 1.5f);
    // The last argument caps the number of peaks: three qualify, one comes back.
    EXPECT_EQ(heatmapPeaks(heat, logRadius, 0.5f, 1).size(), 1u);
}

TEST(HeatmapPeaks, NeighbourOnTheSlopeIsNoPeak)
{
    // Both 0.8 cells are above the 0.5 threshold, so only their hotter neighbour at (5, 5) can
    // rule them out. The cells opposite them are zero, which is why the centre can lean only
    // toward larger x and y.
    cv::Mat heat = heatWith({{{5, 5}, 0.9f}, {{6, 5}, 0.8f}, {{5, 6}, 0.8f}});
    const cv::Mat logRadius(heat.size(), CV_32F, cv::Scalar(0.0f));
    const std::vector<HeatPeak> peaks = heatmapPeaks(heat, logRadius, 0.5f, 8);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_GT(peaks[0].x, 5.0f) << "the centre leans toward the hot neighbours";
    EXPECT_GT(peaks[0].y, 5.0f);
}

// The labelled frames of a generated clip: frame -> centre and radius.
std::map<int, cv::Point3f> labelsOf(const std::string& clip)
{
    std::ifstream in(clip + ".csv");
    std::map<int, cv::Point3f> labels;
    // Frames whose ball is not visible get no entry, so the detector is not asked to find anything
    // there.
    for (const LabelRow& label : readLabels(in))
        if (label.visible)
            labels[label.frame] = cv::Point3f(static_cast<float>(label.x), static_cast<float>(label.y),
                                              static_cast<float>(label.r));
    return labels;
}

TEST(LearnedDetector, CommittedModelFindsTheBallOnAGeneratedClip)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    // The small fast ball of a rally, fully blurred, with a person walking by.
    makeClip(clip, {"scene=shuttle", "frames=30", "truth=labels"});
    LearnedDetector detector({kModel, 4.0, 0.3f, 8});
    cv::VideoCapture video(clip);
    cv::Mat frame;
    // frames[k]: the candidates of frame k, answered when frame k + 1 is pushed.
    std::vector<FrameCandidates> frames;
    for (int index = 0; video.read(frame); ++index) {
        const FrameCandidates found = detector.push(frame);
        if (index == 0)
            EXPECT_TRUE(found.empty()) << "the first frame is answered with the second";
        else
            frames.push_back(found);
    }
    // The last frame has no successor to trigger its answer. With 30 frames, the pushes after the
    // first fill frames[0] to frames[28] and this call adds frames[29].
    frames.push_back(detector.finish());
    const std::map<int, cv::Point3f> labels = labelsOf(clip);
    // Without enough labels the final share would prove nothing: with none, zero hits would pass.
    ASSERT_GT(labels.size(), 10u);
    int found = 0;
    for (const auto& [index, ball] : labels) {
        ASSERT_LT(index, static_cast<int>(frames.size()));
        const FrameCandidates& candidates = frames[static_cast<std::size_t>(index)];
        if (candidates.empty())
            continue;
        // Only the first candidate counts, so a ball found but ranked lower is a miss, as is a
        // frame with no candidates.
        const BallCandidate& best = candidates.front();
        EXPECT_EQ(best.source, CandidateSource::Learned);
        // The centre may be off by 5 pixels, or by half the radius once that is more: a radius of
        // 12 allows 6.
        if (std::hypot(best.x - ball.x, best.y - ball.y) <= std::max(5.0f, ball.z / 2.0f)) {
            ++found;
            // The diameter may be off by one radius: for a radius of 4 it must lie between 4 and
            // 12.
            EXPECT_NEAR(best.diameter, 2.0f * ball.z, ball.z) << "frame " << index;
        }
    }
    // Integer arithmetic rounds the required share down: 30 labels give 90 / 4 = 22 hits.
    EXPECT_GE(found, static_cast<int>(labels.size() * 3 / 4)) << "of " << labels.size() << " labelled frames";
}

TEST(LearnedDetector, FollowModeTracksTheTinyBlurredBallWithIt)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, {"scene=shuttle", "frames=40", "truth=labels"});
    writeFile(dir.file("tracker config.txt"),
              "tracking=follow\ntrack file=true\ndetector=learned\ndetector threshold=0.3\n");
    const ProcessResult run = runTracker(clip, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::ifstream track(dir.file("track.csv"));
    std::ifstream labels(clip + ".csv");
    const TrackScore score = scoreTrack(readTrackPoints(track), readLabels(labels));
    // F1 drops for missed frames as well as for misplaced points, so neither a sparse track nor
    // one full of false points can pass.
    EXPECT_GE(score.f1(), 0.8) << score.hits << " hits of " << score.points << " points, " << score.visibleFrames
                               << " visible frames";
}

// Copies of the model in a test folder, spoiled one way each.
struct ModelCase {
    const char* name;
    void (*spoil)(const std::string& model); // applied to a copy with its hash file
    // A part of the error text, looked for anywhere after the key.
    const char* message;
    friend void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }
};

// The hash file must take the copy's name plus ".sha256". copy_file fails if the target exists, so
// each target name can be used once per folder.
void copyModel(const std::string& to)
{
    std::filesystem::copy_file(kModel, to);
    std::filesystem::copy_file(kModel + ".sha256", to + ".sha256");
}

class BadModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(BadModel, IsRefusedWithTheKeyAndStatusTwo)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, {"frames=8"});
    const std::string model = dir.file("other model.onnx");
    copyModel(model);
    GetParam().spoil(model);
    writeFile(dir.file("tracker config.txt"), "tracking=follow\ndetector=learned\ndetector model=" + model + "\n");
    const ProcessResult run = runTracker(clip, dir.path());
    EXPECT_EQ(run.exitStatus, 2);
    // Finding the text at position 0 means the error starts with it. The key named is "detector
    // model" because the settings file gives the path under that key.
    EXPECT_EQ(run.err.rfind("Error: setting \"detector model\": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // The refusal has to come before the report is written.
    EXPECT_FALSE(fileExists(dir.file("TrackOutput.txt")));
}

void flipAByte(const std::string& model)
{
    std::string bytes = readFile(model);
    // XOR with a non-zero value always changes the byte, and the length stays the same, so the
    // damage shows in the hash and not in the size.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
    writeFile(model, bytes);
}

// A file that is no network, with a hash file that matches it.
void foreignFile(const std::string& model)
{
    writeFile(model, "not a network\n");
    // The hash is taken after the new content is written. It therefore matches, and the file gets
    // past the hash check to fail as a network.
    writeFile(model + ".sha256", sha256OfFile(model) + "  other model.onnx\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadModel,
    ::testing::Values(
        ModelCase{"MissingHashFile", [](const std::string& m) { std::filesystem::remove(m + ".sha256"); },
                  "no hash file"},
        ModelCase{"DamagedModel", flipAByte, "does not match its hash file"},
        ModelCase{"TruncatedModel",
                  [](const std::string& m) { std::filesystem::resize_file(m, std::filesystem::file_size(m) / 2); },
                  "does not match its hash file"},
        ModelCase{"HashFileWithoutAHash", [](const std::string& m) { writeFile(m + ".sha256", "deadbeef\n"); },
                  "holds no SHA-256"},
        ModelCase{"NoSuchModel", [](const std::string& m) { std::filesystem::remove(m); }, "cannot read the model"},
        ModelCase{"ForeignFileWithItsHash", foreignFile, "is no network"}),
    [](const auto& info) { return std::string(info.param.name); });

// The binary copied into a folder of its own finds the model beside it, and only there.
TEST(DefaultModel, IsFoundBesideTheBinaryAndCheckedUnderTheDetectorKey)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, {"frames=8"});
    const std::string binary = dir.file("ball-tracker");
    std::filesystem::copy_file(kTrackerBin, binary);
    std::filesystem::permissions(binary, std::filesystem::perms::owner_all);
    // No "detector model" line here, so the default path applies and errors name the "detector"
    // key instead.
    writeFile(dir.file("tracker config.txt"), "tracking=follow\ndetector=learned\n");

    const ProcessResult missing = runProcess({binary, clip}, dir.path());
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.err.rfind("Error: setting \"detector\": cannot read the model", 0), 0u) << missing.err;

    // The same folder and settings now succeed, so the missing model was the only cause of the
    // first failure.
    copyModel(dir.file("detector.onnx"));
    const ProcessResult found = runProcess({binary, clip}, dir.path());
    EXPECT_EQ(found.exitStatus, 0) << found.err;

    flipAByte(dir.file("detector.onnx"));
    const ProcessResult damaged = runProcess({binary, clip}, dir.path());
    EXPECT_EQ(damaged.exitStatus, 2);
    EXPECT_EQ(damaged.err.rfind("Error: setting \"detector\": ", 0), 0u) << damaged.err;
}

// Classic mode takes no candidates: the key, even with a model that would be refused,
// changes nothing there.
TEST(DetectorKey, ChangesNothingInClassicModeAndRefusesOtherWords)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, {"frames=30"});
    const ProcessResult plain = runTracker(clip, dir.path());
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    // Kept in memory because the second run writes its report to the same path.
    const std::string report = readFile(dir.file("TrackOutput.txt"));
    // Without "tracking=follow" the run stays in classic mode, where this missing model must not
    // matter.
    writeFile(dir.file("tracker config.txt"), "detector=learned\ndetector model=/nowhere.onnx\n");
    const ProcessResult learned = runTracker(clip, dir.path());
    EXPECT_EQ(learned.exitStatus, 0) << learned.err;
    EXPECT_EQ(learned.out, plain.out);
    EXPECT_EQ(readFile(dir.file("TrackOutput.txt")), report);

    // A near miss, an empty value and a capital letter: the word must match exactly, and an empty
    // value does not fall back to a default.
    for (const char* line : {"detector=learnt\n", "detector=\n", "detector=Blobs\n"}) {
        writeFile(dir.file("tracker config.txt"), std::string("tracking=follow\n") + line);
        const ProcessResult refused = runTracker(clip, dir.path());
        EXPECT_EQ(refused.exitStatus, 2) << line;
        EXPECT_EQ(refused.err, "Error: setting \"detector\": must be blobs or learned\n") << line;
    }
}

} // namespace
