// The motion output fed frame by frame: which points it fits, the scale from the
// ball's size, the document it writes in every case, its pictures and its failures.
#include "motion/render/ball_path.h"
#include "outputs/frame_output.h"
#include "tests/support/in_temp_dir.h"
#include "motion/motion_json.h"
#include "outputs/motion_output.h"
#include "motion/render/motion_plots.h"
#include "motion/motion_scale.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Keys that must be present in every case below, even with no points. A value that cannot be known
// is written as null, so a reader never has to tell a missing key from an unknown figure.
const char* const kRequiredKeys[] = {
    "points", "frames", "duration_s", "time_source", "metres_per_pixel", "scale_source", "ball_diameter_px",
    "line", "acceleration_px_s2", "launch_speed_px_s", "launch_angle_deg", "mean_speed_px_s", "rms_residual_px",
    "gravity_m_s2", "gravity_m_s2_stderr", "launch_speed_m_s", "mean_speed_m_s"};

// Samples of a throw at 25 fps from frame 3 on: up and to the left, gravity down.
std::vector<MotionSample> throwSamples(int count)
{
    std::vector<MotionSample> samples;
    for (int i = 0; i < count; ++i) {
        const double t = i / 25.0;
        // The time stamps start at 3 / 25 = 0.12 s but t starts at 0, so the launch velocity
        // (-200, -250) holds at frame 3, the first sample, and not at the start of the clip.
        samples.push_back(MotionSample{3 + i, (3 + i) / 25.0, {500 - 200 * t, 300 - 250 * t + 0.5 * 400 * t * t}});
    }
    return samples;
}

// ---- the document --------------------------------------------------------------------------

