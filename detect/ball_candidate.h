// A ball-like thing seen on one frame, as plain data: what any detector hands the path
// decision. A few dozen bytes each, so a whole clip's candidates can be kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bt {

// Which detector saw a candidate; the path decision may weigh them differently.
enum class CandidateSource : std::uint8_t {
    Foreground = 0, // a ball-like blob of the background model's mask
    Followed = 1,   // the per-frame stage's pick near its prediction (shadow, colour, core)
    Appearance = 2, // the ball's look followed where the background model is blind
    Learned = 3,    // a trained detector
};

// Whether a candidate of `source` is one of the background model's blobs: what the model
// saw, not a look followed or a network's detection.
inline bool fromBackgroundModel(CandidateSource source)
{
    return source == CandidateSource::Foreground || source == CandidateSource::Followed;
}

// What was measured of one candidate. Lengths in pixels of the decoded frame.
struct BallCandidate {
    float x = 0.0f;        // centre, x right
    float y = 0.0f;        // centre, y down
    float diameter = 0.0f; // the ball's width across its motion (a streak's short side)
    float length = 0.0f;   // its extent along its long axis; above `diameter` for a streak
    float angle = 0.0f;    // direction of the long axis, radians, in [0, pi)
    float extent = 0.0f;   // its width on the unblurred mask less what the blur adds; 0 unknown
    float solidity = 0.0f; // blob area over its convex hull's, 0..1
    float motion = 0.0f;   // local change: the background model's mask inside the ball, 0..255
    float surround = 0.0f; // share of the ring one radius wide around the ball that moves too, 0..1
    // The same for each eighth of the ring, 0..15 in four bits each (see ringShare).
    std::uint32_t ringSectors = 0;
    float score = 0.0f;    // how ball-like the detector found it, 0..1
    std::uint8_t colour[3] = {0, 0, 0}; // mean blue, green, red inside the ball
    CandidateSource source = CandidateSource::Foreground;
    float measuredX = 0.0f;        // the centre measured from the picture to a fraction of a pixel,
    float measuredY = 0.0f;        // and the diameter measured with it; 0 where the picture
    float measuredDiameter = 0.0f; // gave no still ball's edge (see measureBall)
    // The eighths of the outer ring, from where that ring ends out to two diameters from
    // the centre, as `ringSectors`: a hand or an arm around a part of it moves there.
    std::uint32_t outerSectors = 0;
};

// Eighths of the ring around a candidate.
inline constexpr int kRingSectors = 8;

// The share of eighth `sector` of a ring's sectors that moves, 0..1; eighth k spans the
// directions from k * 45 to (k + 1) * 45 degrees, measured from +x towards +y.
inline float sectorShare(std::uint32_t sectors, int sector)
{
    return static_cast<float>((sectors >> (4 * sector)) & 0xFu) / 15.0f;
}

inline float ringShare(const BallCandidate& candidate, int sector)
{
    return sectorShare(candidate.ringSectors, sector);
}

// The same for the outer ring.
inline float outerShare(const BallCandidate& candidate, int sector)
{
    return sectorShare(candidate.outerSectors, sector);
}

// One frame's candidates, in no particular order.
using FrameCandidates = std::vector<BallCandidate>;

// The candidates of every frame of a clip, frame 0 first; frames keep their places even
// when they have no candidate.
class ClipCandidates {
public:
    // Appends the next frame's candidates.
    void addFrame(const FrameCandidates& candidates);
    // Adds one candidate to an existing frame (a later pass's find).
    void addToFrame(int frame, const BallCandidate& candidate);
    // Number of frames added.
    int frameCount() const { return static_cast<int>(frames_.size()); }
    // The candidates of `frame`; empty for a frame outside the clip.
    const FrameCandidates& frame(int frame) const;
    // Candidate `slot` of `frame`, to be completed by a later measurement; null where
    // there is none.
    BallCandidate* candidate(int frame, std::size_t slot);
    // Candidates over all frames.
    std::size_t candidateCount() const;
    // Frames a second of the clip's time, 0 when unknown: what turns a motion in pixels a
    // frame into one the ball's physics bounds.
    double frameRate() const { return frameRate_; }
    void setFrameRate(double rate) { frameRate_ = rate; }

private:
    std::vector<FrameCandidates> frames_;
    double frameRate_ = 0.0;
    FrameCandidates none_; // what frame() gives outside the clip
};

} // namespace bt
