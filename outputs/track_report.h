// The text outputs of a run: "TrackOutput.txt" and "points.csv".
#pragma once

#include "motion/line_fit.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace bt {

enum class ReportWrite { Written, OpenFailed, WriteFailed };

// The report line: four numbers in "%g" form, tab-separated, newline-terminated.
std::string formatTrackReport(const TrackReport& report);

// Writes the report line to "TrackOutput.txt" in the working directory. The line goes
// to a fresh file beside the report that is then renamed over it, so a failed write
// leaves the previous report (or none), never a truncated one; a symbolic link is
// followed and stays a link, and a device or FIFO is written directly. OpenFailed when
// nothing could be opened (a directory, a FIFO without reader, a folder that cannot
// be written), WriteFailed when a write, flush or close failed; then no partial file is left.
ReportWrite writeTrackReport(const TrackReport& report);

// Writes "points.csv", one "x,y" line per point; a file that cannot be written is skipped.
void writePointsFile(const std::vector<cv::Point>& trajectory);

} // namespace bt
