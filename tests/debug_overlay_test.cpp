// Debug mode's overlays on the current frame and its snapshot files.
#include "outputs/debug_overlay.h"

#include "tests/support/in_temp_dir.h"
#include "tests/support/test_support.h"
#include "track/tracking.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace bt;

namespace {

// Checks the debug drawings pixel by pixel, and the snapshot files by writing them and looking at
// what is on disk. The drawing tests start from a black frame, so colour on it can only come from
// an overlay. Some call one draw function directly; others hand a DebugOverlay bound to the frame
// to selectCandidate or updateTrack and look at what the hooks left there. The text cases pass a
// recording hook object instead and need no frame. The snapshot tests use relative file names,
// which land in the folder of their fixture.
const cv::Vec3b kBlack(0, 0, 0);
const cv::Vec3b kGreen(0, 255, 0);
// OpenCV keeps the channels in the order blue, green, red, so pure red has its 255 last.
const cv::Vec3b kRed(0, 0, 255);
const cv::Vec3b kBlue(255, 0, 0);

cv::Mat blankFrame()
{
    // Rows come first, so the frame is 240 high and 480 wide. A box given to expectOutline needs 3
    // px of room on each side within that.
    return cv::Mat::zeros(240, 480, CV_8UC3);
}

cv::Vec3b at(const cv::Mat& frame, int x, int y)
{
    // Mat::at wants the row first, so x and y swap here. It checks bounds in debug builds only, so
    // callers must pass a point inside the frame.
    return frame.at<cv::Vec3b>(y, x);
}

// A contour whose bounding box is exactly `box`.
Contour contourOf(const cv::Rect& box)
{
    // The right and bottom corners are the last pixels inside the box, since a bounding rectangle
    // counts both ends. A box 12 wide at x 100 ends at 111, and 111 - 100 + 1 gives 12 again.
    const int r = box.x + box.width - 1, b = box.y + box.height - 1;
    return {{box.x, box.y}, {r, box.y}, {r, b}, {box.x, b}};
}

// Checks the outline of `box` on and beside its border pixels, and the clear pixels 3 px
// inside and outside it.
void expectOutline(const cv::Mat& frame, const cv::Rect& box, const cv::Vec3b& colour)
{
    // Edges are inclusive, as in contourOf. The box (100, 60, 30, 20) gives r 129 and b 79, and
    // its middle is (114, 69) after integer division.
    const int l = box.x, t = box.y, r = box.x + box.width - 1, b = box.y + box.height - 1;
    const int mx = (l + r) / 2, my = (t + b) / 2;
    // The four corners, the middle of each side, and one pixel to either side of those middles.
    // The neighbours are what prove the line is 3 thick and not 1.
    const cv::Point onOutline[] = {{l, t},      {r, t},      {l, b},      {r, b},     {l, my}, {r, my},
                                   {mx, t},     {mx, b},     {l - 1, my}, {l + 1, my}, {r - 1, my},
                                   {r + 1, my}, {mx, t - 1}, {mx, t + 1}, {mx, b - 1}, {mx, b + 1}};
    for (const cv::Point& p : onOutline)
        EXPECT_EQ(at(frame, p.x, p.y), colour) << "outline at " << p;
    // At 3 px from a side the spread of a 3-thick line has ended, so a thicker line or a filled
    // box fails here.
    const cv::Point clear[] = {{mx, my}, {l + 3, my}, {r - 3, my}, {mx, t + 3}, {mx, b - 3},
                               {l - 3, my}, {r + 3, my}, {mx, t - 3}, {mx, b + 3}};
    for (const cv::Point& p : clear)
        EXPECT_EQ(at(frame, p.x, p.y), kBlack) << "clear at " << p;
}

// A blank frame with the box an overlay stands for: 3 thick, 4-connected.
cv::Mat expectedBox(const cv::Rect& box, const cv::Vec3b& colour)
{
    cv::Mat frame = blankFrame();
    // Thickness, line type and shift must equal what the overlay uses, because callers compare the
    // whole image with no tolerance.
    cv::rectangle(frame, box, cv::Scalar(colour[0], colour[1], colour[2], 0), 3, cv::LINE_4, 0);
    return frame;
}

bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are tested first because cv::norm throws when they differ. NORM_INF is the
    // largest difference in a single channel, so 0 means identical images.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

int countColour(const cv::Mat& frame, const cv::Vec3b& colour)
{
    // Only exact matches count, so the blended edge pixels of anti-aliased text are left out.
    int count = 0;
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x)
            count += at(frame, x, y) == colour ? 1 : 0;
    return count;
}

