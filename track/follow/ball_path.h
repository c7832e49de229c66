// The ball's path as follow mode decides it over the whole clip: plain data that the
// outputs, the motion analysis and the appearance pass read.
#pragma once

#include "detect/ball_candidate.h"

#include <map>
#include <vector>

namespace bt {

// The ball on one frame of the decided path.
struct PathPoint {
    int frame = 0;
    float x = 0.0f;           // centre, px
    float y = 0.0f;
    float diameter = 0.0f;    // across the motion, px
    float length = 0.0f;      // along the long axis, px (a streak is longer than wide)
    float angle = 0.0f;       // the long axis, radians
    float extent = 0.0f;      // width on the unblurred mask less the blur's spread; 0 unknown
    float measuredX = 0.0f;   // the candidate's centre and diameter measured from the picture;
    float measuredY = 0.0f;   // 0 where not measured
    float measuredDiameter = 0.0f;
    float confidence = 0.0f;  // 0..1: how sure the decision is that this is the ball
    int segment = 0;          // the unbroken run it belongs to, from 0 in frame order
    CandidateSource source = CandidateSource::Foreground;
    // From a tracklet slower than a ball the background model sees in flight, plausible
    // only because it moves smoothly: a slow swing's, or something drifting.
    bool swingOnly = false;
};

// A frame where the ball's velocity changed at once: a bounce, a rim, a hit or a catch.
struct PathContact {
    int frame = 0; // the frame of the last point before the change
    float x = 0.0f;
    float y = 0.0f;
};

struct BallPath {
    int frameCount = 0;
    std::vector<PathPoint> points;     // in frame order, at most one per frame
    std::vector<PathContact> contacts; // in frame order, each inside one segment
};

// The median of `measure` over each segment's points, by segment number: with
// &PathPoint::diameter, each segment's ball.
std::map<int, float> segmentMedians(const BallPath& path, float PathPoint::*measure);

// The points of `path` in the segment with the most points, the first of equal ones.
std::vector<PathPoint> longestSegment(const BallPath& path);

// The number of that segment; 0 when the path is empty.
int longestSegmentNumber(const BallPath& path);

} // namespace bt
