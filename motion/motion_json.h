// "motion.json": the motion fit's figures, in pixels and, with a scale, in metres.
#pragma once

#include "motion/motion_analysis.h"
#include "motion/motion_fit.h"
#include "motion/motion_scale.h"
#include "motion/line_fit.h"

#include <string>

namespace bt {

// The document's text. Every figure the fit or the scale could not give is null, so
// the text is valid JSON whatever the points were.
std::string motionJsonText(const MotionFit& fit, const MotionScale& scale, const TrackReport& report, int frames);

// The document of a whole analysis: the fields above for the main flight (null without
// one), then the model and why, every flight and contact, and the model's own figures.
std::string motionJsonText(const MotionAnalysis& analysis, const TrackReport& report, int frames);

// Writes `text` to `fileName` through a temporary file renamed into place; throws
// OutputError when that fails.
void writeMotionJson(const std::string& text, const std::string& fileName);

} // namespace bt
