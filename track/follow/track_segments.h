// The unbroken runs of accepted points of a run that follows the ball through the
// whole video: the open one and the longest so far.
#pragma once

#include "track/tracking.h"

#include <opencv2/core.hpp>

namespace bt {

class TrackSegments {
public:
    // Adds an accepted point to the open segment, opening the next one if none is.
    void addPoint(cv::Point centre, int frameIndex);

    // Closes the open segment, if there is one; the next point opens a new one.
    void closeSegment();

    // Number of the open segment, or of the one the next point opens; from 0.
    int currentSegment() const { return open_ ? currentNumber_ : nextNumber_; }

    // The segment with the most points, the first of equal ones, the open one included.
    const TrackState& longest() const;

    // The number of longest(); 0 while there is none.
    int longestSegment() const;

private:
    bool currentIsLongest() const { return open_ && current_.trajectory.size() > longest_.trajectory.size(); }

    TrackState current_;
    TrackState longest_;
    int currentNumber_ = 0;
    int nextNumber_ = 0;
    int longestNumber_ = 0;
    bool open_ = false;
};

} // namespace bt
