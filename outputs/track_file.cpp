/*
 * Builds the rows of "track.csv" and writes them through a ReplacingFile that is committed at the
 * end. The constructor writes the header, add appends a row per frame, and finish either commits
 * that file or, when the video's times are out of order, copies it into a second one with new
 * times. One flag picks the columns of header and rows alike, so the two stay in step.
 */
#include "outputs/track_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bt {

namespace {

constexpr const char* kTrackFileName = "track.csv";

// `value` in the printf `format` (one double), '.' as the decimal point whatever the locale.
std::string formatNumber(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    std::string formatted = text;
    // snprintf takes the decimal mark from the C locale; a comma left in "0,5" would split the
    // field in two.
    for (char& c : formatted)
        if (c == ',')
            c = '.';
    return formatted;
}

// Six significant digits; empty for a time that is not finite.
std::string formatTime(double seconds)
{
    return std::isfinite(seconds) ? formatNumber("%.6g", seconds) : "";
}

// Three decimals.
std::string formatConfidence(float confidence)
{
    return formatNumber("%.3f", static_cast<double>(confidence));
}

// Two decimals.
std::string formatSubPixel(double value)
{
    return formatNumber("%.2f", value);
}

// cx,cy,diameter: the measured centre and diameter, empty where not measured.
std::string measuredFields(const BallObservation& point)
{
    // The three values go out together or not at all; two commas still hold the places of three
    // columns.
    if (!point.measuredCentre || !point.measuredDiameterPx)
        return ",,";
    return formatSubPixel(point.measuredCentre->x) + "," + formatSubPixel(point.measuredCentre->y) + "," +
           formatSubPixel(*point.measuredDiameterPx);
}

} // namespace

std::string trackFileRow(const FrameRecord& record, bool withSegment)
{
    std::string row = std::to_string(record.frameIndex) + "," + formatTime(record.time) + ",";
    if (record.point) {
        const BallObservation& point = *record.point;
        row += "1," + std::to_string(point.centre.x) + "," + std::to_string(point.centre.y) + "," +
               std::to_string(point.box.width) + "," + std::to_string(point.box.height);
        if (withSegment)
            row += "," + std::to_string(point.segment) + "," + formatConfidence(point.confidence) + "," +
                   measuredFields(point);
    } else {
        // Empty fields keep the column count of a visible row: four commas for x, y, width and
        // height, more with the segment columns.
        row += withSegment ? "0,,,,,,,,," : "0,,,,";
    }
    return row;
}

std::string withFrameCountTime(const std::string& row, double frameRate)
{
    const std::size_t frameEnd = row.find(',');
    if (frameEnd == std::string::npos)
        return row;
    const std::size_t timeEnd = row.find(',', frameEnd + 1);
    // strtod stops at the first comma, so it reads just the frame number. Frame 30 at 25 frames a
    // second becomes 1.2; without a rate, the NaN makes formatTime leave the field empty.
    const double time = frameRate > 0.0 ? std::strtod(row.c_str(), nullptr) / frameRate : std::nan("");
    return row.substr(0, frameEnd + 1) + formatTime(time) +
           (timeEnd == std::string::npos ? "" : row.substr(timeEnd));
}

TrackFileWriter::TrackFileWriter(bool withSegment, double nominalFrameRate)
    : withSegment_(withSegment), nominalFrameRate_(nominalFrameRate), file_(kTrackFileName)
{
    file_.write(withSegment_ ? "frame,time,visible,x,y,width,height,segment,confidence,cx,cy,diameter\n"
                             : "frame,time,visible,x,y,width,height\n");
}

void TrackFileWriter::add(const FrameRecord& record)
{
    file_.write(trackFileRow(record, withSegment_) + "\n");
}

void TrackFileWriter::finish(const RunSummary& summary)
{
    if (summary.videoTimesInOrder) {
        if (!file_.commit())
            throw OutputError(kTrackFileName);
        return;
    }
    // The file is small: read back, it is written again with the frames' own count as
    // times, and the first copy goes.
    ReplacingFile counted(kTrackFileName);
    bool header = true;
    const bool read = file_.readBack([&](const std::string& line) {
        // The header has no frame number to compute from, so the first line passes unchanged.
        counted.write((header ? line : withFrameCountTime(line, nominalFrameRate_)) + "\n");
        header = false;
    });
    // After a failed read the commit is skipped, so a partial copy is not put in place.
    if (!read || !counted.commit())
        throw OutputError(kTrackFileName);
}

} // namespace bt