// Pixels with any red or any blue: what an accepted or refused overlay leaves.
int countRedOrBlue(const cv::Mat& frame)
{
    // Channel 0 is blue and channel 2 is red. Pure green counts as nothing, while a faint text
    // edge still counts.
    int count = 0;
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x)
            count += (at(frame, x, y)[0] != 0 || at(frame, x, y)[2] != 0) ? 1 : 0;
    return count;
}

// ---- annotation text --------------------------------------------------------------------------

// Keeps the values the aspect test compared.
class RefusalRecorder : public TrackHooks {
public:
    void rejectedCandidate(const cv::Rect&, double aspectRatio, double minTolerance) override
    {
        // The count tells a hook that never ran from one that gave the wrong text; without a call
        // the text just stays empty.
        ++calls;
        text = rejectionText(aspectRatio, minTolerance);
    }
    int calls = 0;
    std::string text;
};

struct TextCase {
    const char* name;
    int width, height;
    double roundness;
    const char* expected;
};

// Test listings show the case name.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class RejectionText : public ::testing::TestWithParam<TextCase> {};

// Sends one rectangle through updateTrack with an empty track, so there is no earlier point that
// could end the run before the aspect ratio is compared.
TEST_P(RejectionText, ShowsTheComparedRatioAndTheLowerBound)
{
    const TextCase& c = GetParam();
    TrackerSettings settings;
    // The contours are tiny: a 5 x 4 box has corners 4 and 3 apart, an area of only 12. A minimum
    // of 0 keeps size from ruling them out.
    settings.minContour = 0;
    settings.roundness = c.roundness;
    TrackState track;
    RefusalRecorder recorder;
    updateTrack({contourOf({100, 100, c.width, c.height})}, 0, settings, track, recorder);
    ASSERT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.text, c.expected);
}

// The ratio is width over height, and the lower bound works out as 1 - roundness / 100. A 12 x 10
// box gives 1.2, and roundness 10 gives 0.9; roundness 150 gives 1 - 1.5 = -0.5. The last case is
// refused although its ratio equals the bound, so equality does not pass.
const TextCase kTextCases[] = {
    {"TooWide", 12, 10, 10.0, "AR: 1.200000 minimum tolerance 0.900000"},
    {"TooWideShowsTheLowerBoundNotTheUpper", 5, 4, 10.0, "AR: 1.250000 minimum tolerance 0.900000"},
    {"TooTall", 10, 12, 10.0, "AR: 0.833333 minimum tolerance 0.900000"},
    {"Roundness150EndsNegative", 30, 10, 150.0, "AR: 3.000000 minimum tolerance -0.500000"},
    {"RoundnessZero", 10, 10, 0.0, "AR: 1.000000 minimum tolerance 1.000000"},
};

