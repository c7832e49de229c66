// The bench's clips: made once with the sample-clip tool, and checked to be what the
// figures assume before anything is timed.
#pragma once

#include "bench/bench_plan.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bt {

// Makes every clip in `clipDir` (a clip made with the same arguments is kept), in H.264
// if the writer takes it, else in MJPG; returns the codec and extension used.
std::string makeClips(const std::filesystem::path& clipDir, const std::vector<Clip*>& clips);

// Frames the tracker processes on the clip, from stage-times; throws BenchFailure for a
// clip that reads back short or that the tracker would leave early.
int processedFrames(const Clip& clip, const std::filesystem::path& workDir);

// Throws BenchFailure unless decoding the clip gives every frame of its plan.
void checkReadsBackWhole(const Clip& clip, const std::filesystem::path& workDir);

} // namespace bt
