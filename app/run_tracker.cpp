#include "app/run_tracker.h"

#include "app/interrupt_signals.h"
#include "app/path_replay.h"
#include "app/progress_line.h"
#include "app/run_choices.h"
#include "app/run_outputs.h"
#include "detect/candidate_file.h"
#include "detect/foreground_extractor.h"
#include "io/frame_clock.h"
#include "io/frame_source.h"
#include "outputs/frame_output.h"
#include "outputs/track_report.h"
#include "settings/feature_settings.h"
#include "settings/settings.h"
#include "track/ball_tracker.h"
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

// The signal that asked the run to stop, or 0.
int interruption(const RunOptions& options)
{
    return options.interruption ? options.interruption() : 0;
}

// The objects of one run, built once at start-up from the settings.
struct Run {
    const RunOptions& options;
    FrameSource& video;
    const TrackerSettings& settings;
    std::unique_ptr<BallTracker> tracker;
    RunOutputs outputs;
    FrameClock clock;
    ProgressLine progress;
};

// The pass over the video: each frame detected, given to the outputs, to the tracker
// and, with its point, to the outputs again, until the video ends or the tracker stops.
// A mode that decides at the end gives its points only later; `kept` then gathers what
// the outputs will need of this pass. A signal ends the pass early. Returns the number
// of frames processed.
int trackFrames(Run& run, FirstPassRecord& kept)
{
    ForegroundExtractor extractor(run.settings.gauss, run.settings.thresh);
    const bool deferred = run.tracker->decidesAtEnd();
    cv::Mat frame;
    double frameTimeMs = 0.0;
    int frameIndex = -1;
    run.video.read(frame, frameTimeMs);
    const cv::Size frameSize = frame.size();
    while (!frame.empty()) {
        if (interruption(run.options))
            break;
        ++frameIndex;
        requireFrameSize(frame, frameSize, frameIndex);
        const FrameDetection detection = extractor.extract(frameIndex, frame);
        run.outputs.detected(detection);
        const TrackStep step = run.tracker->update(detection, run.outputs.hooks());
        const double time = run.clock.timeOf(frameIndex, frameTimeMs);
        if (deferred)
            kept.times.push_back(time);
        else
            run.outputs.add(frameRecord(detection, time, *run.tracker));
        run.progress.update(frameIndex + 1);
        run.outputs.tracked(step);
        // Frame 0 is kept as it was read, not copied, once nothing reads it any more: let
        // go here, it leaves the reader to decode the next frame into a buffer of its own.
        if (deferred && frameIndex == 0) {
            kept.firstFrame = frame;
            frame.release();
        }
        if (step == TrackStep::Stop)
            break;
        run.video.read(frame, frameTimeMs);
    }
    run.video.release();
    run.progress.erase();
    return frameIndex + 1;
}

// For a mode that decides at the end: the decision, then its points given to the outputs
// frame by frame, as the pass over the video would have.
void decideAndReplay(Run& run, const FirstPassRecord& kept, const std::string& videoPath)
{
    const BallPath path = run.tracker->decide(videoPath);
    if (run.settings.debug && run.tracker->candidates())
        writeCandidates(*run.tracker->candidates());
    replayPath(path, kept, run.outputs.all(), videoPath, run.options.readerThread,
               [&] { return interruption(run.options) != 0; });
}

// A user's point on a frame the video does not have was not used: said in one line, since
// the run itself is sound.
void warnOfUnusedHint(const FeatureSettings& features, int framesProcessed, std::ostream& err)
{
    if (features.tracking != TrackingMode::Follow || !features.ballAt || features.ballAt->frame < framesProcessed)
        return;
    err << "Warning: setting \"ball at\": the video has no frame " << features.ballAt->frame << " (its last is "
        << framesProcessed - 1 << "); the path was decided without it" << std::endl;
}

// The report's numbers, then every output finished, each even when another failed;
// the first failure gives the run's last line and status.
int finishOutputs(Run& run, int framesProcessed, std::ostream& err)
{
    const TrackState& track = run.tracker->reportedTrack();
    const TrackReport report = analyseTrack(track.trajectory, track.trackFrameIndices);
    const std::optional<OutputError> failure =
        run.outputs.finish(RunSummary{report, run.tracker->reportedSegment(), framesProcessed,
                                      run.clock.timesInOrder(), run.tracker->contactFrames(), track.trajectory});
    if (!failure)
        return 0;
    err << failure->consoleLine() << std::endl;
    return kExitWriteFailed;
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

    // A model the learned detector cannot use is a setting's fault, found before any output.
    std::unique_ptr<BallTracker> tracker;
    try {
        tracker = makeTracker(settings, features, videoPath, VideoTiming{video.nominalFrameRate()});
    } catch (const SettingsError& error) {
        err << "Error: setting \"" << error.key << "\": " << error.what() << std::endl;
        return kExitBadSetting;
    }
    // Everything the run does is chosen here, once: the mode and every output.
    Run run{options,
            video,
            settings,
            std::move(tracker),
            RunOutputs(makeFrameOutputs(settings, features, VideoTiming{video.nominalFrameRate()})),
            FrameClock(features.frameRate, video.nominalFrameRate()),
            ProgressLine(err, options.progressLine, video.frameCount())};

    FirstPassRecord kept;
    const int framesProcessed = trackFrames(run, kept);
    // Returning drops every output unfinished: their temporary files go with them.
    if (const int signal = interruption(options))
        return interruptedStatus(signal);
    if (run.tracker->decidesAtEnd()) {
        decideAndReplay(run, kept, videoPath);
        warnOfUnusedHint(features, framesProcessed, err);
    }
    kept = FirstPassRecord();
    // Past this point the outputs are put in place: a signal then lets them all finish,
    // so the final names hold either every earlier file or every new one.
    if (const int signal = interruption(options))
        return interruptedStatus(signal);
    const int status = finishOutputs(run, framesProcessed, err);
    if (const int signal = interruption(options))
        return interruptedStatus(signal);
    return status;
}

} // namespace bt
