// The median shared by the scale's ball extents and the bench's run times.
#include "motion/median.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bt;

namespace {

// Runs median() over a table of lists, each row a separately named test holding its input and the
// expected result.
struct MedianCase {
    // Becomes part of the test's name, so it must be unique within the suite and free of spaces.
    const char* name;
    std::vector<double> values;
    // An empty list expects 0; {8, 1, 4, 2} sorts to 1, 2, 4, 8, giving (2 + 4) / 2 = 3.
    double expected;
};

class Median : public testing::TestWithParam<MedianCase> {};

TEST_P(Median, IsTheMiddleOrTheMeanOfTheTwoMiddleValues)
{
    EXPECT_DOUBLE_EQ(median(GetParam().values), GetParam().expected);
}

// In the last row a mean would be 88.2.
INSTANTIATE_TEST_SUITE_P(Values, Median,
                         testing::Values(MedianCase{"None", {}, 0.0}, MedianCase{"One", {4.5}, 4.5},
                                         MedianCase{"OddUnsorted", {9.0, 1.0, 5.0, 7.0, 2.0}, 5.0},
                                         MedianCase{"EvenUnsorted", {8.0, 1.0, 4.0, 2.0}, 3.0},
                                         MedianCase{"EvenWithRepeats", {3.0, 3.0, 1.0, 3.0}, 3.0},
                                         MedianCase{"OutlierDoesNotPull", {10.0, 11.0, 10.5, 400.0, 9.5}, 10.5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
