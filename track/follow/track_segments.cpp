/*
 * Collects points into one open run and, on closing, keeps that run only if it beats the stored
 * longest, so shorter ones are dropped for good.
 */
#include "track/follow/track_segments.h"

#include <utility>

namespace bt {

void TrackSegments::addPoint(cv::Point centre, int frameIndex)
{
    if (!open_) {
        open_ = true;
        // Taken on opening, so closing twice in a row skips no number.
        currentNumber_ = nextNumber_++;
        current_ = TrackState();
    }
    current_.trajectory.push_back(centre);
    current_.trackFrameIndices.push_back(frameIndex);
}

void TrackSegments::closeSegment()
{
    if (!open_)
        return;
    // Strictly longer: of equal segments the first one stays.
    if (currentIsLongest()) {
        longest_ = std::move(current_);
        longestNumber_ = currentNumber_;
    }
    current_ = TrackState();
    open_ = false;
}

// The reference points into this object, so a later addPoint or closeSegment can change what it
// shows.
const TrackState& TrackSegments::longest() const
{
    return currentIsLongest() ? current_ : longest_;
}

int TrackSegments::longestSegment() const
{
    return currentIsLongest() ? currentNumber_ : longestNumber_;
}

} // namespace bt
