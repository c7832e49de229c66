// The settings file reader and the conversion to the typed record, against the
// documented line format, defaults, conversion rules and messages.
#include "settings/settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace bt;

namespace {

// Loads `content` as the settings file of a fresh folder.
SettingsMap loadContent(const std::string& content)
{
    // Each call has its own folder, so a test that loads two contents, as the CRLF comparison
    // does, never reads one through the other's file.
    TempDir dir;
    writeFile(dir.file(kSettingsFileName), content);
    return loadSettings(dir.file(kSettingsFileName));
}

// The documented defaults, exactly as the map holds them.
const SettingsMap kDefaultMap = {
    {"debug", "false"},     {"min contour", "500"}, {"max contour", "50000"}, {"roundness", "10"},
    {"missed frames", "5"}, {"gauss", "9"},         {"thresh", "230"},
};

// The blank before the line end is part of the expected text, which the tests compare in full.
const char* const kNotice = "enabling debug mode \n";

// Turns the case's name field into the last part of the test name. GoogleTest accepts only
// letters, digits and underscores there and wants the names unique within one instantiation, so a
// new case needs a name that keeps to this.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// ---------------------------------------------------------------- line format

struct LineCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
    // Raw bytes of the file, line ends included, as these are what most cases are about.
    std::string content;
    // Key and the value it must hold; std::nullopt: the key must be absent.
    std::vector<std::pair<std::string, std::optional<std::string>>> expected;
};

// Carries no state of its own; it only binds the tests below to their LineCase parameter.
class LoadSettingsLines : public testing::TestWithParam<LineCase> {};

// Checks just the keys a case lists and ignores the others in the map. That is why many cases also
// list a default, such as gauss = 9: it shows that the odd line did not set the real key.
TEST_P(LoadSettingsLines, StoresWhatTheLineFormatSays)
{
    const SettingsMap settings = loadContent(GetParam().content);
    for (const auto& [key, value] : GetParam().expected) {
        const auto found = settings.find(key);
        // An absent key and an empty value are different results: nullopt demands that the key is
        // missing, while "" demands that it is present and holds nothing.
        if (!value) {
            EXPECT_EQ(found, settings.end()) << "key '" << key << "' should be absent";
        } else {
            // This has to be an ASSERT, because the next line dereferences the iterator.
            ASSERT_NE(found, settings.end()) << "key '" << key << "' missing";
            EXPECT_EQ(found->second, *value) << "key '" << key << "'";
        }
    }
}

