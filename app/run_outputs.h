// Every output of a run, chosen once at start-up, fed together and finished together.
#pragma once

#include "outputs/frame_output.h"

#include <memory>
#include <optional>
#include <vector>

namespace bt {

class RunOutputs {
public:
    explicit RunOutputs(std::vector<std::unique_ptr<FrameOutput>> outputs);

    // Gives each output the frame as detected.
    void detected(const FrameDetection& detection);
    // Where the tracker shows its decisions: the output that watches them (debug mode's
    // snapshots), else no one.
    TrackHooks& hooks() { return *hooks_; }
    // Tells each output the tracker took the frame.
    void tracked(TrackStep step);
    // Gives each output the frame with its point.
    void add(const FrameRecord& record);
    // The outputs, in the order they are finished.
    const std::vector<std::unique_ptr<FrameOutput>>& all() const { return outputs_; }
    // Completes every output, even after one has failed, and returns the first failure.
    std::optional<OutputError> finish(const RunSummary& summary);

private:
    std::vector<std::unique_ptr<FrameOutput>> outputs_;
    TrackHooks quiet_;
    TrackHooks* hooks_ = &quiet_;
};

} // namespace bt
