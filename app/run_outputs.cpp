/*
 * Passes each step of a run on to the outputs in their stored order. At most one output is given
 * the tracker's hooks. An OutputError raised while finishing is held until the remaining outputs
 * have had their turn.
 */
#include "app/run_outputs.h"

namespace bt {

RunOutputs::RunOutputs(std::vector<std::unique_ptr<FrameOutput>> outputs) : outputs_(std::move(outputs))
{
    // The first output that offers hooks gets them; later ones are not asked.
    for (const std::unique_ptr<FrameOutput>& output : outputs_)
        if (TrackHooks* watching = output->hooks()) {
            hooks_ = watching;
            break;
        }
}

void RunOutputs::detected(const FrameDetection& detection)
{
    for (const std::unique_ptr<FrameOutput>& output : outputs_)
        output->detected(detection);
}

void RunOutputs::tracked(TrackStep step)
{
    for (const std::unique_ptr<FrameOutput>& output : outputs_)
        output->tracked(step);
}

void RunOutputs::add(const FrameRecord& record)
{
    for (const std::unique_ptr<FrameOutput>& output : outputs_)
        output->add(record);
}

std::optional<OutputError> RunOutputs::finish(const RunSummary& summary)
{
    std::optional<OutputError> failure;
    for (const std::unique_ptr<FrameOutput>& output : outputs_) {
        try {
            output->finish(summary);
        } catch (const OutputError& error) {
            // Later failures are dropped, so the outputs' order decides which one is reported.
            if (!failure)
                failure = error;
        }
    }
    return failure;
}

} // namespace bt