// One CR directly before the LF belongs to the line end, and no other: "thresh=1\r\r\n" keeps
// "1\r", and "roundness=2\r \n" keeps both the CR and the blank. The byte order mark is written as
// a separate literal because a hex escape takes in all hex digits that follow, and the d, e and b
// of "debug" are such digits. Keys that the content does not set show up with their default.
INSTANTIATE_TEST_SUITE_P(
    Format, LoadSettingsLines,
    testing::Values(
        LineCase{"CrLfLineEndDropsTheCr", "thresh=200\r\ngauss=3\r\n", {{"thresh", "200"}, {"gauss", "3"}}},
        LineCase{"LoneCrInsideLineIsKept", "thresh=1\rgauss=3\n", {{"thresh", "1\rgauss=3"}, {"gauss", "9"}}},
        LineCase{"CrAtEndOfFileWithoutLfIsKept", "thresh=200\r", {{"thresh", "200\r"}}},
        LineCase{"OnlyTheCrRightBeforeLfBelongsToLineEnd", "thresh=1\r\r\nroundness=2\r \n",
                 {{"thresh", "1\r"}, {"roundness", "2\r "}}},
        LineCase{"LastLineWithoutLfCounts", "gauss=3\nthresh=200", {{"gauss", "3"}, {"thresh", "200"}}},
        LineCase{"ByteOrderMarkBecomesPartOfFirstKey", "\xEF\xBB\xBF" "debug=true\n",
                 {{"\xEF\xBB\xBF" "debug", "true"}, {"debug", "false"}}},
        LineCase{"HashInFirstColumnIsComment", "#debug=true\n", {{"#debug", std::nullopt}, {"debug", "false"}}},
        LineCase{"LeadingBlankBeforeHashMakesAnEntry", " #debug=true\n",
                 {{" #debug", "true"}, {"debug", "false"}}},
        LineCase{"HashLaterInLineIsOrdinary", "min contour=800#600\nmax#contour=7\n",
                 {{"min contour", "800#600"}, {"max#contour", "7"}}},
        LineCase{"FirstEqualsSplits", "thresh=200=5\n", {{"thresh", "200=5"}, {"thresh=200", std::nullopt}}},
        LineCase{"EmptyKeyIsStored", "=5\n", {{"", "5"}}},
        LineCase{"EmptyValueIsStoredAndKeepsDefaultOut", "gauss=\n", {{"gauss", ""}}},
        LineCase{"NothingIsTrimmed", "min contour = 800\n\tthresh=\t7 \n",
                 {{"min contour ", " 800"}, {"min contour", "500"}, {"\tthresh", "\t7 "}, {"thresh", "230"}}},
        LineCase{"KeysAreCaseSensitive", "Debug=true\n", {{"Debug", "true"}, {"debug", "false"}}},
        LineCase{"LastDuplicateWins", "min contour=800\nthresh=1\nmin contour=900\n", {{"min contour", "900"}}},
        LineCase{"LineWithoutEqualsIsIgnored", "debug true\ngauss 3\n",
                 {{"debug true", std::nullopt}, {"debug", "false"}, {"gauss", "9"}}},
        LineCase{"EmptyLinesOfBothStylesAreIgnored", "\n\r\n\nthresh=7\r\n\n", {{"thresh", "7"}, {"", std::nullopt}}},
        LineCase{"UnknownKeysAreStored", "colour=red\n", {{"colour", "red"}}},
        LineCase{"FileValueBeatsDefaultEvenWhenMalformed", "roundness=abc\nmissed frames= 5\n",
                 {{"roundness", "abc"}, {"missed frames", " 5"}}}),
    caseName<LineCase>);

// Loads the same text with both kinds of line end and expects equal maps, so the line end leaves
// no trace in a key or value.
TEST(LoadSettingsLineEnds, CrLfFileReadsLikeLfFile)
{
    // Mixes a comment, an empty line, a second equals sign and an empty key, and ends in an empty
    // value with no line end after it.
    const std::string lf = "# tuning\ndebug=true\nmin contour=800\n\nroundness=12.5\nthresh=200=5\n=x\ngauss=";
    std::string crlf;
    // Both branches build a std::string, since the conditional operator needs one common type.
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const SettingsMap fromLf = loadContent(lf);
    // These two lookups pin real values first; without them, two loads that dropped every line
    // alike would still compare equal.
    EXPECT_EQ(fromLf.at("debug"), "true");
    EXPECT_EQ(fromLf.at("thresh"), "200=5");
    EXPECT_EQ(loadContent(crlf), fromLf);
}

// ---------------------------------------------------------------- no usable file

struct NoFileCase {
    // Also serves as the test name suffix, through caseName.
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const NoFileCase& c, std::ostream* os) { *os << c.name; }
    // Prepares `path` (or leaves it alone) inside an empty folder.
    void (*prepare)(const std::string& path);
};

// Covers paths from which no entry can be read, whether the file is missing, empty, all comments
// or really a folder.
class SettingsWithoutEntries : public testing::TestWithParam<NoFileCase> {};

