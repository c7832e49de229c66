// bench-run: the whole-run benchmark behind `make bench`.
//
//   bench-run OUT_DIR [runs=N]
//
// Makes its clips with the sample-clip tool (H.264 where the writer offers it, else
// MJPG), checks how many frames the tracker processes on each, then times as whole
// processes, alternating, N runs each (default 5, or 3 below 4 cores):
//   (a) decode-only      reads every frame and does nothing else
//   (b) naive-pipeline   read, blur, MOG2, threshold, blur, contours in one loop
//   (c) ball-tracker     the tracker as shipped
// plus the tracker with its reader thread in the other position than (c) has it on
// this machine, and prints a table of medians with the peak memory. The outputs of
// the threaded and the serial tracker are compared byte for byte after every run;
// any difference ends the benchmark with status 1. Everything goes under OUT_DIR.

#include "frame_source.h"
#include "timed_process.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A check that failed: the benchmark's figures would mean nothing.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Program {
    std::string name;  // column and folder name
    std::string path;
    bool tracker;      // writes the tracker's outputs into its working folder
};

struct ClipPlan {
    std::string name;  // file and folder name
    std::string label; // row label
    std::vector<std::string> options; // make-sample-clip keys
    int frames;
    bool ball;
};

struct ClipResult {
    std::string path;
    int processed = 0; // frames the tracker takes before it stops
    std::map<std::string, std::vector<TimedRun>> runs;
};

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// A fresh, empty working folder.
fs::path freshDir(const fs::path& dir)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TimedRun runIn(const std::vector<std::string>& argv, const fs::path& workDir)
{
    return runTimed(argv, workDir.string(), (workDir / "stdout").string(), (workDir / "stderr").string());
}

// Makes the clip unless the folder already holds one made with the same keys.
bool makeClip(const fs::path& clipDir, const ClipPlan& plan, const std::string& codec, const std::string& extension,
              std::string& clipPath)
{
    clipPath = (clipDir / (plan.name + extension)).string();
    std::vector<std::string> argv = {MAKE_SAMPLE_CLIP_BIN, clipPath, "codec=" + codec};
    argv.insert(argv.end(), plan.options.begin(), plan.options.end());
    const fs::path stamp = clipPath + ".keys";
    if (fs::exists(clipPath) && fs::exists(stamp) && readText(stamp) == joined(argv))
        return true;
    fs::remove(stamp);
    const fs::path work = freshDir(clipDir / ("make-" + plan.name));
    const TimedRun run = runIn(argv, work);
    if (run.exitStatus != 0)
        return false;
    writeText(stamp, joined(argv));
    fs::remove_all(work);
    return true;
}

// Frames the tracker processes on the clip, from stage-times' "processed P of N frames".
int processedFrames(const std::string& clip, const ClipPlan& plan, const fs::path& workDir)
{
    const TimedRun run = runIn({STAGE_TIMES_BIN, clip, "serial"}, workDir);
    const std::string out = readText(workDir / "stdout");
    const std::size_t at = out.find("processed ");
    int processed = 0, frames = 0;
    if (run.exitStatus != 0 || at == std::string::npos
        || std::sscanf(out.c_str() + at, "processed %d of %d frames", &processed, &frames) != 2)
        throw BenchFailure("stage-times failed on " + clip + ": " + readText(workDir / "stderr"));
    if (frames != plan.frames)
        throw BenchFailure(clip + " reads back with " + std::to_string(frames) + " frames, not "
                           + std::to_string(plan.frames));
    // The figures are about processing: a clip the tracker leaves early would flatter it.
    if (plan.ball ? processed * 10 < frames * 9 : processed != frames)
        throw BenchFailure("the tracker would process only " + std::to_string(processed) + " of "
                           + std::to_string(frames) + " frames of " + clip);
    return processed;
}

// The files a tracker run leaves, with the console it wrote and its exit status.
std::map<std::string, std::string> runRecord(const fs::path& workDir, const TimedRun& run)
{
    std::map<std::string, std::string> record;
    for (const auto& entry : fs::directory_iterator(workDir))
        record[entry.path().filename().string()] = readText(entry.path());
    record["exit status"] = std::to_string(run.exitStatus);
    return record;
}

