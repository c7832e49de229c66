// The ball's path decided once the whole clip has been seen, from plain candidate lists
// alone: tracklets joined by a global choice, with "no ball" allowed between them.
#pragma once

#include "detect/ball_candidate.h"
#include "settings/follow_options.h"
#include "track/follow/ball_path.h"

#include <optional>
#include <vector>

namespace bt {

// The user's word on where the ball is.
struct PathHints {
    struct BallAt {
        int frame = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct Area {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    std::optional<BallAt> ballAt; // the path passes within a ball's radius of it
    std::optional<Area> area;     // only candidates whose centre lies inside count
};

// Chooses, of all chains of tracklets that do not overlap in time, the one worth most:
// each tracklet brings its value, a join consistent with the motion on both sides (after
// a gap, or at a contact where the velocity changes at once) adds a bonus and keeps one
// segment, any other step starts a new segment, and a jump no ball could make costs.
// Only the chosen tracklets' points are on the path, each with a confidence.
BallPath decidePath(const ClipCandidates& clip, const FollowOptions& options, const PathHints& hints = PathHints());

// The clip's candidates with the hints applied: those outside the area dropped, and one
// added at `ballAt` when no candidate lies within a ball's radius of it there.
ClipCandidates applyHints(const ClipCandidates& clip, const PathHints& hints);

} // namespace bt
