#include "app/run_tracker.h"

#include "outputs/ball_trail.h"
#include "track/ball_tracker.h"
#include "outputs/debug_overlay.h"
#include "settings/feature_settings.h"
#include "detect/foreground_extractor.h"
#include "io/frame_clock.h"
#include "outputs/frame_output.h"
#include "io/frame_source.h"
#include "app/progress_line.h"
#include "app/interrupt_signals.h"
#include "app/path_replay.h"
#include "app/run_choices.h"
#include "detect/candidate_file.h"
#include "settings/settings.h"
#include "outputs/track_report.h"
#include "track/tracking.h"

#include <opencv2/core/utils/logger.hpp>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bt {

namespace {

constexpr int kExitUsage = -1;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadSetting = 2;
constexpr const char* kCandidatesFileName = "candidates.csv";

// The tracker's console holds only its own lines, so the video back-ends must not
// write theirs: OpenCV's log, and FFmpeg's, whose level OpenCV reads from the
// environment when it first opens a file, and which the container reading and the
// encoder share.
void silenceVideoLibraries()
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 1); // AV_LOG_QUIET
    av_log_set_level(AV_LOG_QUIET);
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

// What the outputs learn about one processed frame.
FrameRecord frameRecord(const FrameDetection& detection, double time, const BallTracker& tracker)
{
    return FrameRecord{detection.frameIndex, time, detection.frame, detection.cleanedMask,
                       detection.thresholdedMask, tracker.accepted(), tracker.prediction()};
}

// Debug mode's record of what pass one saw, for replaying the path decision without the
// video; a file that cannot be written is skipped, like the snapshots.
void writeCandidates(const ClipCandidates& candidates)
{
    std::ofstream file(kCandidatesFileName);
    if (file)
        writeCandidateFile(file, candidates);
}

// Completes every output, even after one has failed, and reports the first failure.
int finishOutputs(const std::vector<std::unique_ptr<FrameOutput>>& outputs, const RunSummary& summary,
                  std::ostream& err)
{
    std::optional<OutputError> failure;
    for (const std::unique_ptr<FrameOutput>& output : outputs) {
        try {
            output->finish(summary);
        } catch (const OutputError& error) {
            if (!failure)
                failure = error;
        }
    }
    if (!failure)
        return 0;
    err << "Error: " << failure->what() << std::endl;
    return kExitWriteFailed;
}

// The signal that asked the run to stop, or 0.
int interruption(const RunOptions& options)
{
    return options.interruption ? options.interruption() : 0;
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
    FeatureSettings features;
    try {
        const SettingsMap settingsMap = loadSettings(kSettingsFileName);
        settings = toTrackerSettings(settingsMap, out);
        features = toFeatureSettings(settingsMap);
    } catch (const SettingsError& error) {
        err << "Error: setting \"" << error.key << "\": " << error.what() << std::endl;
        return kExitBadSetting;
    }

    cv::Mat frame;
    double frameTimeMs = 0.0;
    FrameClock clock(features.frameRate, video.nominalFrameRate());
    const std::unique_ptr<BallTracker> tracker = makeTracker(settings, features);
    const std::vector<std::unique_ptr<FrameOutput>> outputs =
        makeFrameOutputs(settings, features, VideoTiming{video.nominalFrameRate()});
    TrailBuilder trail;
    ProgressLine progress(err, options.progressLine, video.frameCount());
    int frameIndex = -1;
    ForegroundExtractor extractor(settings.gauss, settings.thresh);
    TrackHooks quiet;
    // Overlays go on a copy, so every output sees the frame as read.
    cv::Mat overlayFrame;
    DebugOverlay overlay(overlayFrame);
    TrackHooks& hooks = settings.debug ? static_cast<TrackHooks&>(overlay) : quiet;

    // A mode that decides at the end feeds the outputs only then; until then it keeps
    // the times and the first frame.
    const bool deferred = tracker->decidesAtEnd();
    FirstPassRecord firstPass;
    video.read(frame, frameTimeMs);
    const cv::Size frameSize = frame.size();
    while (!frame.empty()) {
        // Returning drops every output unfinished: their temporary files go with them.
        if (const int signal = interruption(options))
            return interruptedStatus(signal);
        ++frameIndex;
        requireFrameSize(frame, frameSize, frameIndex);
        const FrameDetection detection = extractor.extract(frameIndex, frame);
        trail.add(frameIndex, frame, detection.cleanedMask);
        if (settings.debug) {
            saveMaskSnapshot(frameIndex, detection.cleanedMask);
            frame.copyTo(overlayFrame);
        }
        const TrackStep step = tracker->update(detection, hooks);
        const double time = clock.timeOf(frameIndex, frameTimeMs);
        if (deferred) {
            firstPass.times.push_back(time);
            if (frameIndex == 0)
                firstPass.firstFrame = frame.clone();
        } else {
            const FrameRecord record = frameRecord(detection, time, *tracker);
            for (const std::unique_ptr<FrameOutput>& output : outputs)
                output->add(record);
        }
        progress.update(frameIndex + 1);
        if (step == TrackStep::Stop)
            break;
        if (settings.debug)
            saveTrackSnapshot(frameIndex, overlayFrame);
        video.read(frame, frameTimeMs);
    }
    video.release();
    progress.erase();
    // Returning drops every output unfinished: their temporary files go with them.
    if (const int signal = interruption(options))
        return interruptedStatus(signal);
    if (deferred) {
        const BallPath path = tracker->decide(videoPath);
        if (settings.debug && tracker->candidates())
            writeCandidates(*tracker->candidates());
        replayPath(path, firstPass, outputs, videoPath, options.readerThread,
                   [&] { return interruption(options) != 0; });
        firstPass = FirstPassRecord();
    }
    // Past this point the outputs are put in place: a signal then lets them all finish,
    // so the final names hold either every earlier file or every new one.
    if (const int signal = interruption(options))
        return interruptedStatus(signal);

    const TrackState& track = tracker->reportedTrack();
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
    const int status = finishOutputs(outputs,
                                     RunSummary{report, tracker->reportedSegment(), frameIndex + 1,
                                                clock.timesInOrder(), tracker->contactFrames()},
                                     err);
    if (const int signal = interruption(options))
        return interruptedStatus(signal);
    return status;
}

} // namespace bt
