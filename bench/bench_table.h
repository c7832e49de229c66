// The bench's table of medians and peak memory, and the CSV of every timed run.
#pragma once

#include "bench/bench_plan.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bt {

// What the table says about the bench run besides the clips' runs.
struct BenchContext {
    int runs = 0;               // timed runs per program and clip
    std::string clipFormat;     // codec and extension of the clips
    std::string loadBefore;     // one-minute load averages
    std::string loadAfter;
    std::string annotatedVideo; // the annotated run's video and codec
    std::string serialStages;   // stage-times' output, serial and threaded
    std::string threadedStages;
    double seconds = 0.0;       // the whole bench
};

// The table, one line per row, each ending in a newline.
std::string benchTable(const BenchPlan& plan, const BenchContext& context);
// The annotated video's rows alone, under the same first line.
std::string videoTable(const BenchPlan& plan, const BenchContext& context);

// Every timed run of `clips` as CSV: clip, program, run, wall s, cpu s, peak rss kB.
std::string runsCsv(const std::vector<const Clip*>& clips);

} // namespace bt
