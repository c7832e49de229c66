/*
 * Turns the runs stored on each clip into text: the full table, a shorter one for the annotated
 * video, and a CSV with a line per run. The section functions look runs up by clip and program
 * name, reduce them to median times or peak memory, and add finished lines to one Table, whose
 * text is returned at the end. Nothing is timed here, so the runs and the context must be complete
 * before a table is asked for. A section that needs a program which was not run on its clip throws
 * and no table comes out.
 */
#include "bench/bench_table.h"

#include "bench/bench_runs.h"

#include <opencv2/core.hpp>

#include <cstdio>

namespace bt {

namespace {

// Takes doubles only, so the pattern may hold only floating-point conversions: a frame count goes
// through "%6.0f", not "%d". Arguments the pattern does not use are ignored, which is what makes
// the defaults work. Text beyond 255 characters is cut off.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// Text already as wide as the column comes back whole, not cut, so a long label pushes the rest of
// its row to the right.
std::string padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Collects the table's lines.
class Table {
public:
    // Adds the newline itself, so callers pass a line without one; an empty string gives a blank
    // line.
    void say(const std::string& line) { text_ += line + "\n"; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Uses at() because the clip is const and a missing program must not pass as zero seconds: it
// throws std::out_of_range. The reference points into the clip's own map.
const std::vector<TimedRun>& runsOf(const Clip& clip, const std::string& program)
{
    return clip.runs.at(program);
}

// Frames per second divide by the frames each program really went through, while the last two
// columns divide run times. With 300 frames, 150 of them processed, a = 2 s and c = 3 s, the row
// shows 150 fps and 50 fps, yet (c)/(a) is 1.50 and not 3.
void speedRows(Table& table, const BenchPlan& plan)
{
    const std::string otherColumn = plan.trackerThreaded ? "serial fps" : "threaded fps";
    table.say(padded("clip", 20) + "frames  processed   (a) fps   (b) fps   (c) fps  " + padded(otherColumn, 13)
              + "(c)/(b)  (c)/(a)");
    for (const Clip* clip : plan.timed()) {
        const double a = medianWall(runsOf(*clip, plan.decode.name));
        const double b = medianWall(runsOf(*clip, plan.naive.name));
        const double c = medianWall(runsOf(*clip, plan.tracker.name));
        const double o = medianWall(runsOf(*clip, plan.other.name));
        table.say(padded(clip->plan.label, 20) + format("%6.0f  %9.0f", clip->plan.frames, clip->processed)
                  + format("  %8.1f  %8.1f", clip->plan.frames / a, clip->plan.frames / b)
                  + format("  %8.1f  %12.1f", clip->processed / c, clip->processed / o)
                  + format("  %7.2f  %7.2f", c / b, c / a));
    }
    table.say("fps: frames a program went through per second of its whole run; (a) and (b) read every");
    table.say("frame, the tracker stops after the processed ones. Ratios are of the median run times.");
}

// Both programs are the tracker on the same clip, so whole run times compare directly, with no
// division by frames.
void motionRows(Table& table, const BenchPlan& plan)
{
    table.say("(d) is (c) with \"track file\" and \"motion\" on: track.csv, the fit, motion.json and its pictures");
    table.say(padded("clip", 20) + "   (c) s    (d) s  (d)/(c)");
    for (const Clip* clip : plan.timed()) {
        const double c = medianWall(runsOf(*clip, plan.tracker.name));
        const double d = medianWall(runsOf(*clip, plan.motion.name));
        table.say(padded(clip->plan.label, 20) + format("  %6.2f   %6.2f  %7.3f", c, d, d / c));
    }
}

// Follow mode reads every frame where classic mode may stop: compare time per frame.
void followRows(Table& table, const BenchPlan& plan)
{
    table.say("(f) is (c) with tracking=follow");
    table.say(padded("clip", 20) + "frames   (c) ms/fr   (f) ms/fr   (f)/(c) per frame");
    for (const Clip* clip : plan.timed()) {
        // Each time is divided by its own frame count: processed frames for (c), the whole clip
        // for (f). With 3 s over 150 processed frames and 7.5 s over all 300, that is 20 and 25
        // ms, a ratio of 1.25 where the plain times would give 2.5.
        const double c = medianWall(runsOf(*clip, plan.tracker.name)) * 1000.0 / clip->processed;
        const double f = medianWall(runsOf(*clip, plan.follow.name)) * 1000.0 / clip->plan.frames;
        table.say(padded(clip->plan.label, 20)
                  + format("%6.0f  %10.2f  %10.2f  %10.2f", clip->plan.frames, c, f, f / c));
    }
    // Classic mode leaves this clip early; its time per frame on the clip of the same size
    // is the measure.
    const double c = medianWall(runsOf(plan.hd1080, plan.tracker.name)) * 1000.0 / plan.hd1080.processed;
    const double f = medianWall(runsOf(plan.rest, plan.follow.name)) * 1000.0 / plan.rest.plan.frames;
    table.say(padded(plan.rest.plan.label, 20)
              + format("%6.0f  %10.2f  %10.2f  %10.2f", plan.rest.plan.frames, c, f, f / c)
              + "   ((c) of 1920x1080: it stops early here)");
}

// The learned detector runs a network on every frame: frames per second, decoding included.
void learnedRows(Table& table, const BenchPlan& plan)
{
    const Clip& clip = plan.hd1080;
    const double f = medianWall(runsOf(clip, plan.follow.name));
    const double all = medianWall(runsOf(clip, plan.learned.name));
    // Wall time gives the fps and CPU time the last column; CPU time adds up over threads, so it
    // can exceed the wall time on several cores. The two medians are taken separately and may come
    // from different runs.
    const double two = medianWall(runsOf(clip, plan.learnedTwoCores.name));
    table.say("(l) is (f) with detector=learned on " + clip.plan.label + ", decoding included");
    table.say("                        fps    cpu s");
    table.say(format("  (f) every core    %7.1f  %7.1f", clip.plan.frames / f, medianCpu(runsOf(clip, plan.follow.name))));
    table.say(format("  (l) every core    %7.1f  %7.1f", clip.plan.frames / all, medianCpu(runsOf(clip, plan.learned.name))));
    table.say(format("  (l) taskset 0,1   %7.1f  %7.1f", clip.plan.frames / two,
                     medianCpu(runsOf(clip, plan.learnedTwoCores.name))));
}

// The appearance pass reads the frames where the ball was not seen a second time: its
// cost is follow mode with it less follow mode without it, over every frame of the clip.
void appearancePassRows(Table& table, const BenchPlan& plan)
{
    table.say("(g) is (f) without the appearance pass; the pass is (f) - (g), per frame of the clip");
    table.say(padded("clip", 20) + "  (c) ms/fr   (g) ms/fr   (f) ms/fr   pass ms/fr   pass/(c)   (f)/(c)"
              + "   (g) MB   (f) MB");
    // Classic mode leaves the clip at rest early: its time per frame on the clip of the
    // same size is the measure there too.
    const double c = medianWall(runsOf(plan.hd1080, plan.tracker.name)) * 1000.0 / plan.hd1080.processed;
    // Only these two clips have runs without the pass; another clip in this list would make runsOf
    // throw.
    for (const Clip* clip : {&plan.hd1080, &plan.rest}) {
        const double frames = clip->plan.frames;
        const double g = medianWall(runsOf(*clip, plan.followWithoutPass.name)) * 1000.0 / frames;
        const double f = medianWall(runsOf(*clip, plan.follow.name)) * 1000.0 / frames;
        // With c = 20, g = 25 and f = 30 ms per frame, the pass costs 5 ms, 0.25 of (c), and
        // (f)/(c) is 1.50. The pass is a difference of two medians, so noise can push a small one
        // below zero.
        table.say(padded(clip->plan.label, 20) + format("  %9.2f   %9.2f   %9.2f", c, g, f)
                  + format("   %10.2f   %8.2f   %7.2f", f - g, (f - g) / c, f / c)
                  + format("   %6.1f   %6.1f", peakRssMb(runsOf(*clip, plan.followWithoutPass.name)),
                           peakRssMb(runsOf(*clip, plan.follow.name))));
    }
}

// Memory is the largest peak among the runs, not a median. The longest clip has a single run per
// program, the other two one per round.
void memoryRows(Table& table, const BenchPlan& plan)
{
    table.say("peak resident memory            (b) MB    (c) MB   (c)/(b)    (d) MB   (d)/(c)    (f) MB   (f)/(c)");
    for (const Clip* clip : {&plan.hd1080, &plan.noBall, &plan.longer}) {
        const double b = peakRssMb(runsOf(*clip, plan.naive.name));
        const double c = peakRssMb(runsOf(*clip, plan.tracker.name));
        const double d = peakRssMb(runsOf(*clip, plan.motion.name));
        const double f = peakRssMb(runsOf(*clip, plan.follow.name));
        table.say(padded(clip->plan.label + format(", %.0f fr", clip->plan.frames), 30)
                  + format("%8.1f  %8.1f  %8.2f", b, c, c / b) + format("  %8.1f  %8.2f", d, d / c)
                  + format("  %8.1f  %8.2f", f, f / c));
    }
    // A ratio near 1 means the tracker's memory does not grow with the length of the clip.
    table.say(format("(c) on the no-ball clip four times as long: %.2f times the memory",
                     peakRssMb(runsOf(plan.longer, plan.tracker.name))
                         / peakRssMb(runsOf(plan.noBall, plan.tracker.name))));
    // Follow mode keeps every frame's candidates: a few dozen bytes each.
    const double one = peakRssMb(runsOf(plan.throws, plan.follow.name));
    // The throw clips are run with the tracker and follow mode only, so they get lines of their
    // own here instead of rows in the loop above, which also needs (b) and (d).
    const double four = peakRssMb(runsOf(plan.throwsLonger, plan.follow.name));
    table.say(format("(f) on four throws in a clip four times as long: %.2f times the memory of one throw "
                     "(%.1f MB, %.1f MB)",
                     four / one, one, four));
    table.say(format("(c) on the same two clips: %.1f MB, %.1f MB", peakRssMb(runsOf(plan.throws, plan.tracker.name)),
                     peakRssMb(runsOf(plan.throwsLonger, plan.tracker.name))));
}

// One pair of rows: the follow runs without and with the video.
void annotatedPair(Table& table, const Clip& clip, const std::string& cores, const std::string& plainColumn,
                   const std::string& annotatedColumn)
{
    const std::vector<TimedRun>& plainRuns = runsOf(clip, plainColumn);
    const std::vector<TimedRun>& annotatedRuns = runsOf(clip, annotatedColumn);
    const double plain = medianWall(plainRuns);
    const double annotated = medianWall(annotatedRuns);
    const double plainCpu = medianCpu(plainRuns);
    const double annotatedCpu = medianCpu(annotatedRuns);
    // Every frame is read in follow mode.
    table.say(padded("  " + cores + " without", 24)
              + format("%7.1f  %7.1f  %7.1f", clip.plan.frames / plain, peakRssMb(plainRuns), plainCpu));
    // Only this second row carries ratios, each the run with the video over the run without: 5 s
    // against 4 s gives a time ratio of 1.25. A CPU ratio well above the time ratio means the
    // extra work ran largely beside the rest.
    table.say(padded("  " + cores + " with", 24)
              + format("%7.1f  %7.1f  %7.1f", clip.plan.frames / annotated, peakRssMb(annotatedRuns), annotatedCpu)
              + format("  %11.2f  %10.2f  %13.2f", annotated / plain, annotatedCpu / plainCpu,
                       peakRssMb(annotatedRuns) / peakRssMb(plainRuns)));
}

// Shared by both tables, so it may read only runs that the video-only bench makes too: the plain
// and annotated follow runs on the 1080p clip, and the annotated ones on the two no-ball clips.
void annotatedRows(Table& table, const BenchPlan& plan, const std::string& video)
{
    const Clip& hd1080 = plan.hd1080;
    table.say("(f) with \"" + std::string(kAnnotated) + "=true\" on " + hd1080.plan.label + ", writing " + video
              + ":");
    table.say("                        (f) fps   (f) MB    cpu s   time ratio   cpu ratio   memory ratio");
    annotatedPair(table, hd1080, std::to_string(cv::getNumberOfCPUs()) + " cores", plan.follow.name, kAnnotated);
    annotatedPair(table, hd1080, "2 cores", plan.followTwoCores.name, kAnnotatedTwoCores);
    // These two clips are compared under the annotated column alone, so memory that grows with the
    // length of the video shows here.
    table.say(format("  on the no-ball clip four times as long: %.2f times the memory (%.1f MB, %.1f MB)",
                     peakRssMb(runsOf(plan.longer, kAnnotated)) / peakRssMb(runsOf(plan.noBall, kAnnotated)),
                     peakRssMb(runsOf(plan.noBall, kAnnotated)), peakRssMb(runsOf(plan.longer, kAnnotated))));
}

// The first line: the machine, the clips, the runs and the load.
void headline(Table& table, const BenchContext& context)
{
    table.say("make bench: " + std::to_string(cv::getNumberOfCPUs()) + " CPUs, OpenCV threads "
              + std::to_string(cv::getNumThreads()) + ", clips " + context.clipFormat + ", median of "
              + std::to_string(context.runs) + " runs, load average " + context.loadBefore + " before and "
              + context.loadAfter + " after");
}

} // namespace

// Leaves the stage timings and the processed counts alone, since the video-only bench does not
// measure them.
std::string videoTable(const BenchPlan& plan, const BenchContext& context)
{
    Table table;
    headline(table, context);
    table.say("");
    annotatedRows(table, plan, context.annotatedVideo);
    table.say(format("video rows took %.0f s", context.seconds));
    return table.text();
}

std::string benchTable(const BenchPlan& plan, const BenchContext& context)
{
    Table table;
    // Must stay the same choice as in speedRows, because the line below refers to that column by
    // its heading.
    const std::string otherColumn = plan.trackerThreaded ? "serial fps" : "threaded fps";
    headline(table, context);
    table.say(std::string("(c) is ball-tracker, its reader thread ") + (plan.trackerThreaded ? "on" : "off")
              + " at this core count; \"" + otherColumn + "\" is the same run with it "
              + (plan.trackerThreaded ? "off" : "on"));
    table.say("");
    speedRows(table, plan);
    table.say("");
    motionRows(table, plan);
    table.say("");
    // Explains what (f) stands for, which the sections after it rely on, so it has to come before
    // them.
    followRows(table, plan);
    table.say("");
    learnedRows(table, plan);
    table.say("");
    appearancePassRows(table, plan);
    table.say("");
    memoryRows(table, plan);
    table.say("");
    annotatedRows(table, plan, context.annotatedVideo);
    table.say("");
    table.say("stage times, serial: " + context.serialStages);
    table.say("stage times, threaded: " + context.threadedStages);
    table.say("the same outputs threaded and serial, and the annotated video's frames, are checked by make test");
    table.say(format("bench took %.0f s", context.seconds));
    return table.text();
}

// Rows follow the order of the clips given, then program names in the map's sorted order, then the
// stored order of the runs, numbered from 1. A clip without runs adds no row. Names go in
// unquoted, so they must not contain a comma.
std::string runsCsv(const std::vector<const Clip*>& clips)
{
    std::string csv = "clip,program,run,wall s,cpu s,peak rss kB\n";
    for (const Clip* clip : clips)
        for (const auto& [program, runs] : clip->runs)
            for (std::size_t i = 0; i < runs.size(); ++i)
                csv += clip->plan.name + "," + program + "," + std::to_string(i + 1)
                       + format(",%.3f,%.3f,%.0f\n", runs[i].wallSeconds, runs[i].cpuSeconds,
                                static_cast<double>(runs[i].maxRssKb));
    return csv;
}

} // namespace bt