INSTANTIATE_TEST_SUITE_P(Candidates, RejectionText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- overlay colours at the box positions -------------------------------------------------------

TEST(Overlays, OversizeBoxIsGreenAroundTheBoundingRectangle)
{
    cv::Mat frame = blankFrame();
    // The contour spans x 20 to 60 and y 30 to 50, hence 41 x 21. Its notch at (40, 45) leaves the
    // bottom edge, so a line drawn along the contour would miss (40, 50), where the outline check
    // expects green.
    const cv::Rect box(20, 30, 41, 21);
    drawOversizeContour(frame, {{20, 30}, {60, 30}, {60, 50}, {40, 45}, {20, 50}});
    expectOutline(frame, box, kGreen);
    EXPECT_TRUE(sameImage(frame, expectedBox(box, kGreen)));
}

// The outline check names the point that is wrong; the full comparison after it catches stray
// pixels elsewhere.
TEST(Overlays, AcceptedBoxIsRed)
{
    cv::Mat frame = blankFrame();
    const cv::Rect box(100, 60, 30, 20);
    drawAcceptedCandidate(frame, box);
    expectOutline(frame, box, kRed);
    EXPECT_TRUE(sameImage(frame, expectedBox(box, kRed)));
}

TEST(Overlays, RefusedBoxIsBlueWithBlueTextAtTheTopLeft)
{
    cv::Mat frame = blankFrame();
    const cv::Rect box(200, 120, 30, 20);
    drawRejectedCandidate(frame, box, 1.5, 0.9);
    expectOutline(frame, box, kBlue);

    // The text's baseline starts at (10, 30): it lies in the band above it, from x 10 on.
    const cv::Rect outline(box.x - 2, box.y - 2, box.width + 4, box.height + 4); // a 3-thick box spreads 2 px
    // What is neither black nor near the box is taken for text. Pure blue counts the solid
    // strokes, the rest are blended edges.
    int textPixels = 0, pureBlue = 0;
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x) {
            const cv::Vec3b p = at(frame, x, y);
            if (p == kBlack || outline.contains({x, y}))
                continue;
            EXPECT_TRUE(x >= 9 && y >= 5 && y <= 32) << "text pixel at " << cv::Point(x, y);
            // Blending blue into black changes the blue channel alone, so green and red must stay
            // 0 even on soft edges.
            EXPECT_EQ(p[1], 0) << "at " << cv::Point(x, y);
            EXPECT_EQ(p[2], 0) << "at " << cv::Point(x, y);
            ++textPixels;
            pureBlue += p == kBlue ? 1 : 0;
        }
    // The loop above would pass on a frame without text, so these lower limits make sure there was
    // something to check.
    EXPECT_GT(textPixels, 200);
    EXPECT_GT(pureBlue, 50);
    // Anti-aliased: the text has softer edges than a box ever has.
    EXPECT_GT(textPixels, pureBlue);

    cv::Mat expected = blankFrame();
    cv::putText(expected, "AR: 1.500000 minimum tolerance 0.900000", {10, 30}, cv::FONT_HERSHEY_SIMPLEX, 1.0,
                cv::Scalar(255, 0, 0, 0), 2, cv::LINE_AA, false);
    cv::rectangle(expected, box, cv::Scalar(255, 0, 0, 0), 3, cv::LINE_4, 0);
    EXPECT_TRUE(sameImage(frame, expected));
}

TEST(Overlays, GreenBoxForAContourOfExactlyMaxContour)
{
    cv::Mat frame = blankFrame();
    DebugOverlay overlay(frame);
    // Areas 50 x 20 = 1000 (the cap) and 27 x 37 = 999.
    const Contours contours = {{{10, 10}, {60, 10}, {60, 30}, {10, 30}},
                               {{100, 100}, {127, 100}, {127, 137}, {100, 137}}};
    // contourArea works from corner coordinates: 10 to 60 is 50, though the bounding box is 51
    // wide. These two checks pin the areas on either side of the cap.
    ASSERT_EQ(cv::contourArea(contours[0]), 1000.0);
    ASSERT_EQ(cv::contourArea(contours[1]), 999.0);

    // The cap itself is already too large: 1000 gets the green box and is passed over, and 999 is
    // chosen, as index 1.
    EXPECT_EQ(selectCandidate(contours, 500, 1000, overlay), 1);
    expectOutline(frame, cv::Rect(10, 10, 51, 21), kGreen);
    EXPECT_EQ(at(frame, 100, 120), kBlack); // the candidate itself gets no box from the scan
    EXPECT_TRUE(sameImage(frame, expectedBox(cv::Rect(10, 10, 51, 21), kGreen)));
    EXPECT_EQ(countRedOrBlue(frame), 0);
}

// Both boxes start at (100, 60), so their top and left edges coincide for the length of the small
// one. The red must be drawn after the green to show there.
TEST(Overlays, TheRedBoxCoversTheGreenWhereTheyMeet)
{
    cv::Mat frame = blankFrame();
    DebugOverlay overlay(frame);
    const cv::Rect big(100, 60, 301, 171); // area 300 x 170, above the default cap
    const cv::Rect ball(100, 60, 30, 30);
    TrackState track;
    EXPECT_EQ(updateTrack({contourOf(big), contourOf(ball)}, 0, TrackerSettings(), track, overlay).step,
              TrackStep::Continue);
    ASSERT_EQ(track.trajectory.size(), 1u);
    EXPECT_EQ(at(frame, 110, 60), kRed);   // on both boxes' top edge
    EXPECT_EQ(at(frame, 100, 75), kRed);   // on both boxes' left edge
    EXPECT_EQ(at(frame, 250, 60), kGreen); // on the big box only
    // 100 + 30 - 1 = 129 is the small box's right edge, well inside the big one.
    EXPECT_EQ(at(frame, 129, 75), kRed);
    EXPECT_EQ(countColour(frame, kBlue), 0);
}