// Fails loudly unless both runs left the same files with the same bytes.
void checkSameOutputs(const fs::path& threadedDir, const TimedRun& threaded, const fs::path& serialDir,
                      const TimedRun& serial)
{
    const auto one = runRecord(threadedDir, threaded);
    const auto other = runRecord(serialDir, serial);
    std::string differences;
    for (const auto& [name, content] : one) {
        const auto match = other.find(name);
        if (match == other.end())
            differences += " " + name + " (only threaded)";
        else if (match->second != content)
            differences += " " + name;
    }
    for (const auto& [name, content] : other)
        if (!one.count(name))
            differences += " " + name + " (only serial)";
    if (!differences.empty())
        throw BenchFailure("OUTPUT MISMATCH between " + threadedDir.string() + " and " + serialDir.string() + ":"
                           + differences);
    if (!one.count("TrackOutput.txt") || !one.count("ball_trail.png"))
        throw BenchFailure("tracker run in " + threadedDir.string() + " wrote no report or trail (status "
                           + one.at("exit status") + "): " + one.at("stderr"));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double medianWall(const std::vector<TimedRun>& runs)
{
    std::vector<double> walls;
    for (const TimedRun& run : runs)
        walls.push_back(run.wallSeconds);
    return median(walls);
}

double maxRssMb(const std::vector<TimedRun>& runs)
{
    long peak = 0;
    for (const TimedRun& run : runs)
        peak = std::max(peak, run.maxRssKb);
    return static_cast<double>(peak) / 1024.0;
}

std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

std::string padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Writes a tracker settings file that turns debug mode on.
void debugSettings(const fs::path& workDir)
{
    writeText(workDir / "tracker config.txt", "debug=true\n");
}

struct Bench {
    fs::path out;
    int runs = 5;
    std::string report;

    void say(const std::string& line)
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        report += line + "\n";
    }
};

