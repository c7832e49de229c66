// The report and the points file as outputs of the run.
#pragma once

#include "outputs/frame_output.h"

namespace bt {

// "TrackOutput.txt", written at the end with writeTrackReport. Throws OutputError with
// the report's own console lines: "Error opening file!" when nothing could be opened,
// "Error: could not write "TrackOutput.txt"" when the write failed.
class ReportOutput : public FrameOutput {
public:
    void finish(const RunSummary& summary) override;
};

// "points.csv" (debug mode), one "x,y" line per point of the reported track; a file
// that cannot be written is skipped.
class PointsOutput : public FrameOutput {
public:
    void finish(const RunSummary& summary) override;
};

} // namespace bt
