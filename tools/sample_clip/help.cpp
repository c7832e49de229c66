/*
 * Holds the tool's usage text as one constant string and hands it out through a single function.
 * The text is fixed when the program is built: no default in it is computed or looked up, so a
 * changed key, default or output column has to be changed here by hand as well. It serves both as
 * the list of keys and as the description of the truth files' columns and fields, so people who
 * read those files depend on it too.
 */
#include "tools/sample_clip/help.h"

namespace bt::clip {

// Returns a pointer to a string literal, which lives as long as the program, so the caller must
// neither free nor modify it. Nothing is formatted or allocated on the way, and repeated calls
// give the same text. main prints it with fputs, which adds no newline of its own, so the one at
// the end of the literal is what finishes the last line. Because fputs does not interpret its
// text, a percent sign could be added here as it is; passing the result to printf as a format
// would change that.
const char* helpText()
{
   // A raw literal, so line breaks and indentation appear exactly as typed and backslashes are not
   // escapes. Text starts right after the opening parenthesis to avoid a blank first line, and a
   // closing parenthesis directly followed by a double quote would end it early. As a check on the
   // formulas, the defaults give exit = 60 - 6 = 54, x0 = 640 - 24 - 10 = 606, x1 = 34 and
   // intercept = 180 - 32 = 148, so the line starts at y = 208.6. The ballistic launch_y is 326
   // and its peak 90, a rise of 236 px.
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
  shading=flat               flat: the original ball, light core to an orange rim; lit: an
                             orange ball lit from one side and the front, darker towards
                             the other side and the rim (light=135 degrees, 0 from the right,
                             90 from above); with any path or scene
  background=textured        textured: the default scene; plain: one even light grey wall

Scenes: scene=NAME composes a clip of its own and takes no path, distractor, enter, exit
or resize_at (giving one is an error). The defaults are fps=30 and the frames below;
width, height, radius, blur, shading, background, noise, flicker, occ_*, codec, seed and
ball=0 (the scenery alone) apply as above. Motion is exact in continuous time: each
frame shows the ball at t = frame / fps, and blurred frames average renders at times
spread over the frame's interval. Gravity defaults to a 24 cm ball's (9.81 m/s^2 at
2 * radius px per 24 cm) unless said otherwise.
  scene=rim        frames=90: a shot from the lower right strikes the near end of a hoop's
                   rim, bounces back up and away out of the picture; the net swings,
                   damped, from the hit on. gravity, restitution=0.6 (normal part kept)
  scene=foliage    frames=75: a bush of leaves moving in the wind on the left; the ball
                   lies still on the floor for rest=1 s, then is thrown up and out to the
                   right. gravity
  scene=crossing   frames=60: two balls of the same size and look thrown in arcs from
                   either side, crossing near the middle; the truth is the one thrown
                   from the left. gravity
  scene=shuttle    frames=75 radius=5 blur=24: a small fast ball in a rally, hit back at
                   either side (vx=850 px/s at width 640, gravity=0.9*height), while a
                   person-sized figure walks slowly in the middle
  scene=walker     frames=120: a ball thrown right to left leaves the picture; 0.4 s
                   later a person walks in from the right and across
  scene=rest       frames=240: the ball lies still for rest=1 s, is thrown up to the
                   left, bounces lower and lower (restitution=0.55, gravity=2.5*height),
                   rolls slowing by deceleration=0.12*width px/s^2 and lies still to the end
  scene=throws     frames=240: throws=4 throws like the default ballistic one, one in each
                   equal stretch of the clip, alternating in direction, the ball gone in
                   between
  scene=bounces    frames=90: a ball from launch_x=0.08*width launch_y=0.15*height with
                   vx=0.2*width vy=0 px/s bouncing on floor_y=height-radius-4 under
                   gravity=2.5*height px/s^2, keeping restitution=0.8 of its normal speed;
                   once a bounce would rise under radius/20 px it rolls (deceleration=
                   0.15*width) and rests
  scene=pendulum   frames=150: a damped pendulum from pivot_x=width/2 pivot_y=0 on
                   length=0.6*height, amplitude=30 degrees, period=2 s (the damped period),
                   damping=0.05 (the damping ratio): angle = amplitude * exp(-t / decay) *
                   cos(2 pi t / period), decay = 1 / (damping * natural frequency)
  scene=rolling    frames=90: a ball rolling from launch_x=0.1*width launch_y=0.75*height at
                   vx=0.5*width px/s, slowing by deceleration=0.2*width px/s^2 to rest

Scene truth: OUT.csv has one row per frame, frame,visible,x,y,r,motion,piece,contact:
the labels columns (visible when at least half of the main ball shows; x,y,r empty
otherwise), then the main ball's motion (rest, flight, roll, swing; empty when it is
not in the clip), the index of its piece of motion, and contact=1 on the frame nearest
each contact (a bounce, the rim, a hit, a launch). OUT.truth.json holds the whole
clip's truth: radius_px and diameter_px as drawn; pieces (motion, start_s, end_s,
first_frame, last_frame, position, velocity and acceleration at the start); flights
(piece, frames, visible_frames, gravity_px_s2, launch speed and angle); rolling
(piece, frames, deceleration_px_s2); contacts (frame, time_s, surface, the pieces
either side, the surface normal, speeds before and after, their normal parts and
restitution, their ratio); other_balls (their pieces); and per scene hoop, foliage,
person, still_until_s, pendulum (period_s, damping_ratio, decay_time_s,
amplitude_deg, length_px, pivot_px), throws.
)";
}

} // namespace bt::clip
