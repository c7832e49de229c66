// How well a per-frame track matches hand-checked labels: precision, recall and F1.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bt {

// One labelled frame: whether the ball shows and, if so, where and how large.
struct LabelRow {
    int frame = 0;
    bool visible = false;
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;
};

// One frame of a track file with a point on it.
struct TrackPoint {
    int frame = 0;
    double x = 0.0;
    double y = 0.0;
};

struct TrackScore {
    int points = 0;         // frames with a tracked point
    int hits = 0;           // points close enough to a visible label
    int visibleFrames = 0;  // labelled frames where the ball shows
    double precision() const { return points > 0 ? double(hits) / points : 0.0; }
    double recall() const { return visibleFrames > 0 ? double(hits) / visibleFrames : 0.0; }
    double f1() const;
};

// A file that is not in the expected format; the message names the line.
class ScoreInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads "frame,visible,x,y,r" rows after their header. Throws ScoreInputError.
std::vector<LabelRow> readLabels(std::istream& in);

// Reads the points of a track file ("frame,time,visible,x,y,width,height[,segment]"),
// keeping the rows whose visible is 1. Throws ScoreInputError.
std::vector<TrackPoint> readTrackPoints(std::istream& in);

// A point is a hit when it lies within max(5 px, r / 2) of a visible label on its frame;
// any other point is a false positive, and a visible label without a hit is a miss.
TrackScore scoreTrack(const std::vector<TrackPoint>& points, const std::vector<LabelRow>& labels);

} // namespace bt
