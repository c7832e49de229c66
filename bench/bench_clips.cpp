/*
 * Builds the bench's clips through an external tool and rejects any that would spoil the figures.
 * makeClips has to come first, since it settles the codec and fills in each clip's path, which the
 * two checks then hand to their programs. Those checks read the frame counts from the program's
 * captured stdout and compare them with the plan. Apart from the unwritable first codec, which
 * leads to a second attempt, a failure ends in BenchFailure.
 */
#include "bench/bench_clips.h"

#include "bench/bench_files.h"
#include "bench/bench_runs.h"

#include <cstdio>
#include <cstdlib>

namespace bt {

namespace fs = std::filesystem;

namespace {

// Makes the clip unless the folder already holds one made with the same arguments.
bool makeClip(const fs::path& clipDir, Clip& clip, const std::string& codec, const std::string& extension)
{
    clip.path = (clipDir / (clip.plan.name + extension)).string();
    std::vector<std::string> argv = {MAKE_SAMPLE_CLIP_BIN, clip.path, "codec=" + codec};
    argv.insert(argv.end(), clip.plan.options.begin(), clip.plan.options.end());
    const fs::path stamp = clip.path + ".args";
    if (fs::exists(clip.path) && fs::exists(stamp) && readText(stamp) == joined(argv))
        return true;
    // The stamp goes before the tool starts and comes back only after status 0, so a run that
    // fails or is cut short leaves a clip that the next bench makes again.
    fs::remove(stamp);
    const fs::path work = freshDir(clipDir / ("make-" + clip.plan.name));
    const TimedRun run = runIn(argv, work);
    fs::remove_all(work);
    if (run.exitStatus != 0)
        return false;
    writeText(stamp, joined(argv));
    return true;
}

} // namespace

std::string makeClips(const fs::path& clipDir, const std::vector<Clip*>& clips)
{
    fs::create_directories(clipDir);
    std::string codec = "avc1", extension = ".mp4";
    // The first clip doubles as the codec trial, so `clips` must not be empty. When it succeeds,
    // the loop below meets it again and returns at once on its matching stamp.
    if (!makeClip(clipDir, *clips.front(), codec, extension)) {
        codec = "MJPG";
        extension = ".avi";
    }
    for (Clip* clip : clips)
        if (!makeClip(clipDir, *clip, codec, extension))
            throw BenchFailure("make-sample-clip could not write " + clip->path + " with " + codec);
    return codec + extension;
}

int processedFrames(const Clip& clip, const fs::path& workDir)
{
    const TimedRun run = runIn({STAGE_TIMES_BIN, clip.path, "serial"}, workDir);
    const std::string out = readText(workDir / "stdout");
    // The search allows other text before the count. From "processed 290 of 300 frames" the scan
    // takes 290 and 300.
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
    // For a 300-frame clip with a ball this is at least 270: 269 would fail, as 2690 is less than
    // 2700.
    return processed;
}

void checkReadsBackWhole(const Clip& clip, const fs::path& workDir)
{
    // Output that isn't a number counts as 0 frames, so it fails against a plan with frames.
    const TimedRun read = runIn({DECODE_ONLY_BIN, clip.path}, workDir);
    if (read.exitStatus != 0 || std::atoi(readText(workDir / "stdout").c_str()) != clip.plan.frames)
        throw BenchFailure(clip.path + " does not read back with " + std::to_string(clip.plan.frames) + " frames");
}

} // namespace bt
