#include "outputs/track_report.h"

#include "io/replacing_file.h"

#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bt {

namespace fs = std::filesystem;

std::string formatTrackReport(const TrackReport& report)
{
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << report.slope << '\t' << report.intercept << '\t' << report.rSquared << '\t'
         << report.trackSpeed << '\n';
    return line.str();
}

namespace {

constexpr const char* kReportFileName = "TrackOutput.txt";

bool closeChecked(int fd)
{
    // After a failed close the descriptor is gone either way; retrying could close another one.
    return ::close(fd) == 0;
}

// A device or FIFO takes the bytes as they come; there is no file to replace.
ReportWrite writeInPlace(const fs::path& target, const std::string& content)
{
    // Non-blocking open, so a FIFO without a reader is refused instead of hanging the run.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ReportWrite::OpenFailed;
    const int flags = ::fcntl(fd, F_GETFL);
    const bool blocking = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    const bool written = blocking && writeAll(fd, content);
    const bool closed = closeChecked(fd);
    return written && closed ? ReportWrite::Written : ReportWrite::WriteFailed;
}

} // namespace

ReportWrite writeTrackReport(const TrackReport& report)
{
    const std::optional<fs::path> target = resolveLinks(kReportFileName);
    if (!target)
        return ReportWrite::OpenFailed;
    std::error_code error;
    const fs::file_status status = fs::status(*target, error);
    if (fs::is_directory(status))
        return ReportWrite::OpenFailed;
    const std::string content = formatTrackReport(report);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return writeInPlace(*target, content);
    // A fresh file beside the report, renamed over it, so that a failed write leaves the
    // previous report (or none) in place, never a truncated one.
    ReplacingFile file(target->string());
    if (!file.isOpen())
        return ReportWrite::OpenFailed;
    file.write(content);
    return file.commit() ? ReportWrite::Written : ReportWrite::WriteFailed;
}

void writePointsFile(const std::vector<cv::Point>& trajectory)
{
    std::ofstream file("points.csv");
    file.imbue(std::locale::classic());
    for (const cv::Point& point : trajectory)
        file << point.x << ',' << point.y << std::endl;
}

} // namespace bt
