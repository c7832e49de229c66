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
//   (d) motion           the tracker with "track file" and "motion" on
//   (f) follow           the tracker with tracking=follow, which reads every frame
// and the tracker with its reader thread in the other position from the one (c)
// takes on this machine, and (c) with "annotated video" on over the 1080p clip. Prints
// a table of medians and peak memory, and the stage timings. The outputs of the threaded and the serial tracker are compared byte for
// byte after every run; a difference ends the benchmark with status 1. Everything,
// the table included (table.txt, runs.csv), goes under OUT_DIR.

#include "io/frame_source.h"
#include "bench/timed_process.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace bt;

namespace fs = std::filesystem;

namespace {

// A check that failed: the benchmark's figures would mean nothing.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Program {
    std::string name; // column and folder name
    std::string path;
    std::string settings = ""; // "tracker config.txt" for its runs; none when empty
};

struct ClipPlan {
    std::string name;                 // file and folder name
    std::string label;                // row label
    std::vector<std::string> options; // make-sample-clip keys
    int frames;
    bool ball;
};

struct Clip {
    explicit Clip(ClipPlan clipPlan) : plan(std::move(clipPlan)) {}
    ClipPlan plan;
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

// The one-minute load average, to tell how busy the machine was.
std::string loadAverage()
{
    const std::string text = readText("/proc/loadavg");
    return text.substr(0, text.find(' '));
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

// Makes the clip unless the folder already holds one made with the same arguments.
bool makeClip(const fs::path& clipDir, Clip& clip, const std::string& codec, const std::string& extension)
{
    clip.path = (clipDir / (clip.plan.name + extension)).string();
    std::vector<std::string> argv = {MAKE_SAMPLE_CLIP_BIN, clip.path, "codec=" + codec};
    argv.insert(argv.end(), clip.plan.options.begin(), clip.plan.options.end());
    const fs::path stamp = clip.path + ".args";
    if (fs::exists(clip.path) && fs::exists(stamp) && readText(stamp) == joined(argv))
        return true;
    fs::remove(stamp);
    const fs::path work = freshDir(clipDir / ("make-" + clip.plan.name));
    const TimedRun run = runIn(argv, work);
    fs::remove_all(work);
    if (run.exitStatus != 0)
        return false;
    writeText(stamp, joined(argv));
    return true;
}

// Makes every clip, in H.264 if the writer takes it, else in MJPG; returns the codec used.
std::string makeClips(const fs::path& clipDir, std::vector<Clip*> clips)
{
    fs::create_directories(clipDir);
    std::string codec = "avc1", extension = ".mp4";
    if (!makeClip(clipDir, *clips.front(), codec, extension)) {
        codec = "MJPG";
        extension = ".avi";
    }
    for (Clip* clip : clips)
        if (!makeClip(clipDir, *clip, codec, extension))
            throw BenchFailure("make-sample-clip could not write " + clip->path + " with " + codec);
    return codec + extension;
}

// Frames the tracker processes on the clip, from stage-times' "processed P of N frames";
// refuses a clip that reads back short or that the tracker would leave early.
int processedFrames(const Clip& clip, const fs::path& workDir)
{
    const TimedRun run = runIn({STAGE_TIMES_BIN, clip.path, "serial"}, workDir);
    const std::string out = readText(workDir / "stdout");
    const std::size_t at = out.find("processed ");
    int processed = 0, frames = 0;
    if (run.exitStatus != 0 || at == std::string::npos
        || std::sscanf(out.c_str() + at, "processed %d of %d frames", &processed, &frames) != 2)
        throw BenchFailure("stage-times failed on " + clip.path + ": " + readText(workDir / "stderr"));
    if (frames != clip.plan.frames)
        throw BenchFailure(clip.path + " reads back with " + std::to_string(frames) + " frames, not "
                           + std::to_string(clip.plan.frames));
    // The figures are about processing: a clip the tracker leaves early would flatter it.
    if (clip.plan.ball ? processed * 10 < frames * 9 : processed != frames)
        throw BenchFailure("the tracker would process only " + std::to_string(processed) + " of "
                           + std::to_string(frames) + " frames of " + clip.path);
    return processed;
}

// The files a tracker run leaves, its console among them, and its exit status.
std::map<std::string, std::string> runRecord(const fs::path& workDir, const TimedRun& run)
{
    std::map<std::string, std::string> record;
    for (const auto& entry : fs::directory_iterator(workDir))
        record[entry.path().filename().string()] = readText(entry.path());
    record["exit status"] = std::to_string(run.exitStatus);
    return record;
}

// Fails loudly unless both runs ended alike and left the same files with the same bytes.
void checkSameOutputs(const fs::path& oneDir, const TimedRun& oneRun, const fs::path& otherDir,
                      const TimedRun& otherRun)
{
    const auto one = runRecord(oneDir, oneRun);
    const auto other = runRecord(otherDir, otherRun);
    std::string differences;
    for (const auto& [name, content] : one) {
        const auto match = other.find(name);
        if (match == other.end())
            differences += " " + name + " (only in the first)";
        else if (match->second != content)
            differences += " " + name;
    }
    for (const auto& entry : other)
        if (!one.count(entry.first))
            differences += " " + entry.first + " (only in the second)";
    if (!differences.empty())
        throw BenchFailure("OUTPUT MISMATCH between " + oneDir.string() + " and " + otherDir.string() + ":"
                           + differences);
    if (!one.count("TrackOutput.txt") || !one.count("ball_trail.png"))
        throw BenchFailure("the tracker run in " + oneDir.string() + " wrote no report or trail (status "
                           + one.at("exit status") + "): " + one.at("stderr"));
}

// Debug mode writes every snapshot: the fullest comparison of the two ways of reading.
void checkDebugRuns(const Clip& clip, const fs::path& runDir)
{
    const fs::path threadedDir = freshDir(runDir / clip.plan.name / "threaded");
    const fs::path serialDir = freshDir(runDir / clip.plan.name / "serial");
    for (const fs::path& dir : {threadedDir, serialDir})
        writeText(dir / "tracker config.txt", "debug=true\n");
    const TimedRun threaded = runIn({THREADED_TRACKER_BIN, clip.path}, threadedDir);
    const TimedRun serial = runIn({SERIAL_TRACKER_BIN, clip.path}, serialDir);
    checkSameOutputs(threadedDir, threaded, serialDir, serial);
}

TimedRun runProgram(const Program& program, Clip& clip, const fs::path& runDir)
{
    const fs::path workDir = freshDir(runDir / clip.plan.name / program.name);
    if (!program.settings.empty())
        writeText(workDir / "tracker config.txt", program.settings);
    const TimedRun run = runIn({program.path, clip.path}, workDir);
    if (run.exitStatus != 0)
        throw BenchFailure(program.name + " failed on " + clip.path + " with status "
                           + std::to_string(run.exitStatus) + ": " + readText(workDir / "stderr"));
    clip.runs[program.name].push_back(run);
    return run;
}

// The settings of the annotated-video rows, and their column name.
const char* const kAnnotatedSettings = "annotated video=true\n";
const char* const kAnnotated = "annotated video";

// The tracker with "annotated video" on; the same outputs as its plain run of this
// round, the video besides, which must hold one frame per processed frame.
TimedRun runAnnotated(const Program& tracker, Clip& clip, const fs::path& runDir)
{
    const fs::path workDir = freshDir(runDir / clip.plan.name / "annotated");
    writeText(workDir / "tracker config.txt", kAnnotatedSettings);
    const TimedRun run = runIn({tracker.path, clip.path}, workDir);
    if (run.exitStatus != 0)
        throw BenchFailure("annotated video run failed on " + clip.path + ": " + readText(workDir / "stderr"));
    clip.runs[kAnnotated].push_back(run);
    std::string video;
    for (const char* name : {"ball_track.mp4", "ball_track.avi"})
        if (fs::exists(workDir / name))
            video = name;
    if (video.empty())
        throw BenchFailure("the annotated video run on " + clip.path + " wrote no video");
    cv::VideoCapture reader((workDir / video).string());
    int frames = 0;
    for (cv::Mat frame; reader.read(frame);)
        ++frames;
    if (frames != clip.processed)
        throw BenchFailure(video + " of " + clip.path + " holds " + std::to_string(frames) + " frames, not the "
                           + std::to_string(clip.processed) + " processed");
    fs::rename(workDir / video, runDir / clip.plan.name / ("annotated-" + video));
    fs::remove(workDir / "tracker config.txt");
    return run;
}

// The video the last annotated run kept in `clipRunDir`, with the codec it reads back with.
std::string annotatedVideoName(const fs::path& clipRunDir)
{
    for (const char* name : {"annotated-ball_track.mp4", "annotated-ball_track.avi"}) {
        if (!fs::exists(clipRunDir / name))
            continue;
        cv::VideoCapture reader((clipRunDir / name).string());
        const int fourcc = static_cast<int>(reader.get(cv::CAP_PROP_FOURCC));
        const std::string codec = {static_cast<char>(fourcc & 0xff), static_cast<char>((fourcc >> 8) & 0xff),
                                   static_cast<char>((fourcc >> 16) & 0xff), static_cast<char>((fourcc >> 24) & 0xff)};
        return std::string(name).substr(10) + " (" + codec + ")";
    }
    return "no video";
}

double medianWall(const std::vector<TimedRun>& runs)
{
    std::vector<double> walls;
    for (const TimedRun& run : runs)
        walls.push_back(run.wallSeconds);
    std::sort(walls.begin(), walls.end());
    const std::size_t n = walls.size();
    return n == 0 ? 0.0 : n % 2 ? walls[n / 2] : (walls[n / 2 - 1] + walls[n / 2]) / 2.0;
}

// The median CPU time: on a busy machine it moves less than the wall time.
double medianCpu(const std::vector<TimedRun>& runs)
{
    std::vector<double> cpu;
    for (const TimedRun& run : runs)
        cpu.push_back(run.cpuSeconds);
    std::sort(cpu.begin(), cpu.end());
    const std::size_t n = cpu.size();
    return n == 0 ? 0.0 : n % 2 ? cpu[n / 2] : (cpu[n / 2 - 1] + cpu[n / 2]) / 2.0;
}

double peakRssMb(const std::vector<TimedRun>& runs)
{
    long peak = 0;
    for (const TimedRun& run : runs)
        peak = std::max(peak, run.maxRssKb);
    return static_cast<double>(peak) / 1024.0;
}

// Every timed run, for a closer look than the medians give.
void writeRunsCsv(const fs::path& path, const std::vector<const Clip*>& clips)
{
    std::string csv = "clip,program,run,wall s,cpu s,peak rss kB\n";
    for (const Clip* clip : clips)
        for (const auto& [program, runs] : clip->runs)
            for (std::size_t i = 0; i < runs.size(); ++i)
                csv += clip->plan.name + "," + program + "," + std::to_string(i + 1)
                       + format(",%.3f,%.3f,%.0f\n", runs[i].wallSeconds, runs[i].cpuSeconds,
                                static_cast<double>(runs[i].maxRssKb));
    writeText(path, csv);
}

class Report {
public:
    void say(const std::string& line)
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        text_ += line + "\n";
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

int runBench(const fs::path& out, int runs)
{
    const auto started = std::chrono::steady_clock::now();
    const std::string loadBefore = loadAverage();
    // The choice ball-tracker makes for itself on this machine.
    const bool trackerThreaded = readerThreadPays();
    const Program decode{"decode-only", DECODE_ONLY_BIN};
    const Program naive{"naive", NAIVE_PIPELINE_BIN};
    const Program tracker{"ball-tracker", BALL_TRACKER_BIN};
    const Program follow{"follow", BALL_TRACKER_BIN, "tracking=follow\n"};
    const Program motion{"motion", BALL_TRACKER_BIN, "track file=true\nmotion=true\n"};
    const Program other = trackerThreaded ? Program{"serial", SERIAL_TRACKER_BIN}
                                          : Program{"threaded", THREADED_TRACKER_BIN};

    Clip hd720{ClipPlan{"hd720", "1280x720",
                        {"width=1280", "height=720", "frames=300", "enter=5", "exit=290"}, 300, true}};
    Clip hd1080{ClipPlan{"hd1080", "1920x1080",
                         {"width=1920", "height=1080", "frames=300", "enter=5", "exit=290"}, 300, true}};
    Clip noBall{ClipPlan{"hd1080-noball", "1920x1080 no ball",
                         {"width=1920", "height=1080", "frames=300", "ball=0"}, 300, false}};
    // Four times the no-ball clip: with no track there is no stop, so every frame is processed.
    Clip longer{ClipPlan{"hd1080-noball-x4", "1920x1080 no ball x4",
                         {"width=1920", "height=1080", "frames=1200", "ball=0"}, 1200, false}};
    // Small clips for the debug-mode check: one read to its end, one left on the missed-frame rule.
    Clip checkEnd{ClipPlan{"check-end", "", {"width=640", "height=360", "frames=60", "enter=5", "exit=57"}, 60, true}};
    Clip checkStop{
        ClipPlan{"check-stop", "", {"width=640", "height=360", "frames=120", "enter=5", "exit=40"}, 120, true}};
    const std::vector<Clip*> timed = {&hd720, &hd1080, &noBall};

    const std::string clipFormat = makeClips(out / "clips", {&hd720, &hd1080, &noBall, &longer, &checkEnd, &checkStop});
    const fs::path runDir = freshDir(out / "runs");
    for (Clip* clip : timed)
        clip->processed = processedFrames(*clip, freshDir(runDir / "probe" / clip->plan.name));
    // The serial probe of the 1080p clip doubles as its stage timings.
    const std::string serialStages = readText(runDir / "probe" / hd1080.plan.name / "stdout");
    const TimedRun longRead = runIn({DECODE_ONLY_BIN, longer.path}, freshDir(runDir / "probe" / longer.plan.name));
    if (longRead.exitStatus != 0
        || std::atoi(readText(runDir / "probe" / longer.plan.name / "stdout").c_str()) != longer.plan.frames)
        throw BenchFailure(longer.path + " does not read back with " + std::to_string(longer.plan.frames) + " frames");
    checkDebugRuns(checkEnd, runDir);
    checkDebugRuns(checkStop, runDir);

    // Alternating: every round runs each program once per clip, in a rotated order, so a
    // slow spell of the machine spreads over all of them.
    std::vector<Program> programs = {decode, naive, tracker, other, motion, follow};
    for (int round = 0; round < runs; ++round) {
        for (Clip* clip : timed) {
            std::map<std::string, TimedRun> thisRound;
            for (const Program& program : programs)
                thisRound[program.name] = runProgram(program, *clip, runDir);
            checkSameOutputs(runDir / clip->plan.name / tracker.name, thisRound[tracker.name],
                             runDir / clip->plan.name / other.name, thisRound[other.name]);
            // Right after its plain run, so both meet the machine in the same state.
            if (clip == &hd1080)
                checkSameOutputs(runDir / clip->plan.name / tracker.name, thisRound[tracker.name],
                                 runDir / clip->plan.name / "annotated", runAnnotated(tracker, *clip, runDir));
        }
        std::rotate(programs.begin(), programs.begin() + 1, programs.end());
    }
    // The long clip only tells whether memory stays flat: one run each is enough.
    runProgram(naive, longer, runDir);
    runProgram(tracker, longer, runDir);
    runProgram(motion, longer, runDir);
    runProgram(follow, longer, runDir);
    // The same for the annotated video, whose encoder holds frames of its own. A clip
    // without a ball has every frame processed (checked above for the short one).
    longer.processed = longer.plan.frames;
    runAnnotated(tracker, noBall, runDir);
    runAnnotated(tracker, longer, runDir);
    const fs::path stagesDir = freshDir(runDir / "stages");
    runIn({STAGE_TIMES_BIN, hd1080.path, "threaded"}, stagesDir);
    const std::string threadedStages = readText(stagesDir / "stdout");

    Report report;
    const std::string otherColumn = trackerThreaded ? "serial fps" : "threaded fps";
    report.say("make bench: " + std::to_string(cv::getNumberOfCPUs()) + " CPUs, OpenCV threads "
               + std::to_string(cv::getNumThreads()) + ", clips " + clipFormat + ", median of " + std::to_string(runs)
               + " runs, load average " + loadBefore + " before and " + loadAverage() + " after");
    report.say(std::string("(c) is ball-tracker, its reader thread ") + (trackerThreaded ? "on" : "off")
               + " at this core count; \"" + otherColumn + "\" is the same run with it "
               + (trackerThreaded ? "off" : "on"));
    report.say("");
    report.say(padded("clip", 20) + "frames  processed   (a) fps   (b) fps   (c) fps  " + padded(otherColumn, 13)
               + "(c)/(b)  (c)/(a)");
    for (const Clip* clip : timed) {
        const double a = medianWall(clip->runs.at(decode.name));
        const double b = medianWall(clip->runs.at(naive.name));
        const double c = medianWall(clip->runs.at(tracker.name));
        const double o = medianWall(clip->runs.at(other.name));
        report.say(padded(clip->plan.label, 20) + format("%6.0f  %9.0f", clip->plan.frames, clip->processed)
                   + format("  %8.1f  %8.1f", clip->plan.frames / a, clip->plan.frames / b)
                   + format("  %8.1f  %12.1f", clip->processed / c, clip->processed / o)
                   + format("  %7.2f  %7.2f", c / b, c / a));
    }
    report.say("fps: frames a program went through per second of its whole run; (a) and (b) read every");
    report.say("frame, the tracker stops after the processed ones. Ratios are of the median run times.");
    report.say("");
    report.say("(d) is (c) with \"track file\" and \"motion\" on: track.csv, the fit, motion.json and its pictures");
    report.say(padded("clip", 20) + "   (c) s    (d) s  (d)/(c)");
    for (const Clip* clip : timed) {
        const double c = medianWall(clip->runs.at(tracker.name));
        const double d = medianWall(clip->runs.at(motion.name));
        report.say(padded(clip->plan.label, 20) + format("  %6.2f   %6.2f  %7.3f", c, d, d / c));
    }
    report.say("");
    // Follow mode reads every frame where classic mode may stop: compare time per frame.
    report.say("(f) is (c) with tracking=follow");
    report.say(padded("clip", 20) + "frames   (c) ms/fr   (f) ms/fr   (f)/(c) per frame");
    for (const Clip* clip : timed) {
        const double c = medianWall(clip->runs.at(tracker.name)) * 1000.0 / clip->processed;
        const double f = medianWall(clip->runs.at(follow.name)) * 1000.0 / clip->plan.frames;
        report.say(padded(clip->plan.label, 20) + format("%6.0f  %10.2f  %10.2f  %10.2f", clip->plan.frames, c, f, f / c));
    }
    report.say("");
    report.say("peak resident memory            (b) MB    (c) MB   (c)/(b)    (d) MB   (d)/(c)    (f) MB   (f)/(c)");
    for (const Clip* clip : {&hd1080, &noBall, &longer}) {
        const double b = peakRssMb(clip->runs.at(naive.name)), c = peakRssMb(clip->runs.at(tracker.name));
        const double d = peakRssMb(clip->runs.at(motion.name));
        const double f = peakRssMb(clip->runs.at(follow.name));
        report.say(padded(clip->plan.label + format(", %.0f fr", clip->plan.frames), 30)
                   + format("%8.1f  %8.1f  %8.2f", b, c, c / b) + format("  %8.1f  %8.2f", d, d / c)
                   + format("  %8.1f  %8.2f", f, f / c));
    }
    report.say(format("(c) on the no-ball clip four times as long: %.2f times the memory",
                      peakRssMb(longer.runs.at(tracker.name)) / peakRssMb(noBall.runs.at(tracker.name))));
    report.say("");
    {
        const double plain = medianWall(hd1080.runs.at(tracker.name));
        const double annotated = medianWall(hd1080.runs.at(kAnnotated));
        report.say("(c) with \"" + std::string(kAnnotated) + "=true\" on " + hd1080.plan.label + ", writing "
                   + annotatedVideoName(runDir / hd1080.plan.name) + ":");
        const double plainCpu = medianCpu(hd1080.runs.at(tracker.name));
        const double annotatedCpu = medianCpu(hd1080.runs.at(kAnnotated));
        report.say("                        (c) fps   (c) MB    cpu s   time ratio   cpu ratio   memory ratio");
        report.say(format("  without               %7.1f  %7.1f  %7.1f", hd1080.processed / plain,
                          peakRssMb(hd1080.runs.at(tracker.name)), plainCpu));
        report.say(format("  with                  %7.1f  %7.1f  %7.1f", hd1080.processed / annotated,
                          peakRssMb(hd1080.runs.at(kAnnotated)), annotatedCpu)
                   + format("  %11.2f  %10.2f  %13.2f", annotated / plain, annotatedCpu / plainCpu,
                            peakRssMb(hd1080.runs.at(kAnnotated)) / peakRssMb(hd1080.runs.at(tracker.name))));
        report.say("  outputs besides the video: byte-identical to the run without; video frames = processed frames");
        report.say(format("  on the no-ball clip four times as long: %.2f times the memory (%.1f MB, %.1f MB)",
                          peakRssMb(longer.runs.at(kAnnotated)) / peakRssMb(noBall.runs.at(kAnnotated)),
                          peakRssMb(noBall.runs.at(kAnnotated)), peakRssMb(longer.runs.at(kAnnotated))));
    }
    report.say("");
    report.say("stage times, serial: " + serialStages);
    report.say("stage times, threaded: " + threadedStages);
    report.say("outputs of the threaded and the serial tracker: byte-identical in every run (" + std::to_string(runs)
               + " per clip, and in debug mode on two small clips)");
    report.say(format("bench took %.0f s",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()));
    writeText(out / "table.txt", report.text());
    writeRunsCsv(out / "runs.csv", {&hd720, &hd1080, &noBall, &longer});
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-run OUT_DIR [runs=N]\n");
        return 2;
    }
    int runs = cv::getNumberOfCPUs() >= 4 ? 5 : 3;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("runs=", 0) == 0 && std::atoi(arg.c_str() + 5) > 0) {
            runs = std::atoi(arg.c_str() + 5);
        } else {
            std::fprintf(stderr, "bench-run: unknown argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    try {
        const fs::path out = fs::absolute(argv[1]);
        fs::create_directories(out);
        return runBench(out, runs);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "\nbench-run: FAILED: %s\n", failure.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\nbench-run: %s\n", error.what());
        return 1;
    }
}
