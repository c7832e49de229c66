// The line the program prints when a run ends on an exception: "Error: ", the
// message, one line whatever the message's own line breaks.
#include "app/error_line.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <sstream>
#include <string>

using namespace bt;

namespace {

// Collects the line in memory so that a case can compare its exact text, closing line break
// included. The parameter stays a C string so that a null message can be passed through as well.
std::string errorLine(const char* message)
{
    std::ostringstream err;
    writeErrorLine(err, message);
    return err.str();
}

struct LineCase {
    const char* name;
    const char* message;
    const char* line;
};

// gtest calls this to describe a parameter; without it a failing case would be shown as the raw
// bytes of three pointers.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// A run of blanks is replaced only if it holds a line break: "\n\n" and "\r\n" each become one
// blank, while the double blank and the tab in "two  blanks\tand a tab" stay.
const LineCase kLineCases[] = {
    {"PlainMessage", "could not allocate", "Error: could not allocate\n"},
    {"TrailingLineBreakDropped", "failed\n", "Error: failed\n"},
    {"InnerLineBreaksBecomeOneBlank", "first part\n\nsecond part\r\nthird", "Error: first part second part third\n"},
    {"BlanksAroundABreakGoWithIt", "first  \n  second", "Error: first second\n"},
    {"BlanksWithoutABreakStay", "two  blanks\tand a tab", "Error: two  blanks\tand a tab\n"},
    {"LeadingBlanksDropped", "\n  message", "Error: message\n"},
    {"EmptyMessage", "", "Error: unknown error\n"},
    {"OnlyBlanks", " \n\t\n", "Error: unknown error\n"},
};

class ErrorLine : public testing::TestWithParam<LineCase> {};

TEST_P(ErrorLine, IsOneLine)
{
    EXPECT_EQ(errorLine(GetParam().message), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorLine, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// Parameterized cases register as "Messages/ErrorLine", so this plain test can use the same name
// without mixing two fixture classes in one suite.
TEST(ErrorLine, NullMessageReadsAsUnknown)
{
    EXPECT_EQ(errorLine(nullptr), "Error: unknown error\n");
}

// A real OpenCV failure: its message spans lines and ends with one; the line keeps
// the library's text, function and code.
TEST(ErrorLine, OpenCvExceptionBecomesOneLine)
{
    std::string line;
    try {
        cv::Mat sum;
        cv::add(cv::Mat(4, 4, CV_8UC3), cv::Mat(2, 2, CV_8UC3), sum);
    } catch (const cv::Exception& error) {
        // Guards the test itself: a message that was already one line would prove nothing about
        // joining.
        ASSERT_NE(std::string(error.what()).find('\n'), std::string::npos) << "expected a multi-line message";
        line = errorLine(error.what());
        EXPECT_NE(line.find(error.err), std::string::npos) << line;
        EXPECT_NE(line.find(error.func), std::string::npos) << line;
    }
    ASSERT_FALSE(line.empty()) << "cv::add of different sizes did not throw";
    // Searching backwards from position 0 can only match at the very start, so this is a "begins
    // with" check.
    EXPECT_EQ(line.rfind("Error: OpenCV(", 0), 0u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_NE(line.find("Sizes of input arguments do not match"), std::string::npos) << line;
}

} // namespace