// The candidate is a 30 x 30 square in one round and 60 x 30, ratio 2, in the other. The stop must
// come before either outcome is drawn.
TEST(Overlays, ContinuityStopDrawsNeitherRedNorBlue)
{
    for (const bool refusable : {false, true}) {
        SCOPED_TRACE(refusable ? "refusable candidate" : "acceptable candidate");
        cv::Mat frame = blankFrame();
        DebugOverlay overlay(frame);
        TrackState track;
        // A track under way, with its point and its frame index kept in parallel lists. The
        // candidate in frame 1 lies about 200 px further right, far too big a jump.
        track.trajectory = {{100, 60}};
        track.trackFrameIndices = {0};
        // This box reaches y 270, below the 240 rows of the frame, so its lower edge is clipped.
        // That is why the green is only counted.
        const cv::Rect big(10, 100, 301, 171);
        const cv::Rect candidate(300, 40, refusable ? 60 : 30, 30);
        EXPECT_EQ(updateTrack({contourOf(big), contourOf(candidate)}, 1, TrackerSettings(), track, overlay).step,
                  TrackStep::Stop);
        EXPECT_EQ(countRedOrBlue(frame), 0);
        EXPECT_GT(countColour(frame, kGreen), 0);
    }
}

TEST(Overlays, RefusedBeforeTheFirstPointStillShows)
{
    cv::Mat frame = blankFrame();
    DebugOverlay overlay(frame);
    TrackState track;
    const cv::Rect wide(200, 120, 60, 30);
    EXPECT_EQ(updateTrack({contourOf(wide)}, 0, TrackerSettings(), track, overlay).step, TrackStep::Continue);
    expectOutline(frame, wide, kBlue);
    EXPECT_EQ(countColour(frame, kRed), 0);
    // The box begins at y 120, so colour in the top 33 rows can only be the text.
    EXPECT_GT(countRedOrBlue(frame(cv::Rect(0, 0, 480, 33))), 0); // the text
}

// ---- snapshot files ---------------------------------------------------------------------------

using Snapshots = InTempDir;

TEST_F(Snapshots, NamedByFrameIndexWithTheImagesAsGiven)
{
    cv::Mat mask(24, 32, CV_8UC1);
    cv::Mat frame(24, 32, CV_8UC3);
    // A fixed seed gives the same noise on each run. Noise also shows up swapped channels or
    // shifted rows, which a flat image would hide.
    cv::RNG rng(11);
    rng.fill(mask, cv::RNG::UNIFORM, 0, 256);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    saveMaskSnapshot(0, mask);
    saveMaskSnapshot(12, mask);
    saveTrackSnapshot(12, frame);
    // The index goes into the name without padding, and index 0 has a mask only because no track
    // snapshot was saved for it.
    EXPECT_EQ(listDir(dir_.path()),
              (std::vector<std::string>{"debug_mask_0.png", "debug_mask_12.png", "debug_track_12.png"}));

    // IMREAD_UNCHANGED keeps the mask at one channel; the default would turn it into a colour
    // image. PNG is lossless, so the pixels must match exactly.
    const cv::Mat maskRead = cv::imread("debug_mask_12.png", cv::IMREAD_UNCHANGED);
    const cv::Mat frameRead = cv::imread("debug_track_12.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(maskRead.type(), CV_8UC1);
    ASSERT_EQ(frameRead.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(maskRead, mask, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(frameRead, frame, cv::NORM_INF), 0.0);
}

TEST_F(Snapshots, AFileThatCannotBeWrittenIsSkipped)
{
    // A folder of the same name blocks the write even for a user whom file permissions would not
    // stop.
    ASSERT_EQ(mkdir("debug_mask_3.png", 0755), 0);
    ASSERT_EQ(mkdir("debug_track_3.png", 0755), 0);
    const cv::Mat mask = cv::Mat::zeros(8, 8, CV_8UC1);
    const cv::Mat frame = cv::Mat::zeros(8, 8, CV_8UC3);
    EXPECT_NO_THROW(saveMaskSnapshot(3, mask));
    EXPECT_NO_THROW(saveTrackSnapshot(3, frame));
}

} // namespace
