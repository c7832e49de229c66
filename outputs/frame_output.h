// The per-frame outputs a run can ask for, fed by the frame loop as frames arrive.
#pragma once

#include "detect/frame_detection.h"
#include "io/output_error.h"
#include "io/redecoded_frame.h"
#include "outputs/track_report.h"
#include "track/ball_tracker.h"
#include "track/tracking.h"

#include <opencv2/core.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bt {

// Everything the loop knows about one processed frame; the images are valid only
// during the call that receives the record. When the points are given after the whole
// clip was seen, the masks are empty, and so is the frame but the first; the frame
// decoded again comes beside it when an output draws frames.
struct FrameRecord {
    int frameIndex = 0;
    double time = 0.0;                  // seconds since frame 0
    const cv::Mat& frame;               // as read, before any overlay
    const cv::Mat& cleanedMask;         // the mask the contours were found in
    const cv::Mat& thresholdedMask;     // before the second blur: blobs at their true size
    std::optional<BallObservation> point;     // set when a point joined the track on this frame
    std::optional<BallPrediction> prediction; // set when the mode predicts
    const RedecodedFrame* redecoded = nullptr;  // set when the frame was decoded again to draw on
};

// What the run knows once the loop is over.
struct RunSummary {
    const TrackReport& report;   // the report's numbers
    int reportedSegment = 0;     // the segment the report describes
    int framesProcessed = 0;
    // False when the video's times repeated or went back somewhere: every output then
    // counts frame / the nominal rate instead, so all tell the same story.
    bool videoTimesInOrder = true;
    std::vector<int> contactFrames = {}; // where the tracker saw the ball's velocity change abruptly
    std::vector<cv::Point> trajectory = {}; // the reported track's centres, as the report's line fits them
};

// One output of a run, fed as the run goes: in the pass over the video, each frame as
// detected and then as the tracker left it; each frame with its decided point (in that
// pass, or after it for a mode that decides at the end); finished once at the end.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    // Takes one frame as the background model saw it, before the tracker does.
    virtual void detected(const FrameDetection& /*detection*/) {}
    // Where the output watches the tracker's decisions on the frame last detected; null
    // when it does not.
    virtual TrackHooks* hooks() { return nullptr; }
    // The tracker took the frame last detected; Stop means it is the last one.
    virtual void tracked(TrackStep /*step*/) {}
    // Takes one processed frame with its point, in reading order.
    virtual void add(const FrameRecord& /*record*/) {}
    // Whether the output draws on every frame, so that frames given again after the
    // whole clip was seen must be decoded again.
    virtual bool drawsFrames() const { return false; }
    // Completes the output after the loop. Throws OutputError for a data file that
    // could not be written; a picture that cannot be written is skipped.
    virtual void finish(const RunSummary& summary) = 0;
};

} // namespace bt