struct DocumentCase {
    const char* name;
    int points;
    // Handed straight to the writer, so these cases do not depend on how motionScale works a scale
    // out.
    MotionScale scale;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class MotionDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(MotionDocument, HasEveryFieldAndNullsWhatCannotBeKnown)
{
    const DocumentCase& c = GetParam();
    const MotionFit fit = fitMotion(throwSamples(c.points), MotionTiming{TimeSource::Video, 25.0});
    // The straight line's figures are unrelated to the samples on purpose: the writer has to copy
    // them from the report, not work them out from the points.
    const TrackReport report{-0.5, 400.0, 0.9, 3.0};
    const json document = json::parse(motionJsonText(fit, c.scale, report, 80));

    for (const char* key : kRequiredKeys)
        EXPECT_TRUE(document.contains(key)) << key;
    EXPECT_EQ(document["points"], c.points);
    EXPECT_EQ(document["frames"], 80);
    EXPECT_EQ(document["time_source"], "video");
    // The whole object is compared, so an extra key inside "line" fails just as a missing one
    // does.
    EXPECT_EQ(document["line"], json({{"slope", -0.5}, {"intercept", 400.0}, {"r_squared", 0.9}}));
    // The nulls follow the steps of the fit: a duration from one point, a mean speed from two, the
    // curve's figures from three.
    EXPECT_EQ(document["duration_s"].is_null(), c.points < 1);
    EXPECT_EQ(document["mean_speed_px_s"].is_null(), c.points < 2);
    for (const char* key : {"acceleration_px_s2", "launch_speed_px_s", "launch_angle_deg", "rms_residual_px"})
        EXPECT_EQ(document[key].is_null(), c.points < 3) << key;

    // A metric figure needs both a scale and its pixel figure. Two points with 1/120 m per pixel
    // therefore give a mean speed in metres, while launch speed and gravity stay null.
    const bool scaled = c.scale.metresPerPixel.has_value();
    EXPECT_EQ(document["metres_per_pixel"].is_null(), !scaled);
    EXPECT_EQ(document["launch_speed_m_s"].is_null(), !scaled || c.points < 3);
    EXPECT_EQ(document["gravity_m_s2"].is_null(), !scaled || c.points < 3);
    EXPECT_EQ(document["gravity_m_s2_stderr"].is_null(), !scaled || c.points < 4);
    EXPECT_EQ(document["mean_speed_m_s"].is_null(), !scaled || c.points < 2);
    if (scaled && c.points >= 3) {
        const double mpp = *c.scale.metresPerPixel;
        // Comparing with the fit's own number times the scale also requires the text to keep
        // enough digits for the value to survive writing and parsing. The next check compares with
        // the true 400 px/s^2, which is about 3.385 m/s^2 at 0.22 / 26 m per pixel.
        EXPECT_DOUBLE_EQ(document["gravity_m_s2"].get<double>(), fit.acceleration->y * mpp);
        EXPECT_NEAR(document["gravity_m_s2"].get<double>(), 400.0 * mpp, 1e-9);
        EXPECT_DOUBLE_EQ(document["launch_speed_m_s"].get<double>(), *fit.launchSpeed * mpp);
        EXPECT_DOUBLE_EQ(document["mean_speed_m_s"].get<double>(), *fit.meanSpeed * mpp);
    }
    if (c.points >= 3) {
        EXPECT_NEAR(document["acceleration_px_s2"][1].get<double>(), 400.0, 1e-6);
        EXPECT_NEAR(document["launch_angle_deg"].get<double>(), std::atan2(250, 200) * 180 / CV_PI, 1e-6);
    }
}

// The ball's measured size is set even though there is no scale: it is a pixel figure and is
// reported without one.
MotionScale noScale()
{
    return MotionScale{ScaleSource::None, std::nullopt, 26.0};
}

MotionScale ballScale()
{
    return MotionScale{ScaleSource::BallDiameter, 0.22 / 26.0, 26.0};
}

MotionScale givenScale()
{
    // Pixels per metre is the inverse of what the document holds, so 120 px per metre becomes
    // 1/120, about 0.0083 m per pixel.
    return MotionScale{ScaleSource::PixelsPerMetre, 1.0 / 120.0, 26.0};
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionDocument,
                         ::testing::Values(DocumentCase{"NoPoints", 0, noScale()},
                                           DocumentCase{"NoPointsScaled", 0, ballScale()},
                                           DocumentCase{"OnePoint", 1, ballScale()},
                                           DocumentCase{"TwoPoints", 2, givenScale()},
                                           DocumentCase{"ThreePoints", 3, ballScale()},
                                           DocumentCase{"ThrowWithoutScale", 30, noScale()},
                                           DocumentCase{"ThrowWithBallDiameter", 30, ballScale()},
                                           DocumentCase{"ThrowWithPixelsPerMetre", 30, givenScale()}),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

TEST(MotionDocument, NamesTheSourcesOfTimeAndScale)
{
    const TrackReport report{};
    struct Case {
        TimeSource time;
        MotionScale scale;
        const char* timeName;
        // Held as json so that a null and a name can be compared with the document in the same
        // way.
        json scaleName;
    };
    for (const Case& c : {Case{TimeSource::Video, noScale(), "video", nullptr},
                          Case{TimeSource::FrameRate, ballScale(), "frame rate", "ball diameter"},
                          Case{TimeSource::Frames, givenScale(), "frames", "pixels per metre"}}) {
        // The sample times increase strictly, so fitMotion keeps them along with the source it was
        // given, and each of the three labels reaches the document.
        const MotionFit fit = fitMotion(throwSamples(5), MotionTiming{c.time, 25.0});
        const json document = json::parse(motionJsonText(fit, c.scale, report, 10));
        EXPECT_EQ(document["time_source"], c.timeName);
        EXPECT_EQ(document["scale_source"], c.scaleName);
    }
}

TEST(MotionDocument, NonFiniteNumbersBecomeNull)
{
    // A report over points on one vertical line has no finite slope; a ball that is
    // never seen leaves the size unknown.
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no way to write infinity or NaN, so these must become null for the text to parse at
    // all.
    const TrackReport report{inf, -inf, std::nan(""), 0.0};
    // The scale was asked for from the ball but no ball was measured: the source is still named
    // while the scale itself is null.
    const MotionScale scale{ScaleSource::BallDiameter, std::nullopt, std::nullopt};
    const std::string text = motionJsonText(fitMotion({}, MotionTiming{}), scale, report, 0);
    const json document = json::parse(text);
    EXPECT_TRUE(document["line"]["slope"].is_null());
    EXPECT_TRUE(document["line"]["intercept"].is_null());
    EXPECT_TRUE(document["line"]["r_squared"].is_null());
    EXPECT_TRUE(document["ball_diameter_px"].is_null());
    EXPECT_TRUE(document["metres_per_pixel"].is_null());
    EXPECT_EQ(document["scale_source"], "ball diameter");
    // This searches the whole text, keys included. A new key or label that contains "inf" or "nan"
    // would fail here even with every number finite.
    for (const char* token : {"NaN", "nan", "Infinity", "inf"})
        EXPECT_EQ(text.find(token), std::string::npos) << token;
}

// ---- the ball's size -----------------------------------------------------------------------

TEST(BallDiameter, ShorterSideOfTheLargestBlobInsideTheBox)
{
    // cv::Mat takes rows first, so the mask is 300 wide and 200 high. The ellipse's axes are half
    // lengths: 20 and 10 around a centre pixel give 41 by 21.
    cv::Mat mask(200, 300, CV_8UC1, cv::Scalar(0));
    // A ball stretched sideways by motion blur: 41 px long, 21 px high.
    cv::ellipse(mask, cv::Point(100, 100), cv::Size(20, 10), 0, 0, 360, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    // A speck of noise inside the same box, and a bigger blob outside it.
    cv::rectangle(mask, cv::Rect(72, 82, 3, 3), cv::Scalar(255), cv::FILLED);
    cv::circle(mask, cv::Point(250, 100), 30, cv::Scalar(255), cv::FILLED);
    // The box covers columns 70 to 131 and rows 80 to 121: all of the ellipse and the speck, none
    // of the large circle, which starts at column 220.
    const cv::Rect box(70, 80, 62, 42);

    const std::optional<double> unblurred = ballDiameterPx(mask, box, 1);
    ASSERT_TRUE(unblurred);
    // The smear lengthens only the direction of travel, so the shorter side keeps the true size.
    // Bounds around all the foreground in the box would start at the speck's row 82 and end at row
    // 110, giving 29.
    EXPECT_EQ(*unblurred, 21.0);
    const std::optional<double> blurred = ballDiameterPx(mask, box, 9);
    ASSERT_TRUE(blurred);
    // Blurring before the threshold widens the blob, so a kernel above 1 has its spread taken off
    // the measured side.
    EXPECT_DOUBLE_EQ(*blurred, 21.0 - blurSpreadPx(9));

    // A box that runs off the mask is cut to it.
    cv::Mat edge(100, 100, CV_8UC1, cv::Scalar(0));
    cv::circle(edge, cv::Point(95, 50), 8, cv::Scalar(255), cv::FILLED);
    // The box runs to column 119 while the mask ends at 99. Taking that region from a cv::Mat
    // without cutting it first would throw.
    const std::optional<double> clipped = ballDiameterPx(edge, cv::Rect(80, 35, 40, 30), 1);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(*clipped, 13.0); // columns 87..99 left of the edge, rows 42..58
}

TEST(BallDiameter, NothingWhereTheBoxHoldsNoForeground)
{
    cv::Mat mask(50, 50, CV_8UC1, cv::Scalar(0));
    // No size is given where nothing was found. A 0 would turn negative once the blur's spread is
    // taken off, and would spoil the median. The second box lies wholly outside the mask, so
    // cutting it leaves nothing.
    EXPECT_FALSE(ballDiameterPx(mask, cv::Rect(10, 10, 20, 20), 9));
    EXPECT_FALSE(ballDiameterPx(mask, cv::Rect(60, 60, 20, 20), 9));
}

TEST(BallDiameter, BlurSpreadGrowsWithTheKernel)
{
    EXPECT_EQ(blurSpreadPx(1), 0.0);
    // Never more than the kernel reaches, half a kernel each side.
    EXPECT_LE(blurSpreadPx(3), 2.0);
    // Starting from 0 makes the first pass require a real spread at kernel 3; each later kernel
    // must then give strictly more than the one before.
    double previous = 0.0;
    for (int kernel : {3, 5, 9, 21, 51}) {
        EXPECT_GT(blurSpreadPx(kernel), previous) << kernel;
        previous = blurSpreadPx(kernel);
    }
}

TEST(MotionScale, MetresPerPixelFromTheMedianOrAsGiven)
{
    // The median shrugs off the frames where the ball touched something.
    const MotionScale fromBall = motionScale({28, 27, 40, 28, 29}, 0.21, std::nullopt);
    EXPECT_EQ(fromBall.source, ScaleSource::BallDiameter);
    ASSERT_TRUE(fromBall.ballDiameterPx && fromBall.metresPerPixel);
    EXPECT_EQ(*fromBall.ballDiameterPx, 28.0);
    EXPECT_DOUBLE_EQ(*fromBall.metresPerPixel, 0.21 / 28.0);

    // With an even count the two middle values of the sorted list are averaged: 20, 26, 28, 30
    // gives 27. The list arrives unsorted, and its two middle entries as given would average 23.
    const MotionScale even = motionScale({30, 26, 20, 28}, 0.27, std::nullopt);
    EXPECT_EQ(*even.ballDiameterPx, 27.0);

    const MotionScale given = motionScale({28}, std::nullopt, 250.0);
    EXPECT_EQ(given.source, ScaleSource::PixelsPerMetre);
    EXPECT_DOUBLE_EQ(*given.metresPerPixel, 1.0 / 250.0);

    const MotionScale none = motionScale({28}, std::nullopt, std::nullopt);
    EXPECT_EQ(none.source, ScaleSource::None);
    EXPECT_FALSE(none.metresPerPixel);
    EXPECT_EQ(*none.ballDiameterPx, 28.0);

    // With no measurement there is nothing to divide by, so the scale stays empty although the
    // ball's real diameter is known.
    const MotionScale unseen = motionScale({}, 0.21, std::nullopt);
    EXPECT_EQ(unseen.source, ScaleSource::BallDiameter);
    EXPECT_FALSE(unseen.ballDiameterPx);
    EXPECT_FALSE(unseen.metresPerPixel);
}

// ---- the output fed by the loop ------------------------------------------------------------

// Frames of a scene with a drawn ball, fed as the loop would: frames with a point carry
// its box and a thresholded mask with the ball at `radius`.
class MotionOutputRun : public InTempDir {
protected:
    // Frames before `firstPoint` carry no point, so a value equal to `frames` gives a run with no
    // ball. Points belong to segment 0 until `secondSegmentFrom` and to segment 1 after that; a
    // value past the end keeps them all in segment 0.
    void feed(MotionOutput& output, int frames, int firstPoint, int secondSegmentFrom)
    {
        const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(40, 60, 30));
        const cv::Mat cleaned(240, 320, CV_8UC1, cv::Scalar(0));
        for (int f = 0; f < frames; ++f) {
            // A new mask is made for each frame because copies of a cv::Mat share their pixels.
            // Drawing on one mask throughout would also leave the earlier balls in it.
            cv::Mat thresholded(240, 320, CV_8UC1, cv::Scalar(0));
            std::optional<BallObservation> point;
            if (f >= firstPoint) {
                const double t = (f - firstPoint) / 25.0;
                // The ball starts at (280, 200) on `firstPoint`, and t counts from there.
                // Whole-pixel centres put up to half a pixel of error on each axis, which the
                // tests allow for in their tolerances.
                const cv::Point centre(cvRound(280 - 150 * t), cvRound(200 - 300 * t + 0.5 * 500 * t * t));
                cv::circle(thresholded, centre, 10, cv::Scalar(255), cv::FILLED);
                // The box reaches 15 px each way from the centre while the ball reaches 10, so the
                // measured size has to come from the mask and not from the box.
                point = BallObservation{centre, cv::Rect(centre.x - 15, centre.y - 15, 31, 31),
                                   f >= secondSegmentFrom ? 1 : 0};
            }
            output.add(FrameRecord{f, f / 25.0, frame, cleaned, thresholded, point, std::nullopt});
        }
    }

    json readDocument() { return json::parse(readFile("motion.json")); }
};

TEST_F(MotionOutputRun, FitsOnlyTheReportedSegmentAndWritesAllThreeFiles)
{
    MotionOutput output(MotionOptions{MotionTiming{TimeSource::Video, 25.0}, 1, 0.21, std::nullopt});
    // Frames 4 to 11 fall in segment 0 and frames 12 to 29 in segment 1. The summary below names
    // segment 1, so the eight earlier points must not reach the fit.
    feed(output, 30, 4, 12);
    const TrackReport report{0.1, 100.0, 0.5, 2.0};
    output.finish(RunSummary{report, 1, 30});

    const json document = readDocument();
    EXPECT_EQ(document["points"], 18); // frames 12..29
    EXPECT_EQ(document["first_frame"], 12);
    EXPECT_EQ(document["last_frame"], 29);
    EXPECT_EQ(document["frames"], 30);
    // Eighteen points have seventeen gaps between them.
    EXPECT_NEAR(document["duration_s"].get<double>(), 17 / 25.0, 1e-9);
    // A filled circle of radius 10 is 2 * 10 + 1 = 21 px wide, which makes the scale exactly 0.01
    // m per pixel.
    EXPECT_EQ(document["ball_diameter_px"], 21.0);
    EXPECT_DOUBLE_EQ(document["metres_per_pixel"].get<double>(), 0.21 / 21.0);
    // The centres are rounded to whole pixels, so the curve is close, not exact.
    EXPECT_NEAR(document["acceleration_px_s2"][1].get<double>(), 500.0, 10.0);

    const cv::Mat plots = cv::imread("motion.png");
    const cv::Mat path = cv::imread("ball_path.png");
    EXPECT_FALSE(plots.empty());
    ASSERT_EQ(path.size(), cv::Size(320, 240));
}

TEST_F(MotionOutputRun, WritesTheDocumentWhenNoPointWasAccepted)
{
    MotionOutput output(MotionOptions{MotionTiming{TimeSource::Video, 25.0}, 9, std::nullopt, 300.0});
    // The first point would come at frame 10 of a run that ends with frame 9, so no frame carries
    // one.
    feed(output, 10, 10, 10);
    output.finish(RunSummary{TrackReport{-1, -1, 0, 0}, 0, 10});
    const json document = readDocument();
    EXPECT_EQ(document["points"], 0);
    // Null and not 0, because 0 is a real frame number.
    EXPECT_TRUE(document["first_frame"].is_null());
    EXPECT_TRUE(document["launch_speed_m_s"].is_null());
    EXPECT_TRUE(document["ball_diameter_px"].is_null());
    // A scale given as pixels per metre does not depend on seeing the ball, so its source is still
    // named.
    EXPECT_EQ(document["scale_source"], "pixels per metre");
}

TEST_F(MotionOutputRun, PicturesThatCannotBeWrittenAreSkipped)
{
    // A directory in the file's place makes the write fail whatever rights the test runs with.
    fs::create_directory("motion.png");
    fs::create_directory("ball_path.png");
    MotionOutput output(MotionOptions{MotionTiming{TimeSource::Video, 25.0}, 1, std::nullopt, std::nullopt});
    feed(output, 12, 2, 100);
    EXPECT_NO_THROW(output.finish(RunSummary{TrackReport{}, 0, 12}));
    // Frames 2 to 11 give ten points: failed pictures do not stop the document, which is the
    // output that counts.
    EXPECT_EQ(readDocument()["points"], 10);
    EXPECT_TRUE(fs::is_directory("motion.png"));
}

TEST_F(MotionOutputRun, DocumentThatCannotBeWrittenIsAnOutputError)
{
    fs::create_directory("motion.json");
    MotionOutput output(MotionOptions{MotionTiming{TimeSource::Video, 25.0}, 1, std::nullopt, std::nullopt});
    feed(output, 12, 2, 100);
    // Caught by hand instead of with EXPECT_THROW so that the file name inside the error can be
    // checked too.
    try {
        output.finish(RunSummary{TrackReport{}, 0, 12});
        FAIL() << "no OutputError";
    } catch (const OutputError& error) {
        EXPECT_EQ(error.fileName, "motion.json");
    }
    EXPECT_TRUE(fs::is_directory("motion.json"));
    // The pictures are written even though the document fails, and no partly written file is left
    // beside them.
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"ball_path.png", "motion.json", "motion.png"}));
}

