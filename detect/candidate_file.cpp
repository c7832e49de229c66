/*
 * Turns a clip's candidates into comma-separated text and back. The writer emits a frame count, a
 * header and one row per candidate; the reader checks each of these strictly, gathers rows by
 * frame and then builds the clip in frame order. Fields pass through small parsers that either
 * return a value in range or throw with the line number, so a bad file yields an error and not a
 * partial clip. Both directions format numbers in the classic locale, since a decimal comma would
 * split a field in two.
 */
#include "detect/candidate_file.h"

#include <array>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bt {

namespace {

// The reader picks fields by position, so a change of column here must be matched in the field
// count, the row writer and the indexes in readCandidateFile().
constexpr const char* kHeader =
    "frame,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,red,source,outer";
constexpr std::size_t kFields = 17;
// Files written before the outer ring was measured: read with it unknown (0).
constexpr const char* kHeaderWithoutOuter =
    "frame,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,red,source";
constexpr std::size_t kFieldsWithoutOuter = 16;

// Used in both directions, so a source added here can be both written and read.
const std::array<std::pair<CandidateSource, const char*>, 4> kSourceNames = {{
    {CandidateSource::Foreground, "foreground"},
    {CandidateSource::Followed, "followed"},
    {CandidateSource::Appearance, "appearance"},
    {CandidateSource::Learned, "learned"},
}};

const char* sourceName(CandidateSource source)
{
    for (const auto& [value, name] : kSourceNames)
        if (value == source)
            return name;
    // A source absent from the table is written as foreground, and so reads back as that.
    return "foreground";
}

// Being noreturn lets source() end in a call to this without returning a value.
[[noreturn]] void fail(int line, const std::string& message)
{
    throw CandidateFileError("line " + std::to_string(line) + ": " + message);
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream parts(line);
    while (std::getline(parts, field, ','))
        fields.push_back(field);
    // getline() gives nothing after a final comma: "a,b," yields two fields, and the empty third
    // is added here so that the field count is right.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

// A whole field as a finite number, '.' as the decimal point whatever the locale.
double number(const std::string& field, int line)
{
    std::istringstream in(field);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    // Reaching the end of the field is what refuses trailing text: "12x" parses as 12 but stops
    // before the x. A trailing space is refused the same way, while leading spaces are skipped.
    if (field.empty() || in.fail() || !in.eof() || !std::isfinite(value))
        fail(line, "\"" + field + "\" is not a number");
    return value;
}

std::uint8_t channel(const std::string& field, int line)
{
    const double value = number(field, line);
    // Checked before the cast, because converting an out-of-range double to an integer type is
    // undefined.
    if (value < 0.0 || value > 255.0 || value != std::floor(value))
        fail(line, "colour \"" + field + "\" is not a whole number from 0 to 255");
    return static_cast<std::uint8_t>(value);
}

CandidateSource source(const std::string& field, int line)
{
    for (const auto& [value, name] : kSourceNames)
        if (field == name)
            return value;
    fail(line, "unknown source \"" + field + "\"");
}

// A ring's eighths, four bits each, as a whole decimal number.
std::uint32_t sectors(const std::string& field, const char* name, int line)
{
    const double value = number(field, line);
    // Eight eighths of four bits fill 32 bits, so the largest value is 4294967295, which a double
    // holds exactly.
    if (value < 0.0 || value > 4294967295.0 || value != std::floor(value))
        fail(line, std::string(name) + " \"" + field + "\" is not a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(value);
}

// getline() strips only the newline, so a file with Windows line ends would otherwise fail the
// header comparison and the last field of each row.
std::string withoutCarriageReturn(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

void writeCandidateFile(std::ostream& out, const ClipCandidates& clip)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // Seven significant digits: 1234.5678 is written as 1234.568.
    text.precision(7);
    text << "frames," << clip.frameCount();
    if (clip.frameRate() > 0.0)
        text << ',' << clip.frameRate();
    text << "\n" << kHeader << "\n";
    // A frame without candidates writes no row; the count on the first line is what preserves it.
    for (int frame = 0; frame < clip.frameCount(); ++frame)
        for (const BallCandidate& c : clip.frame(frame))
            text << frame << ',' << c.x << ',' << c.y << ',' << c.diameter << ',' << c.length << ',' << c.angle
                 << ',' << c.extent << ',' << c.solidity << ',' << c.motion << ',' << c.surround << ',' << c.ringSectors << ',' << c.score << ',' << int(c.colour[0]) << ','
                 << int(c.colour[1]) << ',' << int(c.colour[2]) << ',' << sourceName(c.source) << ',' << c.outerSectors
                 << "\n";
    out << text.str();
}

ClipCandidates readCandidateFile(std::istream& in)
{
    std::string line;
    if (!std::getline(in, line))
        fail(1, "empty file");
    const std::vector<std::string> first = split(withoutCarriageReturn(line));
    if (first.size() < 2 || first.size() > 3 || first[0] != "frames")
        fail(1, "expected \"frames,N\" or \"frames,N,RATE\"");
    const double frames = number(first[1], 1);
    // The upper limit also bounds the list allocated below, one entry per frame, before any row is
    // read.
    if (frames < 0.0 || frames != std::floor(frames) || frames > 1e7)
        fail(1, "the frame count must be a whole number");
    const double rate = first.size() == 3 ? number(first[2], 1) : 0.0;
    // A rate that is present must be positive, so "frames,10,0" is refused although a missing rate
    // is stored as 0.
    if (first.size() == 3 && !(rate > 0.0 && rate <= 1e6))
        fail(1, "the frame rate must be a positive number of frames a second");
    if (!std::getline(in, line))
        fail(2, std::string("expected the header \"") + kHeader + "\"");
    line = withoutCarriageReturn(line);
    if (line != kHeader && line != kHeaderWithoutOuter)
        fail(2, std::string("expected the header \"") + kHeader + "\"");
    const std::size_t fields = line == kHeader ? kFields : kFieldsWithoutOuter;

    // Rows may come in any order, so they are sorted into frames first. With three frames and rows
    // for 2 and then 0, frame 1 stays empty.
    std::vector<FrameCandidates> byFrame(static_cast<std::size_t>(frames));
    int lineNumber = 2;
    while (std::getline(in, line)) {
        ++lineNumber;
        line = withoutCarriageReturn(line);
        if (line.empty())
            continue;
        const std::vector<std::string> f = split(line);
        if (f.size() != fields)
            fail(lineNumber, "expected " + std::to_string(fields) + " fields, found " + std::to_string(f.size()));
        const double frame = number(f[0], lineNumber);
        // This guards the index into byFrame: a clip of 100 frames takes 0 to 99, and 2.5 is
        // refused.
        if (frame < 0.0 || frame >= frames || frame != std::floor(frame))
            fail(lineNumber, "frame " + f[0] + " is outside the clip's " + first[1] + " frames");
        BallCandidate c;
        c.x = static_cast<float>(number(f[1], lineNumber));
        c.y = static_cast<float>(number(f[2], lineNumber));
        c.diameter = static_cast<float>(number(f[3], lineNumber));
        c.length = static_cast<float>(number(f[4], lineNumber));
        c.angle = static_cast<float>(number(f[5], lineNumber));
        c.extent = static_cast<float>(number(f[6], lineNumber));
        c.solidity = static_cast<float>(number(f[7], lineNumber));
        c.motion = static_cast<float>(number(f[8], lineNumber));
        c.surround = static_cast<float>(number(f[9], lineNumber));
        c.ringSectors = sectors(f[10], "ring", lineNumber);
        // The outer ring is the last column, so the other indexes hold for both headers; field 16
        // does not exist in the shorter one.
        if (fields == kFields)
            c.outerSectors = sectors(f[16], "outer", lineNumber);
        c.score = static_cast<float>(number(f[11], lineNumber));
        // Fields 12, 13 and 14 are blue, green and red, in OpenCV's channel order.
        for (int i = 0; i < 3; ++i)
            c.colour[i] = channel(f[static_cast<std::size_t>(12 + i)], lineNumber);
        c.source = source(f[15], lineNumber);
        // Tested after narrowing to float, so a tiny value such as 1e-50, which becomes zero, is
        // refused too.
        if (!(c.diameter > 0.0f))
            fail(lineNumber, "the diameter must be positive");
        byFrame[static_cast<std::size_t>(frame)].push_back(c);
    }
    ClipCandidates clip;
    clip.setFrameRate(rate);
    // Empty frames are added as well; skipping one would shift the index of every frame after it.
    for (const FrameCandidates& candidates : byFrame)
        clip.addFrame(candidates);
    return clip;
}

} // namespace bt
