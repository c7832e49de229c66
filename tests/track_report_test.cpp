// The line fit, the track statistics and the two text outputs.
#include "outputs/track_report.h"

#include "tests/support/in_temp_dir.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace bt;

namespace {

// ---- analyseTrack ---------------------------------------------------------------------------

TEST(AnalyseTrack, EmptyTrajectoryGivesMinusOneMinusOneZeroZero)
{
    // The four values are compared exactly because they are fixed answers for a track with nothing
    // to fit. A speed worked out as 0 / 0 would be NaN and fail here.
    const TrackReport report = analyseTrack({}, {});
    EXPECT_EQ(report.slope, -1.0);
    EXPECT_EQ(report.intercept, -1.0);
    EXPECT_EQ(report.rSquared, 0.0);
    EXPECT_EQ(report.trackSpeed, 0.0);
}

TEST(AnalyseTrack, SinglePointFitsPerfectlyAndHasNoSpeed)
{
    // Only R squared and the speed are checked, since one point does not determine a line. NaN
    // differs from itself, so the speed needs `isnan` instead of an equality.
    const TrackReport report = analyseTrack({{7, 9}}, {4});
    EXPECT_EQ(report.rSquared, 1.0);
    EXPECT_TRUE(std::isnan(report.trackSpeed)); // 0 px over 0 frames
}

TEST(AnalyseTrack, EqualYGivesAHorizontalLineAndRSquaredOne)
{
    // With equal y values the total spread is 0, and the usual 1 - residuals / spread would divide
    // by it. The result must still be exactly 1. The speed is 300 - 40 = 260 px over frames 3 to
    // 9, so the gaps between the frame numbers count.
    const TrackReport report = analyseTrack({{300, 50}, {200, 50}, {120, 50}, {40, 50}}, {3, 4, 6, 9});
    EXPECT_NEAR(report.slope, 0.0, 1e-6);
    EXPECT_NEAR(report.intercept, 50.0, 1e-4);
    EXPECT_EQ(report.rSquared, 1.0);
    EXPECT_DOUBLE_EQ(report.trackSpeed, 260.0 / 6.0);
}

TEST(AnalyseTrack, SpeedIsTheStraightDistanceOverTheFrameSpan)
{
    // The first case moves 30 px across and 40 px down, a distance of 50 over 10 frames, which
    // gives 5. In the third the ball travels far but ends 3 px from its start after 3 frames, so
    // the speed is 1. The last gives 50 / 2 = 25, with no sign for the direction.
    struct Case {
        const char* name;
        std::vector<cv::Point> trajectory;
        std::vector<int> frames;
        double speed;
    } const cases[] = {
        {"30 and 40 px over frames 10 to 20", {{100, 200}, {70, 240}}, {10, 20}, 5.0},
        {"only the end points count", {{100, 200}, {0, 0}, {500, 9}, {70, 240}}, {10, 11, 12, 20}, 5.0},
        {"a track that comes back is slow", {{100, 200}, {40, 200}, {100, 203}}, {0, 1, 3}, 1.0},
        {"right to left and upwards", {{90, 80}, {60, 40}}, {7, 9}, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(analyseTrack(c.trajectory, c.frames).trackSpeed, c.speed);
    }
}

TEST(AnalyseTrack, PointsOnALineGiveThatLine)
{
    // y = 0.5 x + 3, ball moving right to left.
    const TrackReport report = analyseTrack({{60, 33}, {40, 23}, {20, 13}, {0, 3}}, {0, 1, 2, 3});
    // By hand, 0.5 * 60 + 3 = 33 and 0.5 * 20 + 3 = 13. All four points lie on the line, so the
    // residuals vanish and R squared is 1 up to rounding.
    EXPECT_NEAR(report.slope, 0.5, 1e-5);
    EXPECT_NEAR(report.intercept, 3.0, 1e-4);
    EXPECT_NEAR(report.rSquared, 1.0, 1e-9);
}

TEST(AnalyseTrack, SteepFitGivesNegativeRSquaredFromVerticalResiduals)
{
    // A ball zigzagging between two columns: the perpendicular least-squares line is the
    // principal axis of the covariance [[1, 1], [1, 5]] / 4, of slope 2 + sqrt(5), through
    // the mean (0.5, 1.5). Against it the vertical residuals sum to 14.472 and the y values
    // spread by 5, so R squared is 1 - 14.472 / 5.
    const TrackReport report = analyseTrack({{0, 0}, {1, 1}, {0, 2}, {1, 3}}, {0, 1, 2, 3});
    // The slope is about 4.236 and the intercept about -0.618, so the line predicts -0.618 at x =
    // 0 and 3.618 at x = 1. The vertical residuals are 0.618, -2.618, 2.618 and -0.618, whose
    // squares sum to 14.472.
    const double slope = 2.0 + std::sqrt(5.0);
    EXPECT_NEAR(report.slope, slope, 1e-4);
    EXPECT_NEAR(report.intercept, 1.5 - 0.5 * slope, 1e-4);
    EXPECT_NEAR(report.rSquared, -1.894427, 1e-4);
    // A negative value must come through as it is; clamping it to 0 would hide how badly a steep
    // line fits in y.
    EXPECT_LT(report.rSquared, 0.0);
}

// ---- formatTrackReport ---------------------------------------------------------------------

// How the platform's stream writes a value that has no fixed text (nan, inf).
std::string streamed(double value)
{
    std::ostringstream text;
    // A new stream takes the global locale, so the classic one is set to keep this text
    // independent of it.
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

struct FormatCase {
    const char* name;
    // The report is initialised by position, and the expected text lists the numbers in that same
    // order.
    TrackReport report;
    std::string expected;
};

// Test listings show the case name.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, WritesSixSignificantDigitsTabSeparatedOnOneLine)
{
    const FormatCase& c = GetParam();
    const std::string line = formatTrackReport(c.report);
    EXPECT_EQ(line, c.expected);
    // The counts hold the shape of the line, four values and one line end, apart from the digits
    // in the table.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(line.back(), '\n');
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Six significant digits decide the form. 999999 still fits, while 1e6 needs a seventh digit and
// turns into "1e+06". 123456.7 rounds to 123457, and 9999996 rounds up to 1e+07. On the small side
// 0.0001 stays plain and 0.00001 becomes "1e-05".
const FormatCase kFormatCases[] = {
    {"EmptyTrack", {-1.0, -1.0, 0.0, 0.0}, "-1\t-1\t0\t0\n"},
    {"TrailingZerosDropped", {0.5, 2.50, 1.0, 5.0}, "0.5\t2.5\t1\t5\n"},
    {"OneMillionInExponentForm", {1e6, 999999.0, 100000.0, 123456.7}, "1e+06\t999999\t100000\t123457\n"},
    {"SixSignificantDigits", {0.100843, 104.00349, 0.99847312, 12.666666666}, "0.100843\t104.003\t0.998473\t12.6667\n"},
    {"RoundsIntoTheExponent", {9999996.0, 1234567.0, -0.5, 3.0}, "1e+07\t1.23457e+06\t-0.5\t3\n"},
    {"SmallValues", {0.0001, 0.00001, -0.000012345, 1e-300}, "0.0001\t1e-05\t-1.2345e-05\t1e-300\n"},
    {"NegativeRSquared", {4.23607, -0.618034, -1.894427, 1.0}, "4.23607\t-0.618034\t-1.89443\t1\n"},
    {"NotANumberAsTheStreamWritesIt", {0.0, 106.0, 1.0, kNan}, "0\t106\t1\t" + streamed(kNan) + "\n"},
    {"InfinityAsTheStreamWritesIt", {kInf, -kInf, 1.0, 2.0},
     streamed(kInf) + "\t" + streamed(-kInf) + "\t1\t2\n"},
};

INSTANTIATE_TEST_SUITE_P(Reports, FormatTable, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A locale with a decimal comma and digit grouping, to show that the report ignores it.
struct CommaDecimals : std::numpunct<char> {
    // Under this locale a stream would write 0.5 as "0,5" and 123456 as "123.456", so either slip
    // shows in the text.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the character of value three, which means groups of three digits; the digit
    // character '3' would mean something else.
    std::string do_grouping() const override { return "\3"; }
};

TEST(FormatTrackReport, IgnoresTheGlobalLocale)
{
    // `std::locale::global` returns the locale it replaces, which is kept for restoring. The new
    // locale takes ownership of the facet, so nothing has to delete it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const std::string line = formatTrackReport({0.5, 123456.0, -1.25, 2.0});
    // The old locale is put back before the check, so a failure message and later tests do not run
    // under the comma locale.
    std::locale::global(previous);
    EXPECT_EQ(line, "0.5\t123456\t-1.25\t2\n");
}

// ---- the files ------------------------------------------------------------------------------

using TrackReportFile = InTempDir;

TEST_F(TrackReportFile, WritesTheLineAndReplacesAnOlderFile)
{
    // The old text is longer than the new line, so a write that did not truncate would leave a
    // tail behind. The relative name works because the fixture's directory is the current one.
    writeFile("TrackOutput.txt", "an older and much longer report\nwith two lines\n");
    EXPECT_EQ(writeTrackReport({0.5, -1.0, 0.0, 5.0}), ReportWrite::Written);
    EXPECT_EQ(readFile("TrackOutput.txt"), "0.5\t-1\t0\t5\n");
    // Only the report may remain, so a temporary file left beside it would fail here.
    EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{"TrackOutput.txt"});
}

TEST_F(TrackReportFile, ReportsAFileThatCannotBeOpened)
{
    // A directory of that name cannot be opened as a file for writing.
    ASSERT_EQ(mkdir("TrackOutput.txt", 0755), 0);
    EXPECT_EQ(writeTrackReport({0.5, -1.0, 0.0, 5.0}), ReportWrite::OpenFailed);
}

using PointsFile = InTempDir;

TEST_F(PointsFile, OneLinePerPointInTrajectoryOrder)
{
    // Five old lines against three new ones would show both appending and a missing truncation.
    // The points include a negative coordinate and are not in sorted order.
    writeFile("points.csv", "9,9\n9,9\n9,9\n9,9\n9,9\n");
    writePointsFile({{3, 4}, {-2, 0}, {100, 2000}});
    EXPECT_EQ(readFile("points.csv"), "3,4\n-2,0\n100,2000\n");
}

TEST_F(PointsFile, EmptyTrajectoryGivesAnEmptyFile)
{
    writePointsFile({});
    // An empty track must still create the file; this tells an empty file from an absent one.
    ASSERT_TRUE(fileExists("points.csv"));
    EXPECT_EQ(readFile("points.csv"), "");
}

TEST_F(PointsFile, IgnoresTheGlobalLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // Four-digit coordinates are needed here, because grouping would turn 1234 into "1.234".
    writePointsFile({{1234, 5678}});
    std::locale::global(previous);
    EXPECT_EQ(readFile("points.csv"), "1234,5678\n");
}

TEST_F(PointsFile, AFileThatCannotBeOpenedIsSkipped)
{
    ASSERT_EQ(mkdir("points.csv", 0755), 0);
    // Unlike the report, whose failure comes back as `OpenFailed`, the points file may be skipped;
    // what matters is that no exception escapes.
    EXPECT_NO_THROW(writePointsFile({{1, 2}}));
}

} // namespace