int runBench(Bench& bench)
{
    const auto started = std::chrono::steady_clock::now();
    const int cpus = cv::getNumberOfCPUs();
    // The choice ball-tracker makes for itself on this machine.
    const bool trackerThreaded = readerThreadPays();
    const Program decode{"decode-only", DECODE_ONLY_BIN, false};
    const Program naive{"naive", NAIVE_PIPELINE_BIN, false};
    const Program tracker{"ball-tracker", BALL_TRACKER_BIN, true};
    const Program other = trackerThreaded ? Program{"serial", SERIAL_TRACKER_BIN, true}
                                          : Program{"threaded", THREADED_TRACKER_BIN, true};

    const std::vector<ClipPlan> timedClips = {
        {"hd720", "1280x720", {"width=1280", "height=720", "frames=300", "enter=5", "exit=290"}, 300, true},
        {"hd1080", "1920x1080", {"width=1920", "height=1080", "frames=300", "enter=5", "exit=290"}, 300, true},
        {"hd1080-noball", "1920x1080 no ball", {"width=1920", "height=1080", "frames=300", "ball=0"}, 300, false},
    };
    const ClipPlan longClip{"hd1080-long", "1920x1080 x4",
                            {"width=1920", "height=1080", "frames=1200", "enter=5", "exit=1190"}, 1200, true};
    // Small clips for the debug-mode check: one read to its end, one left on the missed-frame rule.
    const std::vector<ClipPlan> checkClips = {
        {"check-end", "", {"width=640", "height=360", "frames=60", "enter=5", "exit=57"}, 60, true},
        {"check-stop", "", {"width=640", "height=360", "frames=120", "enter=5", "exit=40"}, 120, true},
    };

    const fs::path clipDir = bench.out / "clips";
    fs::create_directories(clipDir);
    std::string codec = "avc1", extension = ".mp4", clipPath;
    if (!makeClip(clipDir, timedClips[0], codec, extension, clipPath)) {
        codec = "MJPG";
        extension = ".avi";
    }
    std::map<std::string, ClipResult> results;
    std::vector<ClipPlan> allClips = timedClips;
    allClips.push_back(longClip);
    allClips.insert(allClips.end(), checkClips.begin(), checkClips.end());
    for (const ClipPlan& plan : allClips) {
        if (!makeClip(clipDir, plan, codec, extension, results[plan.name].path))
            throw BenchFailure("make-sample-clip could not write " + plan.name + extension + " with " + codec);
    }

    const fs::path runDir = freshDir(bench.out / "runs");
    for (const ClipPlan& plan : timedClips)
        results[plan.name].processed = processedFrames(results[plan.name].path, plan, freshDir(runDir / "probe"));
    results[longClip.name].processed = processedFrames(results[longClip.name].path, longClip, runDir / "probe");

    // Debug mode writes every snapshot: the fullest comparison of the two drivers.
    for (const ClipPlan& plan : checkClips) {
        const fs::path threadedDir = freshDir(runDir / plan.name / "threaded");
        const fs::path serialDir = freshDir(runDir / plan.name / "serial");
        debugSettings(threadedDir);
        debugSettings(serialDir);
        const TimedRun threaded = runIn({THREADED_TRACKER_BIN, results[plan.name].path}, threadedDir);
        const TimedRun serial = runIn({SERIAL_TRACKER_BIN, results[plan.name].path}, serialDir);
        checkSameOutputs(threadedDir, threaded, serialDir, serial);
    }

    // Alternating: every round runs each program once per clip, in a rotated order, so
    // a slow spell of the machine spreads over all of them.
    std::vector<Program> programs = {decode, naive, tracker, other};
    for (int round = 0; round < bench.runs; ++round) {
        for (const ClipPlan& plan : timedClips) {
            ClipResult& clip = results[plan.name];
            std::map<std::string, TimedRun> thisRound;
            for (const Program& program : programs) {
                const fs::path workDir = freshDir(runDir / plan.name / program.name);
                const TimedRun run = runIn({program.path, clip.path}, workDir);
                if (run.exitStatus != 0)
                    throw BenchFailure(program.name + " failed on " + clip.path + " with status "
                                       + std::to_string(run.exitStatus) + ": " + readText(workDir / "stderr"));
                clip.runs[program.name].push_back(run);
                thisRound[program.name] = run;
            }
            checkSameOutputs(runDir / plan.name / tracker.name, thisRound[tracker.name],
                             runDir / plan.name / other.name, thisRound[other.name]);
        }
        std::rotate(programs.begin(), programs.begin() + 1, programs.end());
    }
    // The long clip only tells whether memory stays flat: one run each is enough.
    for (const Program& program : {naive, tracker}) {
        const fs::path workDir = freshDir(runDir / longClip.name / program.name);
        const TimedRun run = runIn({program.path, results[longClip.name].path}, workDir);
        if (run.exitStatus != 0)
            throw BenchFailure(program.name + " failed on the long clip: " + readText(workDir / "stderr"));
        results[longClip.name].runs[program.name].push_back(run);
    }

    const std::string otherColumn = trackerThreaded ? "serial fps" : "threaded fps";
    bench.say("make bench: " + std::to_string(cpus) + " CPUs, OpenCV threads " + std::to_string(cv::getNumThreads())
              + ", clips " + codec + extension + ", median of " + std::to_string(bench.runs) + " runs");
    bench.say(std::string("(c) is ball-tracker, its reader thread ") + (trackerThreaded ? "on" : "off")
              + " at this core count; the \"" + otherColumn + "\" column is the same run with it "
              + (trackerThreaded ? "off" : "on"));
    bench.say("");
    bench.say(padded("clip", 20) + "frames  processed   (a) fps   (b) fps   (c) fps  " + padded(otherColumn, 13)
              + "(c)/(b)  (c)/(a)");
    for (const ClipPlan& plan : timedClips) {
        const ClipResult& clip = results.at(plan.name);
        const double a = medianWall(clip.runs.at(decode.name));
        const double b = medianWall(clip.runs.at(naive.name));
        const double c = medianWall(clip.runs.at(tracker.name));
        const double o = medianWall(clip.runs.at(other.name));
        bench.say(padded(plan.label, 20) + format("%6.0f  %9.0f", plan.frames, clip.processed)
                  + format("  %8.1f  %8.1f", plan.frames / a, plan.frames / b)
                  + format("  %8.1f  %12.1f", clip.processed / c, clip.processed / o)
                  + format("  %7.2f  %7.2f", c / b, c / a));
    }
    bench.say("fps: frames each program went through per second of its whole run; (a) and (b) read every");
    bench.say("frame, the tracker stops after the processed ones. Ratios are of the median run times.");
    bench.say("");

    const ClipResult& full = results.at("hd1080");
    const ClipResult& longer = results.at(longClip.name);
    const double bFull = maxRssMb(full.runs.at(naive.name)), cFull = maxRssMb(full.runs.at(tracker.name));
    const double bLong = maxRssMb(longer.runs.at(naive.name)), cLong = maxRssMb(longer.runs.at(tracker.name));
    bench.say("peak resident memory      (b) MB    (c) MB   (c)/(b)");
    bench.say(padded("1920x1080, 300 frames", 24) + format("%8.1f  %8.1f  %8.2f", bFull, cFull, cFull / bFull));
    bench.say(padded("1920x1080, 1200 frames", 24) + format("%8.1f  %8.1f  %8.2f", bLong, cLong, cLong / bLong));
    bench.say(format("(c) on 1200 frames / (c) on 300 frames: %.2f (processed %.0f of 1200)", cLong / cFull,
                     longer.processed));
    bench.say("");

    // Where the time goes, with the reader thread off and on.
    for (const char* mode : {"serial", "threaded"}) {
        const fs::path workDir = freshDir(runDir / "stages" / mode);
        runIn({STAGE_TIMES_BIN, full.path, mode}, workDir);
        bench.say("stage times, " + std::string(mode) + ": " + readText(workDir / "stdout"));
    }
    bench.say("outputs of the threaded and the serial tracker: identical in every run (" + std::to_string(bench.runs)
              + " per clip, and debug mode on two small clips)");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    bench.say(format("bench took %.0f s", seconds));
    writeText(bench.out / "table.txt", bench.report);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-run OUT_DIR [runs=N]\n");
        return 2;
    }
    Bench bench;
    bench.out = fs::absolute(argv[1]);
    bench.runs = cv::getNumberOfCPUs() >= 4 ? 5 : 3;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("runs=", 0) == 0 && std::atoi(arg.c_str() + 5) > 0) {
            bench.runs = std::atoi(arg.c_str() + 5);
        } else {
            std::fprintf(stderr, "bench-run: unknown argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    try {
        fs::create_directories(bench.out);
        return runBench(bench);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "\nbench-run: FAILED: %s\n", failure.what());
        return 1;
    }
}