// ---- the pictures --------------------------------------------------------------------------

TEST(BallPathPicture, DrawsDotsParabolaAndLineOnTheFirstFrame)
{
    const cv::Mat frame(360, 600, CV_8UC3, cv::Scalar(0, 0, 0));
    const std::vector<MotionSample> samples = throwSamples(20);
    const MotionFit fit = fitMotion(samples, MotionTiming{TimeSource::Video, 25.0});
    // A line well away from the path, so each can be found on its own.
    const TrackReport report{0.0, 280.0, 0.1, 1.0};
    // At x = 400 the throw is at t = 0.5 s and y = 225, well above the line at y = 280, so a pixel
    // probed there belongs to one of them only.
    const cv::Mat picture = ballPathPicture(frame, samples, fit, ballScale(), report);
    ASSERT_EQ(picture.size(), frame.size());
    // countNonZero accepts a single channel only; reshape(1) lays the three channels side by side
    // without copying them.
    EXPECT_EQ(cv::countNonZero(frame.reshape(1)), 0) << "the first frame was drawn on";

    // cv::Mat::at takes the row first, so y comes before x, and the colour's bytes are in the
    // order blue, green, red.
    auto colourAt = [&](cv::Point2d p) { return picture.at<cv::Vec3b>(cvRound(p.y), cvRound(p.x)); };
    for (const MotionSample& sample : samples) {
        if (sample.centre.x <= 230) // under the legend
            continue;
        // An exact match means that the dots are drawn over the curve and the line. The third
        // sample, at y = 281.3, lies close to the line at 280 and must still show the dot's own
        // colour.
        EXPECT_EQ(colourAt(sample.centre), cv::Vec3b(255, 255, 0)) << sample.centre;
    }
    // Halfway between two dots lies the parabola.
    const double between = (fit.times[10] + fit.times[11]) / 2;
    const cv::Vec3b curve = colourAt({valueAt(*fit.x, between), valueAt(*fit.y, between)});
    EXPECT_GT(curve[1], 150);
    EXPECT_GT(curve[2], 200);
    EXPECT_LT(curve[0], 60);
    const cv::Vec3b line = colourAt({400, 280});
    EXPECT_GT(line[2], 100);
    EXPECT_LT(line[0], 40);
    EXPECT_LT(line[1], 40);
}

