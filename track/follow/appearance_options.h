// The appearance extension's tuning, each value with what it means for the ball.
#pragma once

namespace bt {

struct AppearanceOptions {
    // The ball's radius in the tracker's view, px: a larger ball is scaled down by a whole
    // factor to between it and twice it, which bounds the tracker's cost and the memory of
    // a window; a smaller one is kept as it is.
    float viewRadius = 12.0f;
    // A ball the background model cannot see moves slowly: at most this many radii a frame,
    // or the anchor's own speed where that is faster, times speedMargin.
    float blindSpeedRadii = 0.25f;
    float speedMargin = 1.5f;
    // How far the tracked centre may land from where the motion model puts it, in radii:
    // the change of velocity a slow ball takes in a frame (gravity on a pendulum's bob or a
    // push of a hand: about 0.1 radius a frame per frame for a football at 30 fps, 0.55 for
    // a table-tennis ball in free fall), plus the tracker's own wobble.
    float accelerationRadii = 0.5f;
    float jitterRadii = 0.25f;
    // The patch of the ball's own colours may grow or shrink by this factor in radius from
    // the anchor's: a slow ball barely changes its distance to the camera within a few
    // seconds, and a ball of which less than 1 / 1.3² (about 60%) shows is mostly hidden.
    float sizeRatio = 1.3f;
    // The disc must keep this overlap with the ball's colours (1 for the same colours, 0.5
    // for a disc of which about a quarter shows the ball), and overlap the ring around it
    // by less: a ball stands apart from what lies around it ...
    double minBallColour = 0.5;
    // ... and this correlation with its pattern of light and shade (the light on a ball
    // stays where it is while the ball turns slowly).
    double minPattern = 0.5;
    // Going backward, a window of frames cropped to this many radii around the ball each
    // way is kept, in at most this many bytes (about 90 frames, three seconds at 30 fps,
    // at the view's radius); a window's crops are all the frames the pass keeps.
    float windowRadii = 10.0f;
    double windowBytes = 16e6;
    // A ball whose disc changed by at most this many grey levels on average since the
    // tracker last looked has not moved (a tenth of a pixel or less): the tracker is skipped.
    double stillLevel = 2.0;
};

} // namespace bt