// Follows the defaults through both stages: first the loaded map, then the typed record made from
// it.
TEST_P(SettingsWithoutEntries, GivesExactlyTheDefaultsSilently)
{
    TempDir dir;
    const std::string path = dir.file(kSettingsFileName);
    // Must run before the load, as it puts in place whatever the case wants to be found at the
    // path.
    GetParam().prepare(path);
    const SettingsMap settings = loadSettings(path);
    // Compares whole maps, so an extra key fails as surely as a missing or changed one.
    EXPECT_EQ(settings, kDefaultMap);

    std::ostringstream notices;
    const TrackerSettings typed = toTrackerSettings(settings, notices);
    EXPECT_FALSE(typed.debug);
    EXPECT_EQ(typed.minContour, 500);
    EXPECT_EQ(typed.maxContour, 50000);
    // Exact comparison is sound here, because 10 has an exact double representation.
    EXPECT_EQ(typed.roundness, 10.0);
    EXPECT_EQ(typed.missedFrames, 5);
    EXPECT_EQ(typed.gauss, 9);
    EXPECT_EQ(typed.thresh, 230);
    // The default for debug is false, so the conversion must not write its notice.
    EXPECT_EQ(notices.str(), "");
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// NoFileCase. The commented gauss=4 is a value the conversion would refuse, so reading it by
// mistake would show up as an error and not only as a different number. The last "#" has no line
// end, which covers a comment that stops at the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Defaults, SettingsWithoutEntries,
    testing::Values(NoFileCase{"MissingFile", [](const std::string&) {}},
                    NoFileCase{"EmptyFile", [](const std::string& path) { writeFile(path, ""); }},
                    NoFileCase{"OnlyCommentsAndEmptyLines",
                               [](const std::string& path) { writeFile(path, "#debug=true\n\n#gauss=4\r\n\r\n#"); }},
                    NoFileCase{"FolderInPlaceOfFile",
                               [](const std::string& path) { std::filesystem::create_directory(path); }}),
    caseName<NoFileCase>);

// ---------------------------------------------------------------- number rules

enum class Outcome { Value, Invalid, OutOfRange };

// One text and what parseIntSetting must make of it: a number, or one of two kinds of exception.
struct IntCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    Outcome outcome;
    // Looked at only when the outcome is Value; the error cases put 0 here as a filler.
    int value;
};

class IntegerSetting : public testing::TestWithParam<IntCase> {};

// Picks the check by outcome. The error branches use try and catch in place of EXPECT_THROW,
// because the message must match as well as the type. An exception of another type is not caught
// here, and GoogleTest then reports it as a failure.
TEST_P(IntegerSetting, FollowsStrtolBase10)
{
    const IntCase& c = GetParam();
    switch (c.outcome) {
    case Outcome::Value:
        EXPECT_EQ(parseIntSetting(c.text), c.value);
        break;
    case Outcome::Invalid:
        try {
            parseIntSetting(c.text);
            // Reached only if the call above returned; without it a text that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "invalid stoi argument");
        }
        break;
    case Outcome::OutOfRange:
        try {
            parseIntSetting(c.text);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const std::out_of_range& error) {
            // The text is the same whether the number exceeds long or only int.
            EXPECT_STREQ(error.what(), "stoi argument out of range");
        }
        break;
    }
}

// Reading stops at the first character that cannot belong to a decimal number, and what came
// before counts: "12.7" gives 12, "5e4" gives 5, and "0x10" gives 0 because it stops at the x.
// Without a single digit the text is invalid, as with "- 5". There are two ways out of range:
// 2147483648 is just one above the largest int, while the 23-digit numbers are too large for a
// 64-bit long as well.
INSTANTIATE_TEST_SUITE_P(
    Conversion, IntegerSetting,
    testing::Values(IntCase{"Plain", "500", Outcome::Value, 500},
                    IntCase{"TrailingJunkIgnored", "500px", Outcome::Value, 500},
                    IntCase{"FractionCut", "12.7", Outcome::Value, 12},
                    IntCase{"HexPrefixReadsAsZero", "0x10", Outcome::Value, 0},
                    IntCase{"ExponentNotRead", "5e4", Outcome::Value, 5},
                    IntCase{"Negative", "-1", Outcome::Value, -1},
                    IntCase{"PlusSign", "+7", Outcome::Value, 7},
                    IntCase{"LeadingBlankAndTabSkipped", " \t42", Outcome::Value, 42},
                    IntCase{"LeadingZerosAreDecimal", "010", Outcome::Value, 10},
                    IntCase{"SecondEqualsEndsNumber", "200=5", Outcome::Value, 200},
                    IntCase{"TrailingBlankIgnored", "9 ", Outcome::Value, 9},
                    IntCase{"Largest32Bit", "2147483647", Outcome::Value, std::numeric_limits<int>::max()},
                    IntCase{"Smallest32Bit", "-2147483648", Outcome::Value, std::numeric_limits<int>::min()},
                    IntCase{"Empty", "", Outcome::Invalid, 0},
                    IntCase{"OnlyBlanks", "  ", Outcome::Invalid, 0},
                    IntCase{"Letters", "abc", Outcome::Invalid, 0},
                    IntCase{"JunkBeforeDigits", "px500", Outcome::Invalid, 0},
                    IntCase{"SignAlone", "-", Outcome::Invalid, 0},
                    IntCase{"BlankAfterSign", "- 5", Outcome::Invalid, 0},
                    IntCase{"NoDigitBeforePoint", ".5", Outcome::Invalid, 0},
                    IntCase{"AboveInt32", "2147483648", Outcome::OutOfRange, 0},
                    IntCase{"BelowInt32", "-2147483649", Outcome::OutOfRange, 0},
                    IntCase{"ElevenDigits", "99999999999", Outcome::OutOfRange, 0},
                    IntCase{"StrtolRangeError", "99999999999999999999999", Outcome::OutOfRange, 0},
                    IntCase{"StrtolRangeErrorNegative", "-99999999999999999999999", Outcome::OutOfRange, 0}),
    caseName<IntCase>);

