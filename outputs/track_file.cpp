#include "outputs/track_file.h"

#include <cmath>
#include <cstdio>

namespace bt {

namespace {

constexpr const char* kTrackFileName = "track.csv";

// Six significant digits, '.' as the decimal point whatever the locale.
std::string formatTime(double seconds)
{
    if (!std::isfinite(seconds))
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", seconds);
    std::string formatted = text;
    for (char& c : formatted)
        if (c == ',')
            c = '.';
    return formatted;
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
            row += "," + std::to_string(point.segment);
    } else {
        row += withSegment ? "0,,,,," : "0,,,,";
    }
    return row;
}

TrackFileWriter::TrackFileWriter(bool withSegment) : withSegment_(withSegment), file_(kTrackFileName)
{
    file_.write(withSegment_ ? "frame,time,visible,x,y,width,height,segment\n"
                             : "frame,time,visible,x,y,width,height\n");
}

void TrackFileWriter::add(const FrameRecord& record)
{
    file_.write(trackFileRow(record, withSegment_) + "\n");
}

void TrackFileWriter::finish(const RunSummary& /*summary*/)
{
    if (!file_.commit())
        throw OutputError(kTrackFileName);
}

} // namespace bt
