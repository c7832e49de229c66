// The ball's size and centre measured from the picture, against the drawn ones: balls
// lit from one side (darker towards the other side and the rim) of 10 to 60 px, on a
// plain and on a textured background, still and smeared by their motion.
#include "detect/ball_measure.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace bt;

namespace {

// A ball lit from the upper left, 45 degrees towards the viewer: Lambertian shading
// over a small ambient part, coverage by 4 x 4 samples a pixel. Added with `weight`
// into `sum`, so renders along a path average into a smeared ball.
void addShadedBall(const cv::Mat& background, cv::Point2d centre, double radius, double weight, cv::Mat& sum)
{
    const cv::Vec3d base(30, 110, 235);
    const double ambient = 0.18;
    const double angle = 135 * CV_PI / 180.0;
    const cv::Vec3d light(std::cos(angle) * std::sqrt(0.5), -std::sin(angle) * std::sqrt(0.5), std::sqrt(0.5));
    for (int y = 0; y < background.rows; ++y)
        for (int x = 0; x < background.cols; ++x) {
            const cv::Vec3d behind = background.at<cv::Vec3b>(y, x);
            cv::Vec3d colour(0, 0, 0);
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double dx = x - 0.375 + sx * 0.25 - centre.x, dy = y - 0.375 + sy * 0.25 - centre.y;
                    const double d = std::hypot(dx, dy);
                    if (d > radius) {
                        colour += behind;
                        continue;
                    }
                    const double s = d / radius;
                    const cv::Vec3d normal(dx / radius, dy / radius, std::sqrt(std::max(0.0, 1 - s * s)));
                    colour += base * (ambient + (1 - ambient) * std::max(0.0, normal.dot(light)));
                }
            sum.at<cv::Vec3d>(y, x) += weight * colour / 16.0;
        }
}

// Dark rectangles and lines like the generated scenes', or one flat colour.
cv::Mat background(cv::Size size, bool textured, int seed)
{
    cv::Mat scene(size, CV_8UC3, cv::Scalar(70, 60, 45));
    if (!textured)
        return scene;
    cv::RNG random(static_cast<std::uint64_t>(seed));
    for (int i = 0; i < 40; ++i) {
        const int w = random.uniform(3, size.width / 3), h = random.uniform(3, size.height / 3);
        cv::rectangle(scene, cv::Rect(random.uniform(-w, size.width), random.uniform(-h, size.height), w, h),
                      cv::Scalar(random.uniform(40, 115), random.uniform(30, 100), random.uniform(15, 70)),
                      cv::FILLED);
    }
    for (int i = 0; i < 12; ++i)
        cv::line(scene, {random.uniform(0, size.width), random.uniform(0, size.height)},
                 {random.uniform(0, size.width), random.uniform(0, size.height)},
                 cv::Scalar(random.uniform(20, 90), random.uniform(20, 80), random.uniform(10, 50)),
                 random.uniform(1, 4));
    return scene;
}

struct Drawn {
    cv::Mat frame;
    cv::Point2d centre; // of the smear
    cv::Rect box;       // the smear's box, a few pixels loose, as a blob's would be
};

// A ball of `diameter` at a fraction of a pixel off the frame's middle, smeared over
// `smear` diameters in a direction that turns with `variant`.
Drawn drawBall(double diameter, bool textured, double smear, int variant)
{
    const int side = static_cast<int>(diameter * 3 + 20);
    const cv::Mat scene = background({side, side}, textured, 7 + variant);
    cv::Mat sum(scene.size(), CV_64FC3, cv::Scalar::all(0));
    const cv::Point2d centre(side / 2.0 + 0.37 * variant - 1.1, side / 2.0 - 0.23 * variant + 0.4);
    const cv::Point2d path = smear * diameter * cv::Point2d(std::cos(0.7 * variant), std::sin(0.7 * variant));
    const int renders = smear > 0 ? 16 : 1;
    for (int k = 0; k < renders; ++k) {
        const double f = renders == 1 ? 0.0 : k / double(renders - 1) - 0.5;
        addShadedBall(scene, centre + f * path, diameter / 2, 1.0 / renders, sum);
    }
    Drawn drawn;
    sum.convertTo(drawn.frame, CV_8UC3);
    drawn.centre = centre;
    const double hx = diameter / 2 + std::abs(path.x) / 2 + 3, hy = diameter / 2 + std::abs(path.y) / 2 + 3;
    drawn.box = cv::Rect(cvRound(centre.x - hx), cvRound(centre.y - hy), cvRound(2 * hx), cvRound(2 * hy));
    return drawn;
}

