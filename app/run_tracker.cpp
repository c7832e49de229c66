#include "run_tracker.h"

#include "ball_trail.h"
#include "debug_overlay.h"
#include "foreground_extractor.h"
#include "frame_source.h"
#include "settings.h"
#include "track_report.h"
#include "tracking.h"

#include <opencv2/core/utils/logger.hpp>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr int kExitUsage = -1;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadSetting = 2;

// The tracker's console holds only its own lines, so the video back-ends must not
// write theirs: OpenCV's log, and FFmpeg's, whose level OpenCV reads from the
// environment when it first opens a file.
void silenceVideoLibraries()
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 1); // AV_LOG_QUIET
}

// Every pass works in the first frame's pixel grid: a frame of another size would
// mix two grids in one track and cannot be added onto the trail.
void requireFrameSize(const cv::Mat& frame, const cv::Size& firstSize, int frameIndex)
{
    if (frame.size() == firstSize)
        return;
    throw std::runtime_error("frame " + std::to_string(frameIndex) + " is " + std::to_string(frame.cols) + "x" +
                             std::to_string(frame.rows) + ", the first was " + std::to_string(firstSize.width) +
                             "x" + std::to_string(firstSize.height));
}

} // namespace

int runTracker(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
               const RunOptions& options)
{
    if (argc < 2) {
        err << "Usage: " << (argc > 0 && argv[0] ? argv[0] : "") << " <path_to_image>" << std::endl;
        return kExitUsage;
    }
    const std::string videoPath = argv[1];
    silenceVideoLibraries();
    FrameSource video(options.readerThread);
    if (!video.open(videoPath)) {
        err << "Error: Could not open or find the video!" << std::endl;
        return kExitUsage;
    }

    TrackerSettings settings;
    try {
        settings = toTrackerSettings(loadSettings(kSettingsFileName), out);
    } catch (const SettingsError& error) {
        err << "Error: setting \"" << error.key << "\": " << error.what() << std::endl;
        return kExitBadSetting;
    }

    cv::Mat frame;
    TrackState track;
    TrailBuilder trail;
    int frameIndex = -1;
    ForegroundExtractor extractor(settings.gauss, settings.thresh);
    TrackHooks quiet;
    DebugOverlay overlay(frame);
    TrackHooks& hooks = settings.debug ? static_cast<TrackHooks&>(overlay) : quiet;

    video.read(frame);
    const cv::Size frameSize = frame.size();
    while (!frame.empty()) {
        ++frameIndex;
        requireFrameSize(frame, frameSize, frameIndex);
        const Contours& contours = extractor.extractForeground(frame);
        // The trail takes the frame before any overlay is drawn on it.
        trail.add(frameIndex, frame, extractor.cleanedMask());
        if (settings.debug)
            saveMaskSnapshot(frameIndex, extractor.cleanedMask());
        if (updateTrack(contours, frameIndex, settings, track, hooks) == TrackStep::Stop)
            break;
        if (settings.debug)
            saveTrackSnapshot(frameIndex, frame);
        video.read(frame);
    }
    video.release();

    const TrackReport report = analyseTrack(track.trajectory, track.trackFrameIndices);
    switch (writeTrackReport(report)) {
    case ReportWrite::OpenFailed:
        err << "Error opening file!" << std::endl;
        return kExitWriteFailed;
    case ReportWrite::WriteFailed:
        err << "Error: could not write \"TrackOutput.txt\"" << std::endl;
        return kExitWriteFailed;
    case ReportWrite::Written:
        break;
    }
    if (settings.debug)
        writePointsFile(track.trajectory);
    writeBallTrail(trail, track.trajectory, report.slope, report.intercept);
    return 0;
}
