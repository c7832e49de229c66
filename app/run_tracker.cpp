#include "run_tracker.h"

#include "ball_trail.h"
#include "debug_overlay.h"
#include "foreground_extractor.h"
#include "frame_source.h"
#include "settings.h"
#include "track_report.h"
#include "tracking.h"

#include <string>

namespace {

constexpr int kExitUsage = -1;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadSetting = 2;

} // namespace

int runTracker(int argc, const char* const argv[], std::ostream& out, std::ostream& err)
{
    if (argc < 2) {
        err << "Usage: " << (argc > 0 && argv[0] ? argv[0] : "") << " <path_to_image>" << std::endl;
        return kExitUsage;
    }
    const std::string videoPath = argv[1];
    FrameSource video;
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
    while (!frame.empty()) {
        ++frameIndex;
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
