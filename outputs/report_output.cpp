/*
 * Hands the finished run's report and trajectory to their writers, and turns a failed report write
 * into an OutputError; the points file returns no result to check.
 */
#include "outputs/report_output.h"

#include "outputs/track_report.h"

namespace bt {

namespace {

constexpr const char* kReportFileName = "TrackOutput.txt";

} // namespace

void ReportOutput::finish(const RunSummary& summary)
{
    // Either failure throws; only Written returns normally.
    switch (writeTrackReport(summary.report)) {
    case ReportWrite::OpenFailed:
        throw OutputError(kReportFileName, "could not open \"TrackOutput.txt\"", "Error opening file!");
    case ReportWrite::WriteFailed:
        throw OutputError(kReportFileName);
    case ReportWrite::Written:
        break;
    }
}

void PointsOutput::finish(const RunSummary& summary)
{
    writePointsFile(summary.trajectory);
}

} // namespace bt