// The floating-point counterpart of IntCase, with the same three outcomes.
struct DoubleCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    Outcome outcome;
    // Meaningful for the Value outcome only, as in IntCase.
    double value;
};

class FloatingSetting : public testing::TestWithParam<DoubleCase> {};

// Works like the integer test, but expects the stod wording in the messages.
TEST_P(FloatingSetting, FollowsStrtod)
{
    const DoubleCase& c = GetParam();
    switch (c.outcome) {
    case Outcome::Value:
        // Compares without a tolerance; the finite expected values in the table are exact in
        // binary, and infinity equals itself.
        EXPECT_EQ(parseDoubleSetting(c.text), c.value);
        break;
    case Outcome::Invalid:
        try {
            parseDoubleSetting(c.text);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "invalid stod argument");
        }
        break;
    case Outcome::OutOfRange:
        try {
            parseDoubleSetting(c.text);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "stod argument out of range");
        }
        break;
    }
}

// Here a fraction and an exponent do belong to the number, so "1e1" is 10 and "0x1p3" is 1 * 2^3 =
// 8. An exponent without digits is left unread, so "1e" gives 1, and the comma in "1,5" ends the
// number. The text "inf" is a legitimate value, while "1e999", which overflows to infinity, is out
// of range. So is "1e-999", which is too small to represent.
INSTANTIATE_TEST_SUITE_P(
    Conversion, FloatingSetting,
    testing::Values(DoubleCase{"Integer", "10", Outcome::Value, 10.0},
                    DoubleCase{"Decimal", "12.5", Outcome::Value, 12.5},
                    DoubleCase{"Exponent", "1e1", Outcome::Value, 10.0},
                    DoubleCase{"UpperCaseExponent", "2.5E2", Outcome::Value, 250.0},
                    DoubleCase{"NoLeadingDigit", ".5", Outcome::Value, 0.5},
                    DoubleCase{"Negative", "-3", Outcome::Value, -3.0},
                    DoubleCase{"LeadingBlankAndTabSkipped", " \t12.5", Outcome::Value, 12.5},
                    DoubleCase{"TrailingJunkIgnored", "12.5abc", Outcome::Value, 12.5},
                    DoubleCase{"IncompleteExponentIgnored", "1e", Outcome::Value, 1.0},
                    DoubleCase{"CommaIsNotDecimalPoint", "1,5", Outcome::Value, 1.0},
                    DoubleCase{"HexFloat", "0x1p3", Outcome::Value, 8.0},
                    DoubleCase{"Infinity", "inf", Outcome::Value, std::numeric_limits<double>::infinity()},
                    DoubleCase{"Empty", "", Outcome::Invalid, 0.0},
                    DoubleCase{"Letters", "abc", Outcome::Invalid, 0.0},
                    DoubleCase{"OnlyBlank", " ", Outcome::Invalid, 0.0},
                    DoubleCase{"PointAlone", ".", Outcome::Invalid, 0.0},
                    DoubleCase{"ExponentWithoutMantissa", "e5", Outcome::Invalid, 0.0},
                    DoubleCase{"Overflow", "1e999", Outcome::OutOfRange, 0.0},
                    DoubleCase{"NegativeOverflow", "-1e999", Outcome::OutOfRange, 0.0},
                    DoubleCase{"UnderflowReportedByStrtod", "1e-999", Outcome::OutOfRange, 0.0}),
    caseName<DoubleCase>);