struct SizeCase {
    double diameter;
    bool textured;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.diameter << " px on a " << (c.textured ? "textured" : "plain") << " background";
}

// Within 2% or 0.3 px, whichever is larger.
double tolerance(double diameter)
{
    return std::max(0.02 * diameter, 0.3);
}

class StillBall : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StillBall, DiameterAndCentreWithinTwoPercentOrAThirdOfAPixel)
{
    const SizeCase& c = GetParam();
    int measured = 0;
    for (int variant = 0; variant < 8; ++variant) {
        const Drawn drawn = drawBall(c.diameter, c.textured, 0.0, variant);
        const BallMeasurement m = measureBall(drawn.frame, drawn.box);
        if (!m.ok)
            continue;
        ++measured;
        EXPECT_NEAR(m.diameter, c.diameter, tolerance(c.diameter)) << "variant " << variant;
        EXPECT_LT(cv::norm(m.centre - drawn.centre), 0.3) << "variant " << variant;
    }
    // A ball on a busy background can be refused now and then, never most of the time.
    EXPECT_GE(measured, c.textured ? 6 : 8);
}

INSTANTIATE_TEST_SUITE_P(Drawn, StillBall,
                         ::testing::Values(SizeCase{10, false}, SizeCase{12, false}, SizeCase{16, false},
                                           SizeCase{24, false}, SizeCase{32, false}, SizeCase{45, false},
                                           SizeCase{60, false},
                                           SizeCase{16, true}, SizeCase{24, true}, SizeCase{32, true},
                                           SizeCase{45, true}, SizeCase{60, true}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return std::to_string(static_cast<int>(info.param.diameter)) + "px" +
                                    (info.param.textured ? "Textured" : "Plain");
                         });

struct BlurCase {
    const char* name;
    double smear; // in diameters
};

void PrintTo(const BlurCase& c, std::ostream* os) { *os << c.name; }

class SmearedBall : public ::testing::TestWithParam<BlurCase> {};

TEST_P(SmearedBall, IsMeasuredRightOrNotAtAll)
{
    // A smeared ball's halfway outline lies inside it; a measurement must never report
    // that outline as the ball.
    const BlurCase& c = GetParam();
    for (bool textured : {false, true})
        for (double diameter : {16.0, 24.0, 32.0, 45.0, 60.0})
            for (int variant = 0; variant < 4; ++variant) {
                const Drawn drawn = drawBall(diameter, textured, c.smear, variant);
                const BallMeasurement m = measureBall(drawn.frame, drawn.box);
                if (m.ok) {
                    EXPECT_NEAR(m.diameter, diameter, tolerance(diameter))
                        << diameter << " px, " << (textured ? "textured" : "plain") << ", variant " << variant;
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Motion, SmearedBall,
                         ::testing::Values(BlurCase{"ATenthOfItsSize", 0.1}, BlurCase{"AThirdOfItsSize", 0.3},
                                           BlurCase{"HalfItsSize", 0.5}, BlurCase{"ItsOwnSize", 1.0}),
                         [](const ::testing::TestParamInfo<BlurCase>& info) { return info.param.name; });

TEST(BallMeasure, NothingWithoutABallOrOutsideTheFrame)
{
    const cv::Mat flat(80, 80, CV_8UC3, cv::Scalar(70, 60, 45));
    EXPECT_FALSE(measureBall(flat, cv::Rect(20, 20, 30, 30)).ok);
    EXPECT_FALSE(measureBall(flat, cv::Rect(200, 200, 30, 30)).ok);
    EXPECT_FALSE(measureBall(cv::Mat(), cv::Rect(20, 20, 30, 30)).ok);
    // A grey frame works as well as a colour one.
    const Drawn drawn = drawBall(30, false, 0.0, 2);
    cv::Mat grey;
    cv::cvtColor(drawn.frame, grey, cv::COLOR_BGR2GRAY);
    const BallMeasurement m = measureBall(grey, drawn.box);
    ASSERT_TRUE(m.ok);
    EXPECT_NEAR(m.diameter, 30, tolerance(30));
}

} // namespace
