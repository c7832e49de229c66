// Short runs of candidates on nearby frames that move like one ball under a constant
// acceleration, built from plain candidate lists alone, and how ball-like each one is.
#pragma once

#include "detect/ball_candidate.h"
#include "settings/follow_options.h"
#include "track/follow/local_motion.h"

#include <vector>

namespace bt {

// One candidate of a tracklet: where it sits in the clip's lists.
struct TrackletPoint {
    int frame = 0;
    int index = 0; // in ClipCandidates::frame(frame)
};

// What judging a tracklet measured of it.
struct TrackletMeasures {
    float sizeSpread = 0.0f; // median absolute deviation of the diameter over the median
    float scatter = 0.0f;    // median distance of a point from the motion of its neighbours, px
    float speed = 0.0f;      // median px a frame
    float extent = 0.0f;     // the larger side of the box around all its centres, px
    float change = 0.0f;     // median local change inside its foreground candidates, 0..255
    float surround = 0.0f;   // median share of the ring around it that moves too
    float outer = 0.0f;      // the same for the outer ring, out to two diameters
};

struct Tracklet {
    std::vector<TrackletPoint> points; // frames rising
    std::vector<TimedPoint> centres;   // the same points' centres
    float diameter = 0.0f;             // median diameter
    // How physically plausible its motion and look are, 0..1 (size steady, no jitter,
    // no shimmer in place).
    float plausibility = 0.0f;
    // The part of it judged from the look alone (size steady, free of a larger mover).
    float lookPlausibility = 0.0f;
    TrackletMeasures measures;
    // Slower than a ball the background model sees flying, rolling or swinging, and
    // plausible only because its motion is smooth: believed only where it swings back.
    bool swingOnly = false;
    // What reporting its points is worth: their ball-likeness times the plausibility,
    // less the evidence each point must bring. Negative: better left out.
    double value = 0.0;
    std::vector<float> pointValues; // each point's share of `value`
    int firstFrame() const { return points.front().frame; }
    int lastFrame() const { return points.back().frame; }
};

// The candidate `point` names in `clip`.
const BallCandidate& candidateOf(const ClipCandidates& clip, const TrackletPoint& point);

// The change from diameter `a` to `b`, as a share of the larger.
float sizeChange(float a, float b);

// The diameter below which a view of a ball seen at `diameters` shows only part of it:
// smaller than the ball (their median) by more than a ball's size changes from one frame
// to the next.
float partialBelow(const std::vector<float>& diameters, const FollowOptions& options);

// The scatter of the centre about a smooth motion that a ball of `diameter` moving at
// `speed` px a frame shows at most, px: a share of its size, a pixel of the mask's
// rounding, and the wander of a streak's centre along it.
float jitterAllowance(float diameter, float speed, const FollowOptions& options);

// Points `first` to `last` (not included) of `tracklet`, as a tracklet to be judged.
Tracklet pieceOf(const Tracklet& tracklet, std::size_t first, std::size_t last);

// The largest change of one colour channel from `a` to `b`, grey levels.
float colourChange(const BallCandidate& a, const BallCandidate& b);

// Whether `a` may be the same ball as `b` from one frame to the next: of about its size
// (`maxSizeChange`) and colour (`maxColourChange`).
bool sameLook(const BallCandidate& a, const BallCandidate& b, const FollowOptions& options);
// Whether the ball at the end of judged `a` (its candidate `end`) and at the start of
// judged `b` (`start`) can be one ball: a ball comes back after any gap with about its
// size (the runs' diameters) and its colour.
bool looksAlike(const Tracklet& a, const BallCandidate& end, const Tracklet& b, const BallCandidate& start,
                const FollowOptions& options);

// Links the candidates of every frame into tracklets: each candidate joins the open
// tracklet whose constant-acceleration prediction it lies nearest (within a gate that
// grows with the speed and the frames missed, of a similar size and colour), else starts
// one. Tracklets shorter than `minTrackletPoints` are dropped; the rest are judged, and
// each one worth reporting is led back, frame by frame, to the free candidates its own
// motion puts within a ball's jitter of where it was on the frame before it began.
std::vector<Tracklet> buildTracklets(const ClipCandidates& clip, const FollowOptions& options);

// Judges one tracklet: fills its diameter, plausibility and value.
void judgeTracklet(Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options);

// Fills the value of each point of `tracklet` and their sum from its plausibility.
void weighPoints(Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options);

// The motion of `tracklet` fitted over its last few points (or its first few from point
// `from` on), about its last frame (or that point's).
LocalMotion endMotion(const Tracklet& tracklet);
LocalMotion startMotion(const Tracklet& tracklet, std::size_t from = 0);

// The gate around a prediction `framesAhead` frames from the last point, for a ball of
// `diameter` moving at `speed` px a frame.
float linkGate(float diameter, float speed, int framesAhead, const FollowOptions& options);

} // namespace bt
