/*
 * Runs one program on one clip in its own emptied folder, then files the measured run with the
 * clip under a column name. The folder is prepared first, with any settings the program reads from
 * there, and a run is stored only after it exits with status 0, so failed runs never reach the
 * medians. The functions at the end reduce such a list of runs to one figure.
 */
#include "bench/bench_runs.h"

#include "bench/bench_files.h"
#include "motion/median.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>

namespace bt {

namespace fs = std::filesystem;

namespace {

// The settings line the annotated-video rows add.
const char* const kAnnotatedSetting = "annotated video=true\n";

// The program's command line on `clip`, behind its launcher.
std::vector<std::string> commandLine(const Program& program, const Clip& clip)
{
    std::vector<std::string> argv = program.launcher;
    if (!argv.empty()) {
        // The launcher is looked up on PATH, as a shell would.
        argv.insert(argv.begin(), "/usr/bin/env");
    }
    // With a launcher the result is "/usr/bin/env taskset -c 0,1 PROGRAM CLIP"; without one it is
    // just "PROGRAM CLIP".
    argv.push_back(program.path);
    argv.push_back(clip.path);
    return argv;
}

// A folder name for a column: blanks become dashes.
std::string folderName(std::string column)
{
    for (char& c : column)
        if (c == ' ')
            c = '-';
    return column;
}

} // namespace

TimedRun runIn(const std::vector<std::string>& argv, const fs::path& workDir)
{
    return runTimed(argv, workDir.string(), (workDir / "stdout").string(), (workDir / "stderr").string());
}

TimedRun runProgram(const Program& program, Clip& clip, const fs::path& runDir)
{
    // The folder is emptied on each round, so only the last round's files remain, while the
    // measurements of all rounds gather in clip.runs.
    const fs::path workDir = freshDir(runDir / clip.plan.name / folderName(program.name));
    if (!program.settings.empty())
        writeText(workDir / "tracker config.txt", program.settings);
    for (const auto& [name, text] : program.files)
        writeText(workDir / name, text);
    const TimedRun run = runIn(commandLine(program, clip), workDir);
    if (run.exitStatus != 0)
        throw BenchFailure(program.name + " failed on " + clip.path + " with status "
                           + std::to_string(run.exitStatus) + ": " + readText(workDir / "stderr"));
    clip.runs[program.name].push_back(run);
    return run;
}

TimedRun runAnnotated(const Program& tracker, Clip& clip, const fs::path& runDir, const std::string& column)
{
    const fs::path workDir = freshDir(runDir / clip.plan.name / folderName(column));
    // The added line follows the tracker's own settings directly, so those must be empty or end
    // with a line break.
    writeText(workDir / "tracker config.txt", tracker.settings + kAnnotatedSetting);
    const TimedRun run = runIn(commandLine(tracker, clip), workDir);
    if (run.exitStatus != 0)
        throw BenchFailure("annotated video run failed on " + clip.path + ": " + readText(workDir / "stderr"));
    // Filed under the column, not the tracker's name, which keeps these runs out of the medians of
    // the plain ones.
    clip.runs[column].push_back(run);
    std::string video;
    for (const char* name : {"ball_track.mp4", "ball_track.avi"})
        if (fs::exists(workDir / name))
            video = name;
    // Without a video the row would time a plain run.
    if (video.empty())
        throw BenchFailure("the annotated video run on " + clip.path + " wrote no video");
    // Moved up beside the run folders, because the next round empties this one.
    fs::rename(workDir / video, runDir / clip.plan.name / ("annotated-" + video));
    fs::remove(workDir / "tracker config.txt");
    return run;
}

std::string annotatedVideoName(const fs::path& clipRunDir)
{
    for (const char* name : {"annotated-ball_track.mp4", "annotated-ball_track.avi"}) {
        if (!fs::exists(clipRunDir / name))
            continue;
        cv::VideoCapture reader((clipRunDir / name).string());
        const int fourcc = static_cast<int>(reader.get(cv::CAP_PROP_FOURCC));
        // The four characters are packed with the first in the lowest byte, so they are taken out
        // from the low end upwards.
        const std::string codec = {static_cast<char>(fourcc & 0xff), static_cast<char>((fourcc >> 8) & 0xff),
                                   static_cast<char>((fourcc >> 16) & 0xff), static_cast<char>((fourcc >> 24) & 0xff)};
        // Skips the ten characters of "annotated-", leaving for example "ball_track.mp4".
        return std::string(name).substr(10) + " (" + codec + ")";
    }
    return "no video";
}

double medianOf(const std::vector<TimedRun>& runs, double TimedRun::*measure)
{
    std::vector<double> values;
    for (const TimedRun& run : runs)
        values.push_back(run.*measure);
    return median(std::move(values));
}

double medianWall(const std::vector<TimedRun>& runs)
{
    return medianOf(runs, &TimedRun::wallSeconds);
}

double medianCpu(const std::vector<TimedRun>& runs)
{
    return medianOf(runs, &TimedRun::cpuSeconds);
}

double peakRssMb(const std::vector<TimedRun>& runs)
{
    // Takes the highest run, not the median: peaks of 102400 and 204800 kB give 200 MB. No runs
    // give 0.
    long peak = 0;
    for (const TimedRun& run : runs)
        peak = std::max(peak, run.maxRssKb);
    return static_cast<double>(peak) / 1024.0;
}

} // namespace bt
