// Follow mode's tuning values in one record with named defaults, and the file of
// "name=value" overrides that the key "follow options" names. Each value says what it
// measures: pixels, frames, or a share of the ball's size or of its speed.
#pragma once

#include <string>
#include <vector>

namespace bt {

struct FollowOptions {
    // ---- candidates, per frame ----
    // Candidates kept a frame, the most ball-like first: a noisy frame could give hundreds.
    int candidatesPerFrame = 12;
    // A blob less solid than this (area over its convex hull's) is no ball, blurred or not.
    double minSolidity = 0.6;
    // Width over length below which a blob is a line, not a blurred ball.
    double minElongation = 0.2;

    // ---- tracklets: short runs consistent with a constant acceleration ----
    // How far from the predicted centre the next point may lie: this share of the
    // ball's diameter, plus `linkSpeedShare` of the frame's travel, plus `linkPixels`.
    double linkDiameterShare = 0.5;
    double linkSpeedShare = 0.35;
    double linkPixels = 2.0;
    // Farthest the ball moves between frames before its speed is known, in diameters.
    double firstStepDiameters = 4.0;
    // Frames a tracklet may miss and still go on.
    int linkGapFrames = 2;
    // Largest change of the ball's diameter from one point to the next, as a share.
    double maxSizeChange = 0.35;
    // Largest change of the ball's mean colour from one point to the next, in grey
    // levels (0..255, the largest of blue, green, red).
    double maxColourChange = 70.0;
    // Points a tracklet needs to take part in the path.
    int minTrackletPoints = 3;

    // ---- judging a tracklet ----
    // The evidence a point must bring to be worth reporting (0..1 of ball-likeness after
    // the physical checks): a stretch whose points bring less is left out.
    double pointEvidence = 0.3;
    // Below this speed, in diameters a frame, a foreground tracklet hovers: the
    // background model absorbs a ball that slow, so it is something changing in place.
    double stillSpeedDiameters = 0.06;
    // A foreground tracklet slower than this (diameters a frame) that stays within this
    // many diameters of one spot wanders in place: it hovers too.
    double wanderSpeedDiameters = 0.12;
    double wanderExtentDiameters = 2.0;
    // A ball that strays less than this many diameters a frame over five frames is at
    // rest: a tracklet is cut there, so that the rest is judged apart from the motion.
    double restSpeedDiameters = 0.01;
    // Spread of the diameter along a tracklet (median absolute deviation over the median)
    // a ball shows at most; beyond twice this, none.
    double sizeSpread = 0.12;
    // The centre's scatter about a smooth motion a ball shows at most, as a share of its
    // diameter (plus a pixel for the mask's rounding); beyond twice this, none.
    double jitterDiameterShare = 0.12;
    // The same scatter as a share of the distance the ball goes in a frame (plus half a
    // pixel), up to which a tracklet of seven points or more moves like a ball; beyond
    // twice this it wobbles about like a hand or a head.
    double wobbleSpeedShare = 0.3;

    // Median share of the ring one radius wide around the ball that moves as well, up
    // to which a tracklet flies free; beyond twice this it is part of a larger mover.
    double surroundShare = 0.04;
    // The same for the outer ring, from there out to two diameters from the centre: a
    // hand, an arm or a body around a part of it moves there, the scene behind a ball in
    // flight, rolling or swinging does not.
    double outerSurroundShare = 0.06;
    // Unless it falls freely for this many points or more: nothing held by a hand or hung
    // from a rim falls at one downward acceleration that long (a quarter of a second at
    // 30 fps, as long as a ball takes to fall 30 cm from rest), and the inner ring is not
    // judged. The acceleration must be a ball's: g over its size is 41 diameters a second
    // squared for a basketball (24 cm, the largest ball thrown by hand), 245 for a
    // table-tennis ball; at least this many allows for a diameter measured a quarter too
    // large, and a generated walker's head bobbing measured 22. The outer ring is still
    // judged: a body falling with its head in a jump has the rest of it out there.
    int freeFallPoints = 8;
    double freeFallDiameters = 30.0;

    // A bounce: the ball falls into it and rises out of it faster than this many
    // diameters a frame (more than the centre's noise from frame to frame). Two flights
    // either side of one show the same gravity up to this share of it: the ball's
    // distance to the camera and its blur change from one to the next.
    double bounceSpeedDiameters = 0.15;
    double gravitySpread = 0.25;