// Stands apart from the table because NaN equals nothing, itself included, so the EXPECT_EQ used
// there could never pass for it.
TEST(FloatingSettingForms, NanIsANumberToStrtod)
{
    EXPECT_TRUE(std::isnan(parseDoubleSetting("nan")));
}

// ---------------------------------------------------------------- typed record

TrackerSettings with(void (*change)(TrackerSettings&))
{
    // Every default is written out here and not taken from the record's own initialisers, so a
    // changed initialiser cannot silently shift what the cases expect.
    TrackerSettings expected;
    expected.debug = false;
    expected.minContour = 500;
    expected.maxContour = 50000;
    expected.roundness = 10.0;
    expected.missedFrames = 5;
    expected.gauss = 9;
    expected.thresh = 230;
    // Runs last, so a case states only the fields in which its file departs from the defaults.
    change(expected);
    return expected;
}

// Pairs a file's content with the complete record it must lead to.
struct TypedCase {
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
    std::string content;
    // Built by with(), so fields the case does not mention are expected at their default.
    TrackerSettings expected;
};

// The cases go through the file reader and the conversion together, so a slip in either one shows
// here.
class TypedSettings : public testing::TestWithParam<TypedCase> {};

// Compares all seven fields in every case, which also catches a line that changes a setting it
// does not name.
TEST_P(TypedSettings, ConvertsFileToRecord)
{
    std::ostringstream notices;
    const TrackerSettings typed = toTrackerSettings(loadContent(GetParam().content), notices);
    const TrackerSettings& expected = GetParam().expected;
    EXPECT_EQ(typed.debug, expected.debug);
    EXPECT_EQ(typed.minContour, expected.minContour);
    EXPECT_EQ(typed.maxContour, expected.maxContour);
    EXPECT_EQ(typed.roundness, expected.roundness);
    EXPECT_EQ(typed.missedFrames, expected.missedFrames);
    EXPECT_EQ(typed.gauss, expected.gauss);
    EXPECT_EQ(typed.thresh, expected.thresh);
    // The notice is written exactly when debug mode comes out on.
    EXPECT_EQ(notices.str(), expected.debug ? kNotice : "");
}

