// The overlay drawn on 4:2:0 planes against the one drawn on BGR pixels and converted to
// I420, as the video was made before: every sample within a few levels, frame after
// frame as the trail grows, the frame's own marks gone on the next frame, marks cut by
// the frame's edge, boxes on odd and even pixels.
#include "outputs/annotated_video.h"
#include "outputs/coverage_layer.h"
#include "outputs/plane_overlay.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

const cv::Size kFrame(160, 120);
// Rounding apart: blending luma, and each of B, G and R before converting them.
constexpr double kLevels = 3.0;

// A textured picture, so that a mark misplaced by a pixel shows.
cv::Mat background()
{
    cv::Mat picture(kFrame, CV_8UC3);
    cv::RNG random(7);
    random.fill(picture, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(picture, picture, cv::Size(5, 5), 0);
    return picture;
}

cv::Mat toI420(const cv::Mat& bgr)
{
    cv::Mat planes;
    cv::cvtColor(bgr, planes, cv::COLOR_BGR2YUV_I420);
    return planes;
}

// Views of an I420 picture's planes.
struct Planes {
    explicit Planes(cv::Mat& i420)
        : y(kFrame, CV_8UC1, i420.data), u(kFrame / 2, CV_8UC1, i420.data + kFrame.area()),
          v(kFrame / 2, CV_8UC1, i420.data + kFrame.area() * 5 / 4)
    {
    }
    cv::Mat y, u, v;
};

// What one frame of a scene shows: the points accepted so far, the frame's own point
// and what the mode predicted.
struct SceneFrame {
    std::vector<BallObservation> points;
    std::optional<BallObservation> point;
    std::optional<BallPrediction> prediction;
};

struct OverlayCase {
    const char* name;
    std::vector<SceneFrame> frames;
    friend void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }
};

BallObservation at(int x, int y, int segment, int side = 11)
{
    return BallObservation{cv::Point(x, y), cv::Rect(x - side / 2, y - side / 2, side, side), segment};
}

// A throw over `count` frames, in one segment or cut into two, each frame adding a point.
std::vector<SceneFrame> growingTrail(int count, bool twoSegments)
{
    std::vector<SceneFrame> frames;
    std::vector<BallObservation> points;
    for (int f = 0; f < count; ++f) {
        const int segment = twoSegments && f >= count / 2 ? 1 : 0;
        points.push_back(at(12 + f * 6, 100 - (f * (count - f)) / 3, segment, 9 + f % 4));
        frames.push_back(SceneFrame{points, points.back(), std::nullopt});
    }
    return frames;
}

std::vector<OverlayCase> cases()
{
    std::vector<OverlayCase> all;
    all.push_back({"OneSegmentGrowing", growingTrail(24, false)});
    all.push_back({"TwoSegmentsNotJoined", growingTrail(24, true)});
    // The box on odd and on even pixels, then a frame with no point of its own.
    const std::vector<BallObservation> two = {at(41, 51, 0), at(60, 60, 0)};
    all.push_back({"BoxOnOddThenEvenThenNone",
                   {SceneFrame{{two[0]}, two[0], std::nullopt}, SceneFrame{two, two[1], std::nullopt},
                    SceneFrame{two, std::nullopt, std::nullopt}}});
    all.push_back({"PredictionAndItsGate",
                   {SceneFrame{two, std::nullopt, BallPrediction{cv::Point2f(90.4f, 40.6f), 17.0f}},
                    SceneFrame{two, two[1], BallPrediction{cv::Point2f(101.0f, 45.0f), 25.0f}},
                    SceneFrame{two, std::nullopt, std::nullopt}}});
    // Marks reaching past every edge of the frame.
    const std::vector<BallObservation> edges = {at(1, 1, 0, 15), at(158, 2, 0, 15), at(159, 118, 0, 15),
                                                at(0, 119, 0, 15)};
    all.push_back({"CutByTheFramesEdges",
                   {SceneFrame{edges, edges.back(), BallPrediction{cv::Point2f(2.0f, 60.0f), 30.0f}}}});
    return all;
}

class PlaneOverlayFrames : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(PlaneOverlayFrames, LookAsDrawnOnBgrAndConverted)
{
    const cv::Mat picture = background();
    const cv::Mat unmarked = toI420(picture);
    const cv::Mat none;
    PlaneOverlay overlay(kFrame);
    int index = 0;
    for (const SceneFrame& scene : GetParam().frames) {
        const FrameRecord record{index, 0.0, none, none, none, scene.point, scene.prediction};
        cv::Mat drawn = picture.clone();
        drawTrackOverlay(drawn, scene.points, record);
        const cv::Mat expected = toI420(drawn);

        cv::Mat got = unmarked.clone();
        Planes planes(got);
        overlay.draw(planes.y, planes.u, planes.v, scene.points, record);
        // Luma rows, then the two chroma planes below them.
        const cv::Range luma(0, kFrame.height), chroma(kFrame.height, got.rows);
        EXPECT_LE(cv::norm(got.rowRange(luma), expected.rowRange(luma), cv::NORM_INF), kLevels) << "frame " << index;
        EXPECT_LE(cv::norm(got.rowRange(chroma), expected.rowRange(chroma), cv::NORM_INF), kLevels)
            << "frame " << index;
        // The marks are there at all: the comparison is not of two unmarked pictures.
        EXPECT_GT(cv::norm(got, unmarked, cv::NORM_INF), 60.0) << "frame " << index;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PlaneOverlayFrames, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<OverlayCase>& info) { return std::string(info.param.name); });

TEST(CoverageLayer, ClearedLeavesThePlanesAsTheyWere)
{
    cv::Mat planes = toI420(background());
    const cv::Mat before = planes.clone();
    Planes views(planes);
    CoverageLayer layer(kFrame, cv::Scalar(0, 220, 255));
    layer.add(cv::Rect(20, 20, 40, 40),
              [](cv::Mat& coverage) { cv::rectangle(coverage, cv::Rect(25, 25, 30, 30), cv::Scalar(255), 2); });
    layer.clear();
    layer.drawOnto(views.y, views.u, views.v);
    EXPECT_EQ(cv::norm(planes, before, cv::NORM_INF), 0.0);
    // Drawn again after the clear, the mark is whole: its pixels were forgotten with it.
    layer.add(cv::Rect(20, 20, 40, 40),
              [](cv::Mat& coverage) { cv::rectangle(coverage, cv::Rect(25, 25, 30, 30), cv::Scalar(255), 2); });
    layer.drawOnto(views.y, views.u, views.v);
    EXPECT_EQ(views.y.at<uchar>(25, 40), i420Colour(cv::Scalar(0, 220, 255))[0]);
}

} // namespace