    // ---- joining tracklets into the path ----
    // Longest gap, in frames, a join still keeps one segment across.
    int bridgeFrames = 15;
    // What a join consistent with the motion on both sides is worth, in points.
    double joinBonus = 3.0;
    // What a contact (a bounce, a hit, a catch: the velocity changes at one frame) is
    // worth, in points.
    double contactBonus = 1.5;
    // What losing the ball between two runs costs, in points: the five points' evidence
    // (`pointEvidence` each) a ball found again must bring beyond its own, since what is
    // found after the ball was lost may be something else. As much as a contact earns.
    // Runs of a person's parts keep being lost; a ball in the open is seen throughout.
    double breakCost = 1.5;
    // The least confidence one point at least of the path must reach for any of it to be
    // reported: that of a run of six frames (a fifth of a second at 30 fps) as ball-like
    // as can be, 1 - 1/e. A path that is nowhere as sure shows no ball anywhere, only the
    // best of a clip's clutter: a part of a person that moved like a ball for a moment.
    double leastSurePoint = 0.632;

    // ---- the appearance pass ----
    // Least confidence of a segment's end point from which the appearance pass searches.
    double extensionConfidence = 0.5;
    // The ball's radius in the appearance tracker's view, px: a larger ball is scaled down
    // by a whole factor to between this and twice this, which bounds the tracker's cost and
    // a window's memory; a smaller one is kept as it is.
    double appearanceViewRadius = 12.0;
    // The fastest the appearance pass follows the ball, in radii a frame, or its speed
    // where the path handed over where that is faster, times `appearanceSpeedMargin`. A
    // ball half a radius a frame fast uncovers a quarter of its own area each frame, which
    // the background model sees: beyond that the path has it, and a faster step is the
    // tracker jumping to something else.
    double appearanceBlindSpeed = 0.5;
    double appearanceSpeedMargin = 1.5;
    // How far the followed centre may land from where its motion puts it, in radii: the
    // change of velocity a slow ball takes in a frame (gravity on a pendulum's bob or the
    // push of a hand: about 0.1 radius a frame per frame for a football at 30 fps, 0.55
    // for a table-tennis ball in free fall) plus the tracker's own wobble.
    double appearanceAcceleration = 0.5;
    double appearanceJitter = 0.25;
    // The patch of the ball's own colours may grow or shrink by this factor in radius: a
    // slow ball barely changes its distance to the camera within a few seconds, and a ball
    // of which less than 1 / 1.3^2 (about 60%) shows is mostly hidden.
    double appearanceSizeRatio = 1.3;
    // Least overlap of the followed disc's colours with the ball's (1 for the same colours,
    // 0.5 for a disc of which about a quarter shows the ball); the disc must also overlap
    // the ring around it by less, or it looks like the background it lies in.
    double appearanceMinColour = 0.5;
    // Least correlation of the disc's light and shade with the ball's: the light on a ball
    // stays where it is while the ball turns slowly.
    double appearanceMinPattern = 0.5;
    // Going backward, a window of frames cropped to this many radii around the ball each
    // way is kept, in at most this many megabytes (about 90 frames, three seconds at
    // 30 fps, at the view's radius): all the frames the appearance pass keeps.
    double appearanceWindowRadii = 10.0;
    double appearanceWindowMegabytes = 16.0;
    // A ball whose disc changed by at most this many grey levels on average since the
    // tracker last looked has not moved (a tenth of a pixel or less): the tracker is skipped.
    double appearanceStillLevel = 2.0;
    // A run that keeps moving faster than this many radii a frame, on average over this
    // many frames, follows something the background model would have seen (it absorbs a
    // ball only below about 0.12 radius a frame): where the path has no point, that is
    // not a ball hidden from the model but something the path left out, a hand or a
    // person, and the run ends there, those frames dropped. Ten frames are a third of a
    // second at 30 fps: longer than a ball takes to slow from where the model lost it.
    double appearanceSeenSpeed = 0.24;
    int appearanceSeenFrames = 10;
};

// One tuning value: its name in an overrides file and what it means.
struct FollowOptionInfo {
    const char* name;
    const char* meaning;
};

// Every tuning value, in the record's order.
std::vector<FollowOptionInfo> followOptionList();

// Applies the "name=value" lines of `text` (blank lines and lines starting with '#'
// are skipped) to `options`. Throws SettingsError for the key "follow options" naming
// the line of an unknown name or a value that does not convert or is out of range.
void applyFollowOptions(const std::string& text, FollowOptions& options);

// Reads the overrides file at `path` onto the defaults. Throws SettingsError for the key
// "follow options" when it cannot be read or a line is wrong.
FollowOptions readFollowOptions(const std::string& path);

} // namespace bt