// An empty lambda means that the file must leave the record at its defaults. This is so for each
// debug value that is not exactly "true", such as "TRUE", "1" or "true" with a blank or lone CR
// attached, and none of them is an error. It is also so for keys that merely resemble a setting,
// such as "min contour " with its trailing blank. Negative numbers pass through unchanged for
// missed frames and thresh.
INSTANTIATE_TEST_SUITE_P(
    Record, TypedSettings,
    testing::Values(
        TypedCase{"DebugTrue", "debug=true\n", with([](TrackerSettings& s) { s.debug = true; })},
        TypedCase{"DebugTrueWithCrLf", "debug=true\r\n", with([](TrackerSettings& s) { s.debug = true; })},
        TypedCase{"DebugTrueOnLastLineWithoutLf", "gauss=3\ndebug=true",
                  with([](TrackerSettings& s) { s.debug = true; s.gauss = 3; })},
        TypedCase{"DebugUpperCaseIsOff", "debug=TRUE\n", with([](TrackerSettings&) {})},
        TypedCase{"DebugCapitalisedIsOff", "debug=True\n", with([](TrackerSettings&) {})},
        TypedCase{"DebugTrailingBlankIsOff", "debug=true \n", with([](TrackerSettings&) {})},
        TypedCase{"DebugLeadingBlankIsOff", "debug= true\n", with([](TrackerSettings&) {})},
        TypedCase{"DebugOneIsOff", "debug=1\n", with([](TrackerSettings&) {})},
        TypedCase{"DebugLoneCrAtEndIsOff", "debug=true\r", with([](TrackerSettings&) {})},
        TypedCase{"DebugAfterByteOrderMarkIsOff", "\xEF\xBB\xBF" "debug=true\n", with([](TrackerSettings&) {})},
        TypedCase{"CommentedDebugIsOff", "#debug=true\n", with([](TrackerSettings&) {})},
        TypedCase{"BlankBeforeHashDebugIsOff", " #debug=true\n", with([](TrackerSettings&) {})},
        TypedCase{"KeyWithTrailingBlankIsNotTheSetting", "min contour = 800\n", with([](TrackerSettings&) {})},
        TypedCase{"LastDuplicateWins", "min contour=800\nmin contour=900\n",
                  with([](TrackerSettings& s) { s.minContour = 900; })},
        TypedCase{"SecondEqualsInValue", "thresh=200=5\n", with([](TrackerSettings& s) { s.thresh = 200; })},
        TypedCase{"ExponentInInteger", "max contour=5e4\n", with([](TrackerSettings& s) { s.maxContour = 5; })},
        TypedCase{"NegativeUsedUnchanged", "missed frames=-1\nthresh=-5\n",
                  with([](TrackerSettings& s) { s.missedFrames = -1; s.thresh = -5; })},
        TypedCase{"TrailingJunkAndFractionAndHex", "min contour=500px\nmax contour=12.7\nthresh=0x10\n",
                  with([](TrackerSettings& s) { s.minContour = 500; s.maxContour = 12; s.thresh = 0; })},
        TypedCase{"RoundnessDecimal", "roundness=12.5\n", with([](TrackerSettings& s) { s.roundness = 12.5; })},
        TypedCase{"RoundnessExponent", "roundness=1e1\n", with([](TrackerSettings& s) { s.roundness = 10.0; })},
        TypedCase{"LastLineWithoutLf", "gauss=3\nthresh=200", with([](TrackerSettings& s) { s.gauss = 3; s.thresh = 200; })},
        TypedCase{"GaussOneAccepted", "gauss=1\n", with([](TrackerSettings& s) { s.gauss = 1; })},
        TypedCase{"GaussNineAccepted", "gauss=9\n", with([](TrackerSettings&) {})},
        TypedCase{"AllSevenWithCrLf",
                  "debug=true\r\nmin contour=1\r\nmax contour=2\r\nroundness=3.5\r\nmissed frames=4\r\ngauss=5\r\n"
                  "thresh=6\r\n",
                  with([](TrackerSettings& s) {
                      // All six numbers differ from each other and from the defaults, so two
                      // swapped fields or one left unread cannot go unseen. The value for gauss
                      // has to be odd, or the conversion would refuse it.
                      s.debug = true;
                      s.minContour = 1;
                      s.maxContour = 2;
                      s.roundness = 3.5;
                      s.missedFrames = 4;
                      s.gauss = 5;
                      s.thresh = 6;
                  })}),
    caseName<TypedCase>);

// ---------------------------------------------------------------- conversion errors

struct ErrorCase {
    // Shown in place of the content when a case fails, and used as the test name suffix.
    const char* name;
    // Failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
    // May hold more than one bad line; the key and message then tell which one must be reported.
    std::string content;
    // The setting to be blamed, which need not be the first bad line in the file.
    std::string key;
    // Only the reason; the key is kept apart from it in the exception.
    std::string message;
    bool notice = false; // debug comes out true
};

// Covers values that load without trouble but that the conversion to the typed record refuses.
class BadSetting : public testing::TestWithParam<ErrorCase> {};

// Expects one SettingsError for the first key that fails in conversion order, whatever the order
// of lines in the file.
TEST_P(BadSetting, NamesFirstFailingKeyWithItsMessage)
{
    const ErrorCase& c = GetParam();
    // Loading stays outside the try block, since a malformed value is no error at this stage and
    // is stored as it stands.
    const SettingsMap settings = loadContent(c.content);
    std::ostringstream notices;
    try {
        toTrackerSettings(settings, notices);
        // Only reached when the conversion accepted the content.
        ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.key, c.key);
        // what() is wrapped in a string so that the texts are compared and not two pointers.
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    // debug is converted first, so its notice is out before any later key fails.
    EXPECT_EQ(notices.str(), c.notice ? kNotice : "");
}

