#include "tools/sample_clip/help.h"

namespace bt::clip {

const char* helpText()
{
   return R"(usage: make-sample-clip OUT [key=value ...]

Writes a deterministic synthetic clip OUT of a shaded ball crossing a static
textured scene, and its ground truth as OUT.csv.

Keys and defaults:
  width=640 height=360 frames=60 fps=25 radius=12
  enter=5 exit=frames-6      first and last frame (inclusive) with the ball
  ball=1                     ball=0 writes the scene only
  x0=width-2*radius-10       centre x at `enter`, moving linearly to
  x1=2*radius+10             centre x at `exit`
  slope=0.1 intercept=height/2-slope*width/2   centre y = slope*x + intercept
  path=line                  line (the keys above) or ballistic (the keys below)
  launch_x=width-2*radius-10 launch_y=height-2*radius-10   centre at `enter`
  vx vy                      launch velocity in px/s, image axes (y grows downward);
                             by default the ball flies right to left, like the line,
                             peaks at height/4 and is back at launch height at `exit`
  gravity                    px/s^2 downward; default from the same peak
  Ballistic centres use time (frame - enter) / fps.
  path=straight              from (x0,y0) to (x1,y1) at a steady pace; y0=y1=height/2
  path=bounce                ballistic, bouncing on the floor at floor_y=height-radius-4
                             with restitution=0.8 of the vertical speed kept
  path=pendulum              swinging from pivot_x=width/2 pivot_y=0 on length=height*0.6,
                             amplitude=30 degrees, period=2 seconds
  blur=1                     sub-frame renders averaged into each frame (motion blur
                             over the whole frame interval)
  distractor=none            ball: a second ball, slab: a grey slab (2 x 4 d_size),
                             moving from (d_x0,d_y0) to (d_x1,d_y1) between enter and exit;
                             d_size=radius
  occ_x occ_y occ_w=0 occ_h  a grey occluder in front of the ball
  flicker=0                  each frame's brightness scaled by 1 + flicker * u, u in [-1, 1]
  truth=centres              centres: OUT.csv is frame,x,y for drawn frames; labels: one
                             row per frame, frame,visible,x,y,r, visible when at least half
                             of the ball shows
  noise=0 seed=1             uniform per-pixel noise in [-noise, noise]
  codec=FFV1                 any fourcc; FFV1 falls back to MJPG if refused
  resize_at=-1               if >= 0, frames from there on are half size
)";
}

} // namespace bt::clip
