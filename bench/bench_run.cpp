// bench-run: the whole-run benchmark behind `make bench`.
//
//   bench-run OUT_DIR [runs=N] [rows=video]
//
// Makes its clips with the sample-clip tool (H.264 where the writer offers it, else
// MJPG), checks how many frames the tracker processes on each, then times as whole
// processes, alternating, N runs each (default 5, or 3 below 4 cores):
//   (a) decode-only      reads every frame and does nothing else
//   (b) naive-pipeline   the tracker's foreground extraction alone, in one loop
//   (c) ball-tracker     the tracker as shipped
//   (d) motion           the tracker with "track file" and "motion" on
//   (f) follow           the tracker with tracking=follow, which reads every frame
//   (l) learned          (f) with detector=learned, on the 1080p clip, on every core and
//                        under taskset -c 0,1
//   (g) follow           (f) without its appearance pass, on the 1080p clip and the clip
//                        at rest
// and the tracker with its reader thread in the other position from the one (c)
// takes on this machine, and (f) with "annotated video" on over the 1080p clip, on
// every core and, beside (f) itself, on two (taskset -c 0,1). Prints
// a table of medians and peak memory, and the stage timings. Everything, the table
// included (table.txt, runs.csv), goes under OUT_DIR. That the outputs are the same
// either way is for the tests to show (reader_thread_test, annotated_video_file_test).
// With rows=video it runs only what the annotated video's rows need, the same way, and
// prints those rows (video-table.txt).

#include "bench/bench_clips.h"
#include "bench/bench_files.h"
#include "bench/bench_plan.h"
#include "bench/bench_runs.h"
#include "bench/bench_table.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace bt;

namespace fs = std::filesystem;

