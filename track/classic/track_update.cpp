/*
 * Picks one contour of the frame by area and tries to extend the track with its box centre. A
 * near-square box adds a point; an elongated one, or no candidate, counts as a miss once a track
 * exists. Too many misses stop tracking, and so does a jump to the right, which leaves the track
 * untouched.
 */
#include "track/tracking.h"

#include <opencv2/imgproc.hpp>

namespace bt {

int selectCandidate(const Contours& contours, int minContour, int maxContour, TrackHooks& hooks)
{
    // The running best is kept truncated: that decides the ties between equal areas.
    int bestArea = 0;
    int bestIndex = -1;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i], false);
        // With areas 50.7 then 50.2 the best is held as 50, so the later contour wins; two of
        // exactly 50 keep the first.
        if (area > static_cast<double>(bestArea)) {
            if (area < static_cast<double>(maxContour)) {
                bestArea = static_cast<int>(area);
                bestIndex = static_cast<int>(i);
            } else {
                hooks.oversizeContour(contours[i]);
            }
        }
    }
    // The truncated area is compared, so with minContour 50 an area of 50.9 is refused.
    if (bestIndex != -1 && bestArea > minContour)
        return bestIndex;
    return -1;
}

TrackUpdate updateTrack(const Contours& contours, int frameIndex, const TrackerSettings& settings,
                        TrackState& track, TrackHooks& hooks)
{
    TrackUpdate update;
    const int candidate = selectCandidate(contours, settings.minContour, settings.maxContour, hooks);
    if (candidate != -1) {
        const cv::Rect candidateBox = cv::boundingRect(contours[candidate]);
        const cv::Point candidateCentre(candidateBox.x + candidateBox.width / 2,
                                        candidateBox.y + candidateBox.height / 2);
        // The ball moves right to left: a candidate well to the right ends tracking.
        if (!track.trajectory.empty() && candidateCentre.x - 5 > track.trajectory.back().x)
            return TrackUpdate{TrackStep::Stop, std::nullopt};

        const double aspectRatio = static_cast<double>(candidateBox.width) / static_cast<double>(candidateBox.height);
        // Roundness 30 accepts ratios strictly between 0.7 and 1.3: a 20 by 25 box gives 0.8 and
        // passes.
        const double minTolerance = 1.0 - settings.roundness / 100.0;
        const double maxTolerance = settings.roundness / 100.0 + 1.0;
        if (aspectRatio > minTolerance && aspectRatio < maxTolerance) {
            track.trajectory.push_back(candidateCentre);
            track.trackFrameIndices.push_back(frameIndex);
            track.missedCount = 0;
            update.acceptedBox = candidateBox;
            hooks.acceptedCandidate(candidateBox);
        } else {
            hooks.rejectedCandidate(candidateBox, aspectRatio, minTolerance);
            if (!track.trajectory.empty())
                ++track.missedCount;
        }
    } else if (!track.trajectory.empty()) {
        ++track.missedCount;
    }
    // An accepted point resets the count, so with missedFrames 3 the fourth miss in a row stops.
    update.step = track.missedCount > settings.missedFrames ? TrackStep::Stop : TrackStep::Continue;
    return update;
}

} // namespace bt
