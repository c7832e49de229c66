/*
 * Keeps a clip's candidates in one list per frame, indexed by frame number, so frames must be
 * added in order, empty ones included.
 */
#include "detect/ball_candidate.h"

namespace bt {

void ClipCandidates::addFrame(const FrameCandidates& candidates)
{
    frames_.push_back(candidates);
    // A frame's list is written once; spare capacity would be kept for the whole clip.
    frames_.back().shrink_to_fit();
}

void ClipCandidates::addToFrame(int frame, const BallCandidate& candidate)
{
    // A candidate outside the clip is dropped; growing the clip here would shift the numbers of
    // frames added later.
    if (frame >= 0 && frame < frameCount())
        frames_[static_cast<std::size_t>(frame)].push_back(candidate);
}

const FrameCandidates& ClipCandidates::frame(int frame) const
{
    // The empty list is a member because a reference to a local one would dangle.
    if (frame < 0 || frame >= frameCount())
        return none_;
    return frames_[static_cast<std::size_t>(frame)];
}

// The pointer goes stale once addToFrame reallocates the same frame's list.
BallCandidate* ClipCandidates::candidate(int frame, std::size_t slot)
{
    if (frame < 0 || frame >= frameCount())
        return nullptr;
    FrameCandidates& candidates = frames_[static_cast<std::size_t>(frame)];
    return slot < candidates.size() ? &candidates[slot] : nullptr;
}

std::size_t ClipCandidates::candidateCount() const
{
    std::size_t count = 0;
    for (const FrameCandidates& candidates : frames_)
        count += candidates.size();
    return count;
}

} // namespace bt