namespace {

// Follow mode with the annotated video on the 1920x1080 clip, right after its plain run:
// on every core, then its plain and annotated runs on two.
void runAnnotatedRows(BenchPlan& plan, const fs::path& runDir)
{
    runAnnotated(plan.follow, plan.hd1080, runDir);
    runProgram(plan.followTwoCores, plan.hd1080, runDir);
    runAnnotated(plan.followTwoCores, plan.hd1080, runDir, kAnnotatedTwoCores);
}

// Whether the annotated video's memory stays flat, the encoder holding frames of its own:
// once on the clip without a ball and once on the one four times as long, a clip without
// a ball having every frame processed.
void runAnnotatedMemory(BenchPlan& plan, const fs::path& runDir)
{
    plan.longer.processed = plan.longer.plan.frames;
    runAnnotated(plan.follow, plan.noBall, runDir);
    runAnnotated(plan.follow, plan.longer, runDir);
}

using Clock = std::chrono::steady_clock;

// The context as a bench over `runs` rounds starts it.
BenchContext startContext(int runs)
{
    BenchContext context;
    context.runs = runs;
    context.loadBefore = loadAverage();
    return context;
}

// What the context says of the runs once they are over.
void endContext(BenchContext& context, const BenchPlan& plan, const fs::path& runDir, Clock::time_point started)
{
    context.loadAfter = loadAverage();
    context.annotatedVideo = annotatedVideoName(runDir / plan.hd1080.plan.name);
    context.seconds = std::chrono::duration<double>(Clock::now() - started).count();
}

// Prints `table` and writes it to `out / name`, and every run of `clips` to runs.csv.
void writeResults(const fs::path& out, const std::string& name, const std::string& table,
                  const std::vector<Clip*>& clips)
{
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    writeText(out / name, table);
    writeText(out / "runs.csv", runsCsv(std::vector<const Clip*>(clips.begin(), clips.end())));
}

int runBench(const fs::path& out, int runs)
{
    const Clock::time_point started = Clock::now();
    BenchContext context = startContext(runs);
    BenchPlan plan = benchPlan();
    const std::vector<Clip*> clips = {&plan.hd720, &plan.hd1080, &plan.noBall, &plan.longer,
                                      &plan.rest,  &plan.throws, &plan.throwsLonger};
    context.clipFormat = makeClips(out / "clips", clips);
    const fs::path runDir = freshDir(out / "runs");
    for (Clip* clip : plan.timed())
        clip->processed = processedFrames(*clip, freshDir(runDir / "probe" / clip->plan.name));
    // The serial probe of the 1080p clip doubles as its stage timings.
    context.serialStages = readText(runDir / "probe" / plan.hd1080.plan.name / "stdout");
    checkReadsBackWhole(plan.longer, freshDir(runDir / "probe" / plan.longer.plan.name));
    checkReadsBackWhole(plan.rest, freshDir(runDir / "probe" / plan.rest.plan.name));

    // Alternating: every round runs each program once per clip, in a rotated order, so a
    // slow spell of the machine spreads over all of them.
    std::vector<Program> programs = {plan.decode, plan.naive, plan.tracker, plan.other, plan.motion, plan.follow};
    for (int round = 0; round < runs; ++round) {
        for (Clip* clip : plan.timed()) {
            for (const Program& program : programs)
                runProgram(program, *clip, runDir);
            // Right after its plain run, so both meet the machine in the same state.
            if (clip == &plan.hd1080) {
                runProgram(plan.followWithoutPass, *clip, runDir);
                runAnnotatedRows(plan, runDir);
                runProgram(plan.learned, *clip, runDir);
                runProgram(plan.learnedTwoCores, *clip, runDir);
            }
        }
        // The clip where follow mode looks at the frames a second time, priced per frame
        // against classic mode on the clip of the same size (classic mode stops early here).
        runProgram(plan.follow, plan.rest, runDir);
        runProgram(plan.followWithoutPass, plan.rest, runDir);
        std::rotate(programs.begin(), programs.begin() + 1, programs.end());
    }
    // The long clip only tells whether memory stays flat: one run each is enough.
    for (const Program* program : {&plan.naive, &plan.tracker, &plan.motion, &plan.follow})
        runProgram(*program, plan.longer, runDir);
    for (Clip* clip : {&plan.throws, &plan.throwsLonger})
        for (const Program* program : {&plan.tracker, &plan.follow})
            runProgram(*program, *clip, runDir);
    runAnnotatedMemory(plan, runDir);
    const fs::path stagesDir = freshDir(runDir / "stages");
    runIn({STAGE_TIMES_BIN, plan.hd1080.path, "threaded"}, stagesDir);
    context.threadedStages = readText(stagesDir / "stdout");

    endContext(context, plan, runDir, started);
    writeResults(out, "table.txt", benchTable(plan, context), clips);
    return 0;
}

// The annotated video's rows alone: the same runs in the same order as in runBench.
int runVideoRows(const fs::path& out, int runs)
{
    const Clock::time_point started = Clock::now();
    BenchContext context = startContext(runs);
    BenchPlan plan = benchPlan();
    const std::vector<Clip*> clips = {&plan.hd1080, &plan.noBall, &plan.longer};
    context.clipFormat = makeClips(out / "clips", clips);
    const fs::path runDir = freshDir(out / "runs");
    for (int round = 0; round < runs; ++round) {
        runProgram(plan.follow, plan.hd1080, runDir);
        runAnnotatedRows(plan, runDir);
    }
    runAnnotatedMemory(plan, runDir);
    endContext(context, plan, runDir, started);
    writeResults(out, "video-table.txt", videoTable(plan, context), clips);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-run OUT_DIR [runs=N] [rows=video]\n");
        return 2;
    }
    int runs = cv::getNumberOfCPUs() >= 4 ? 5 : 3;
    bool videoRows = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("runs=", 0) == 0 && std::atoi(arg.c_str() + 5) > 0) {
            runs = std::atoi(arg.c_str() + 5);
        } else if (arg == "rows=video") {
            videoRows = true;
        } else {
            std::fprintf(stderr, "bench-run: unknown argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    try {
        const fs::path out = fs::absolute(argv[1]);
        fs::create_directories(out);
        return videoRows ? runVideoRows(out, runs) : runBench(out, runs);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "\nbench-run: FAILED: %s\n", failure.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\nbench-run: %s\n", error.what());
        return 1;
    }
}
