// Pass one of follow mode: the ball-like blobs of one frame as plain candidates, with
// what was measured of each (centre, size, shape, colour, local change).
#pragma once

#include "detect/ball_candidate.h"
#include "detect/ball_measure.h"
#include "detect/frame_detection.h"
#include "settings/follow_options.h"
#include "settings/settings.h"
#include "track/follow/ball_core.h"
#include "track/follow/ball_likeness.h"
#include "track/follow/frame_cores.h"

#include <opencv2/core.hpp>

namespace bt {

// The directions a ring around a candidate is sampled in, a dozen in every eighth of it,
// from just past the x axis round towards y: worked out once, not for every candidate.
struct RingDirections {
    static constexpr int kSamplesPerSector = 12;
    static constexpr int kCount = kRingSectors * kSamplesPerSector;
    RingDirections();
    double cos[kCount];
    double sin[kCount];
};

class CandidateFinder {
public:
    CandidateFinder(const TrackerSettings& settings, const FollowOptions& options);

    // The frame's candidates from the blobs of `detection` within the size bounds: a
    // solid blob as one candidate at its core, a blob that merged the ball with something
    // else as one candidate per round part of it (and per round part of what the mask
    // marks of it, where its filled outline is deepest over background it encloses), and
    // a crescent (the part of a slow ball its motion uncovered or covered since the frame
    // before) also as the whole ball its outline gives; at most `candidatesPerFrame`, the
    // most ball-like kept.
    FrameCandidates find(const FrameDetection& detection);
    // The same, with the blobs' cores from `frameCores`, which may hold some of this
    // frame's already.
    FrameCandidates find(const FrameDetection& detection, FrameCores& frameCores);

    // Measures a ball of `diameter` at `centre` that the per-frame stage found: its
    // colour and local change, as the blobs' are measured. Neither this nor find()
    // measures the ball's size from the picture: see measureBox().
    BallCandidate measure(const FrameDetection& detection, cv::Point2f centre, float diameter);

private:
    void measureInside(const FrameDetection& detection, BallCandidate& candidate);
    // Adds the ball whose crescent `contour` is, when it is one.
    void addCrescentBall(const FrameDetection& detection, const Contour& contour, const BlobShape& shape,
                         FrameCandidates& candidates);
    void measureSurround(const FrameDetection& detection, BallCandidate& candidate);

    TrackerSettings settings_;
    FollowOptions options_;
    FrameCores cores_;
    BallCoreFinder markedCores_; // for a blob's marked pixels alone
    RingDirections ring_;
    // Working images, reused by every call.
    cv::Mat disc_;
};

// The box around `candidate` in which measureBall() measures its size and centre from
// the picture of a frame of `frameSize`, for the motion analysis; empty where the
// candidate's inside lies off the frame. takeMeasurement() keeps what it finds when the
// circle lies on the candidate (its centre within the circle's radius).
cv::Rect measureBox(const BallCandidate& candidate, cv::Size frameSize);
void takeMeasurement(BallCandidate& candidate, const BallMeasurement& measured);

// How ball-like a blob of this solidity and width over length is, 0..1.
float blobScore(double solidity, double elongation, const FollowOptions& options);

} // namespace bt
