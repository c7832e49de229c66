// The motion analysis as a per-frame output: collects the accepted points and writes
// "motion.json", "motion.png" and "ball_path.png" once the loop is over.
#pragma once

#include "outputs/frame_output.h"
#include "motion/motion_analysis.h"
#include "motion/motion_fit.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace bt {

struct MotionOptions {
    MotionTiming timing;
    int blurKernel = 1; // the frame's Gaussian blur before the background model
    std::optional<double> ballDiameterMetres;
    std::optional<double> pixelsPerMetre;
    MotionModel model = MotionModel::Auto;
    int missedFrames = 5;                       // a longer run of missing frames is a gap
    std::optional<double> pendulumLengthMetres = std::nullopt;
};

class MotionOutput : public FrameOutput {
public:
    explicit MotionOutput(const MotionOptions& options);

    // Keeps the first frame and, for an accepted point, its time, centre, segment and
    // the ball's size; nothing else per frame.
    void add(const FrameRecord& record) override;
    // Analyses every accepted point (flights, contacts, the model) and writes the
    // pictures (skipped when they cannot be written) and "motion.json" (OutputError
    // when it cannot).
    void finish(const RunSummary& summary) override;

private:
    MotionOptions options_;
    cv::Mat firstFrame_;
    std::vector<TrackPoint> points_;
};

} // namespace bt