TEST(MotionPlots, ThreePlotsInOnePicture)
{
    const std::vector<MotionSample> samples = throwSamples(30);
    const MotionFit fit = fitMotion(samples, MotionTiming{TimeSource::Video, 25.0});
    const cv::Mat plots = motionPlots(samples, fit, givenScale());
    ASSERT_FALSE(plots.empty());
    // The measured points and the fitted curves each leave their colour in every third
    // of the picture.
    const int third = plots.rows / 3;
    for (int panel = 0; panel < 3; ++panel) {
        const cv::Mat band = plots.rowRange(panel * third, (panel + 1) * third);
        cv::Mat measured, fitted;
        // The ranges are in blue, green, red order: the measured points are mostly blue, the
        // fitted curves mostly red. The margin of 20 each way leaves out pixels blended far into
        // the background.
        cv::inRange(band, cv::Scalar(180, 70, 0), cv::Scalar(220, 110, 40), measured);
        cv::inRange(band, cv::Scalar(10, 20, 200), cv::Scalar(50, 60, 240), fitted);
        EXPECT_GT(cv::countNonZero(measured), 100) << "panel " << panel;
        EXPECT_GT(cv::countNonZero(fitted), 100) << "panel " << panel;
    }
    // With no points at all there are still axes to show.
    const cv::Mat empty = motionPlots({}, fitMotion({}, MotionTiming{}), noScale());
    ASSERT_FALSE(empty.empty());
    cv::Mat ink;
    cv::inRange(empty, cv::Scalar(0, 0, 0), cv::Scalar(60, 60, 60), ink);
    EXPECT_GT(cv::countNonZero(ink), 1000);
}

} // namespace
