// Frame times: the video's own, counted from frame 0, or k / "frame rate" when set.
#include "io/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace bt;

namespace {

// Stands for a frame without a time. NaN is unequal even to itself, so test for it with
// std::isnan.
const double kNoTime = std::numeric_limits<double>::quiet_NaN();

struct ClockCase {
    const char* name;
    friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
    // When set, it takes precedence over the video's times; nullopt leaves them in charge.
    std::optional<double> frameRate;
    // Used to count on where the video gives no time; 0 means that no rate is known either.
    double nominalFrameRate;
    // One entry per frame from frame 0, and as many as in expectedSeconds, which is read with the
    // same index.
    std::vector<double> videoTimesMs;
    std::vector<double> expectedSeconds; // NaN: no way to tell
};

class FrameClockTimes : public testing::TestWithParam<ClockCase> {};

TEST_P(FrameClockTimes, GivesSecondsSinceFrameZero)
{
    // One clock sees the frames in order, as a time can depend on earlier ones: 500, 533 and 566
    // ms give 0, 0.033 and 0.066 s.
    FrameClock clock(GetParam().frameRate, GetParam().nominalFrameRate);
    for (std::size_t k = 0; k < GetParam().videoTimesMs.size(); ++k) {
        const double time = clock.timeOf(static_cast<int>(k), GetParam().videoTimesMs[k]);
        const double expected = GetParam().expectedSeconds[k];
        // Needs its own branch because EXPECT_NEAR fails whenever a value is NaN.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(time)) << "frame " << k << " gave " << time;
        else
            EXPECT_NEAR(time, expected, 1e-12) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FrameClockTimes,
    testing::Values(
        ClockCase{"VideoTimesFromZero", std::nullopt, 30.0, {0.0, 40.0, 70.0}, {0.0, 0.04, 0.07}},
        // A clip that starts late, or early as edit lists make it, still starts at 0.
        ClockCase{"VideoTimesWithAnOffset", std::nullopt, 30.0, {500.0, 533.0, 566.0}, {0.0, 0.033, 0.066}},
        ClockCase{"NegativeFirstTime", std::nullopt, 30.0, {-1.5, 31.5, 65.0}, {0.0, 0.033, 0.0665}},
        ClockCase{"FrameRateOverridesTheVideo", 50.0, 30.0, {0.0, 999.0, 5.0}, {0.0, 0.02, 0.04}},
        ClockCase{"NoVideoTimeCountsAtTheNominalRate", std::nullopt, 25.0, {kNoTime, kNoTime}, {0.0, 0.04}},
        ClockCase{"NoTimeAndNoRate", std::nullopt, 0.0, {kNoTime, kNoTime}, {kNoTime, kNoTime}},
        // Frames the back-end gave no time count on from the last one that had one, gap kept.
        ClockCase{"MissingTimesCountOnFromTheLastKnown", std::nullopt, 25.0, {0.0, 40.0, 200.0, kNoTime, kNoTime},
                  {0.0, 0.04, 0.2, 0.24, 0.28}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OrderCase {
    const char* name;
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
    std::optional<double> frameRate;
    std::vector<double> videoTimesMs;
    // True only if each time is later than the one before; a repeated time already counts as out
    // of order.
    bool inOrder;
};

class FrameClockOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(FrameClockOrder, TellsWhetherTheVideosTimesCanBeUsed)
{
    FrameClock clock(GetParam().frameRate, 30.0);
    // The returned times are not needed; the calls only let the clock see every frame before it is
    // asked.
    for (std::size_t k = 0; k < GetParam().videoTimesMs.size(); ++k)
        clock.timeOf(static_cast<int>(k), GetParam().videoTimesMs[k]);
    EXPECT_EQ(clock.timesInOrder(), GetParam().inOrder);
}

// In CountedOnPastALaterTime the third frame is counted on at 30 frames per second, from 33 to
// about 66 ms, so the known 40 ms after it goes back. With the frame rate set, the video's
// disorder does not matter.
INSTANTIATE_TEST_SUITE_P(
    Times, FrameClockOrder,
    testing::Values(OrderCase{"Increasing", std::nullopt, {0.0, 33.0, 70.0, 100.0}, true},
                    OrderCase{"Repeated", std::nullopt, {0.0, 33.0, 33.0, 100.0}, false},
                    OrderCase{"GoesBack", std::nullopt, {0.0, 33.0, 20.0, 100.0}, false},
                    OrderCase{"CountedOnPastALaterTime", std::nullopt, {0.0, 33.0, kNoTime, 40.0}, false},
                    OrderCase{"FrameRateKeyIgnoresTheVideo", 30.0, {0.0, 33.0, 20.0, 20.0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
