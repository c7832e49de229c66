// Running the bench's programs as whole processes, and the figures of their runs.
#pragma once

#include "bench/bench_plan.h"
#include "bench/timed_process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bt {

// Runs `argv` in `workDir`, its console into the files "stdout" and "stderr" there.
TimedRun runIn(const std::vector<std::string>& argv, const std::filesystem::path& workDir);

// One timed run of `program` on `clip` in a fresh folder under `runDir`, kept with the
// clip's runs; throws BenchFailure unless it ends with status 0.
TimedRun runProgram(const Program& program, Clip& clip, const std::filesystem::path& runDir);

// One timed run of `tracker` with its settings and "annotated video" on, kept under
// `column`; the video is kept in the clip's run folder. Throws BenchFailure when it fails
// or writes no video.
TimedRun runAnnotated(const Program& tracker, Clip& clip, const std::filesystem::path& runDir,
                      const std::string& column = kAnnotated);

// The video the last annotated run kept in `clipRunDir`, with the codec it reads back with.
std::string annotatedVideoName(const std::filesystem::path& clipRunDir);

// The median of one measure of the runs (&TimedRun::wallSeconds, ...), 0 for none.
double medianOf(const std::vector<TimedRun>& runs, double TimedRun::*measure);
// The median wall time of the runs, 0 for none.
double medianWall(const std::vector<TimedRun>& runs);
// The median CPU time: on a busy machine it moves less than the wall time.
double medianCpu(const std::vector<TimedRun>& runs);
// The largest peak resident memory of the runs, in MB.
double peakRssMb(const std::vector<TimedRun>& runs);

} // namespace bt
