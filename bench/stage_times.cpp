// stage-times: where the time of a run goes. Runs the tracker's per-frame stages
// one after the other on every frame of a video and prints the mean wall time of
// each stage per frame, in milliseconds, and how many frames the tracker would
// process before its track update stops it.
//
//   stage-times VIDEO [serial|threaded]
//
// "threaded" reads through the tracker's reader thread, so "decode" is then the
// time spent waiting for a frame. Uses the tracker's default settings and OpenCV's
// default threading.

#include "detect/foreground_extractor.h"
#include "io/frame_source.h"
#include "outputs/ball_trail.h"
#include "settings/settings.h"
#include "track/tracking.h"

#include <opencv2/core.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace bt;

namespace {

using Clock = std::chrono::steady_clock;

enum Stage { Decode, FirstBlur, Model, Threshold, SecondBlur, ContourSearch, Track, Trail, StageCount };
const char* const kStageNames[StageCount] = {"decode",      "first blur", "MOG2 apply", "threshold",
                                             "second blur", "contours",   "track",      "trail"};

// Adds the time since the last call to the given stage.
class StageClock : public ExtractionLaps {
public:
    // The extraction's steps are the stages after decoding, in the same order.
    void stepDone(ExtractionStep step) override { lap(static_cast<Stage>(FirstBlur + static_cast<int>(step))); }
    void lap(Stage stage)
    {
        const Clock::time_point now = Clock::now();
        totals_[stage] += std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
    }
    void restart() { last_ = Clock::now(); }
    double total(Stage stage) const { return totals_[stage]; }

private:
    std::array<double, StageCount> totals_{};
    Clock::time_point last_ = Clock::now();
};

} // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 2 ? argv[2] : "serial";
    if (argc < 2 || (mode != "serial" && mode != "threaded")) {
        std::fprintf(stderr, "usage: stage-times VIDEO [serial|threaded]\n");
        return 2;
    }
    FrameSource video(mode == "threaded");
    if (!video.open(argv[1])) {
        std::fprintf(stderr, "stage-times: cannot open %s\n", argv[1]);
        return 1;
    }
    // The tracker's own foreground extraction, timed step by step.
    const TrackerSettings settings;
    ForegroundExtractor extractor(settings.gauss, settings.thresh);
    cv::Mat frame;
    TrackState track;
    TrackHooks quiet;
    TrailBuilder trail;
    StageClock clock;
    int frames = 0;
    int processed = 0;
    bool stopped = false;
    cv::Size size;
    for (;;) {
        clock.restart();
        video.read(frame);
        if (frame.empty())
            break;
        size = frame.size();
        clock.lap(Decode);
        const FrameDetection detection = extractor.extract(frames, frame, &clock);
        // The tracker reads no frame past a stop; here the later frames are still timed.
        if (!stopped) {
            ++processed;
            stopped = updateTrack(detection.contours, frames, settings, track, quiet).step == TrackStep::Stop;
        }
        clock.lap(Track);
        trail.add(frames, frame, detection.cleanedMask);
        clock.lap(Trail);
        ++frames;
    }
    std::printf("%d frames of %dx%d, %s, %d CPUs, OpenCV threads %d\n", frames, size.width, size.height,
                mode.c_str(), cv::getNumberOfCPUs(), cv::getNumThreads());
    std::printf("processed %d of %d frames, %zu points\n", processed, frames, track.trajectory.size());
    double sum = 0.0;
    for (int stage = 0; stage < StageCount; ++stage)
        sum += clock.total(static_cast<Stage>(stage));
    for (int stage = 0; stage < StageCount; ++stage) {
        const double total = clock.total(static_cast<Stage>(stage));
        std::printf("  %-12s %7.2f ms/frame %5.1f%%\n", kStageNames[stage], frames ? total / frames : 0.0,
                    sum > 0 ? 100.0 * total / sum : 0.0);
    }
    std::printf("  %-12s %7.2f ms/frame\n", "all", frames ? sum / frames : 0.0);
    return 0;
}