// Several cases fix the order of conversion. "thresh=x" before "min contour=y" still reports min
// contour, max contour comes before roundness, and missed frames comes before gauss. The check on
// gauss belongs to its own turn, so gauss=4 is reported ahead of a bad thresh. Both values above
// the limit, 257 and 2147483647, are odd, so they get past the parity rule and show the "at most
// 255" message.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadSetting,
    testing::Values(
        ErrorCase{"EmptyGauss", "gauss=\n", "gauss", "invalid stoi argument"},
        ErrorCase{"LettersInMinContour", "min contour=abc\n", "min contour", "invalid stoi argument"},
        ErrorCase{"MaxContourBeyond32Bit", "max contour=99999999999\n", "max contour", "stoi argument out of range"},
        ErrorCase{"MissedFramesBeyondLong", "missed frames=-99999999999999999999999\n", "missed frames",
                  "stoi argument out of range"},
        ErrorCase{"ThreshJustAbove32Bit", "thresh=2147483648\n", "thresh", "stoi argument out of range"},
        ErrorCase{"LettersInRoundness", "roundness=abc\n", "roundness", "invalid stod argument"},
        ErrorCase{"EmptyRoundness", "roundness=\n", "roundness", "invalid stod argument"},
        ErrorCase{"RoundnessOverflow", "roundness=1e999\n", "roundness", "stod argument out of range"},
        ErrorCase{"GaussZero", "gauss=0\n", "gauss", "must be a positive odd number"},
        ErrorCase{"GaussNegative", "gauss=-1\n", "gauss", "must be a positive odd number"},
        ErrorCase{"GaussEven", "gauss=4\n", "gauss", "must be a positive odd number"},
        ErrorCase{"GaussAboveLimit", "gauss=257\n", "gauss", "must be at most 255"},
        ErrorCase{"GaussLargestInt", "gauss=2147483647\n", "gauss", "must be at most 255"},
        ErrorCase{"EarlierKeyReportedFirst", "thresh=x\nmin contour=y\n", "min contour", "invalid stoi argument"},
        ErrorCase{"IntegerBeforeRoundness", "roundness=abc\nmax contour=99999999999\n", "max contour",
                  "stoi argument out of range"},
        ErrorCase{"GaussCheckBeforeThresh", "thresh=abc\ngauss=4\n", "gauss", "must be a positive odd number"},
        ErrorCase{"MissedFramesBeforeGaussCheck", "gauss=4\nmissed frames=x\n", "missed frames",
                  "invalid stoi argument"},
        ErrorCase{"NoticeBeforeLaterFailure", "debug=true\nmin contour=abc\n", "min contour",
                  "invalid stoi argument", true},
        ErrorCase{"NoticeBeforeLastKeyFails", "debug=true\r\nthresh=\r\n", "thresh", "invalid stoi argument", true},
        ErrorCase{"NoticeBeforeGaussCheck", "debug=true\ngauss=2\n", "gauss", "must be a positive odd number", true},
        ErrorCase{"NoNoticeWhenDebugOff", "debug=TRUE\nmin contour=abc\n", "min contour",
                  "invalid stoi argument"}),
    caseName<ErrorCase>);

// A stream buffer that counts flushes, to see that the notice line is flushed.
class FlushCountingBuffer : public std::stringbuf {
public:
    // Public, so the test can read the count directly.
    int flushes = 0;

protected:
    // std::ostream::flush, and with it std::endl, ends up here through pubsync, which makes this
    // the place to count.
    int sync() override
    {
        ++flushes;
        // The base result is passed on because a return of -1 would set badbit on the stream.
        return std::stringbuf::sync();
    }
};

// Needs a buffer of its own, as the text in an ordinary string stream looks the same with or
// without a flush.
TEST(DebugNotice, IsOneFlushedLine)
{
    // Declared before the stream, which keeps a pointer to it and so must be destroyed first.
    FlushCountingBuffer buffer;
    std::ostream notices(&buffer);
    toTrackerSettings(loadContent("debug=true\n"), notices);
    EXPECT_EQ(buffer.str(), kNotice);
    // At least one and not exactly one: more flushes would do no harm, but none could leave the
    // notice sitting in a buffer.
    EXPECT_GE(buffer.flushes, 1);
}

} // namespace
