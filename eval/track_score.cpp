/*
 * Parses label and track CSV text and counts how many tracked points land near a visible label.
 * Both readers go through readRows, which checks the header, splits each non-empty line and passes
 * the fields to a lambda that converts them, along with the line number for error messages.
 * scoreTrack then takes the two lists and fills the counts from which precision, recall and F1 are
 * computed on demand.
 */
#include "eval/track_score.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace bt {

namespace {

// A hidden label written as "7,0,,," yields five fields, the last one added after the loop, and so
// meets the minimum readLabels asks for.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // A trailing comma leaves an empty last field that getline does not return.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

std::string withoutCarriageReturn(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

double toNumber(const std::string& field, int lineNumber)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(field.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12px" leaves `end` on the 'p' and is
    // refused; it also accepts "inf" and "nan", which isfinite turns away.
    if (field.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw ScoreInputError("line " + std::to_string(lineNumber) + ": '" + field + "' is not a number");
    return value;
}

int toFrame(const std::string& field, int lineNumber)
{
    const double value = toNumber(field, lineNumber);
    // The upper bound keeps the cast below within a 32-bit int; "3.0" passes as 3, while "3.5" and
    // "-1" are refused.
    if (value < 0 || value != std::floor(value) || value > 1e9)
        throw ScoreInputError("line " + std::to_string(lineNumber) + ": '" + field + "' is not a frame number");
    return static_cast<int>(value);
}

bool toVisible(const std::string& field, int lineNumber)
{
    if (field == "1")
        return true;
    if (field == "0")
        return false;
    throw ScoreInputError("line " + std::to_string(lineNumber) + ": visible must be 0 or 1, got '" + field + "'");
}

// Calls `row` with the fields of every line after the header, which must start with `header`.
template <typename RowFunction>
void readRows(std::istream& in, const std::string& header, std::size_t minFields, RowFunction row)
{
    std::string line;
    // Only the start of the header is compared, so a track file with the extra segment column is
    // read too.
    if (!std::getline(in, line) || withoutCarriageReturn(line).compare(0, header.size(), header) != 0)
        throw ScoreInputError("line 1: expected a header starting with '" + header + "'");
    int lineNumber = 1;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so messages give the line's real position in the
        // file.
        ++lineNumber;
        line = withoutCarriageReturn(line);
        if (line.empty())
            continue;
        const std::vector<std::string> fields = splitFields(line);
        if (fields.size() < minFields)
            throw ScoreInputError("line " + std::to_string(lineNumber) + ": expected " + std::to_string(minFields) +
                                  " fields");
        row(fields, lineNumber);
    }
}

} // namespace

double TrackScore::f1() const
{
    const double p = precision();
    const double r = recall();
    // Precision 0.5 and recall 1.0 give 1.0 / 1.5, about 0.67; without a hit both are 0, and the
    // guard avoids 0 / 0.
    return p + r > 0.0 ? 2.0 * p * r / (p + r) : 0.0;
}

std::vector<LabelRow> readLabels(std::istream& in)
{
    std::vector<LabelRow> labels;
    readRows(in, "frame,visible,x,y,r", 5, [&](const std::vector<std::string>& fields, int lineNumber) {
        LabelRow label;
        label.frame = toFrame(fields[0], lineNumber);
        label.visible = toVisible(fields[1], lineNumber);
        // The position of a hidden ball is not parsed, so those fields may be empty and the label
        // keeps its zeros.
        if (label.visible) {
            label.x = toNumber(fields[2], lineNumber);
            label.y = toNumber(fields[3], lineNumber);
            label.r = toNumber(fields[4], lineNumber);
        }
        labels.push_back(label);
    });
    return labels;
}

std::vector<TrackPoint> readTrackPoints(std::istream& in)
{
    std::vector<TrackPoint> points;
    readRows(in, "frame,time,visible,x,y,width,height", 7, [&](const std::vector<std::string>& fields, int lineNumber) {
        // Tested before the other fields are converted, so a hidden row may leave them empty.
        if (!toVisible(fields[2], lineNumber))
            return;
        points.push_back({toFrame(fields[0], lineNumber), toNumber(fields[3], lineNumber),
                          toNumber(fields[4], lineNumber)});
    });
    return points;
}

TrackScore scoreTrack(const std::vector<TrackPoint>& points, const std::vector<LabelRow>& labels)
{
    std::map<int, const LabelRow*> labelByFrame;
    TrackScore score;
    for (const LabelRow& label : labels) {
        // The map points into `labels` rather than copying rows, so the vector must not change
        // during scoring.
        labelByFrame[label.frame] = &label;
        if (label.visible)
            ++score.visibleFrames;
    }
    for (const TrackPoint& point : points) {
        ++score.points;
        const auto found = labelByFrame.find(point.frame);
        if (found == labelByFrame.end() || !found->second->visible)
            continue;
        const LabelRow& label = *found->second;
        // A label of radius 30 accepts points up to 15 px away, while one of radius 6 gets the 5
        // px floor instead of 3.
        const double reach = std::max(5.0, label.r / 2.0);
        if (std::hypot(point.x - label.x, point.y - label.y) <= reach) {
            ++score.hits;
            // A second point on one frame cannot hit the same label twice.
            labelByFrame.erase(found);
        }
    }
    return score;
}

} // namespace bt
