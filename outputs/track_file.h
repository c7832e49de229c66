// "track.csv": one row per processed frame, written as the frames arrive.
#pragma once

#include "outputs/frame_output.h"
#include "io/replacing_file.h"

#include <string>

namespace bt {

class TrackFileWriter : public FrameOutput {
public:
    // `withSegment` adds the segment and confidence columns, for modes whose track can
    // break into runs and that weigh their points; `nominalFrameRate` (0 when unknown)
    // times the frames when the video's times fail.
    TrackFileWriter(bool withSegment, double nominalFrameRate);

    // Appends the frame's row; the file becomes visible only at finish().
    void add(const FrameRecord& record) override;
    // Puts "track.csv" in place, with every time rewritten as frame / nominal rate when
    // the video's times repeated or went back; throws OutputError when it could not be
    // written.
    void finish(const RunSummary& summary) override;

private:
    bool withSegment_;
    double nominalFrameRate_;
    ReplacingFile file_;
};

// One row without its line end: frame,time,visible,x,y,width,height[,segment,confidence]; the
// point's fields are empty when no point joined the track on the frame, the time when
// it is not a finite number.
std::string trackFileRow(const FrameRecord& record, bool withSegment);

// `row` with its time replaced by its frame / `frameRate` (empty when the rate is 0).
std::string withFrameCountTime(const std::string& row, double frameRate);

} // namespace bt
