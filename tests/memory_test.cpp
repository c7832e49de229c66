// Peak memory of a run does not grow with the length of the clip.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Memory, PeakResidentMemoryIsFlatInTheClipLength)
{
    // No ball, so nothing stops the run: every frame of each clip is read.
    TempDir dir;
    const int shortFrames = 50, longFrames = 4 * shortFrames;
    long peakKb[2] = {0, 0};
    const int lengths[2] = {shortFrames, longFrames};
    for (int i = 0; i < 2; ++i) {
        const std::string clip = dir.file("still" + std::to_string(lengths[i]) + ".avi");
        ASSERT_NO_FATAL_FAILURE(makeClip(clip, {"width=640", "height=360", "ball=0",
                                                "frames=" + std::to_string(lengths[i])}));
        const ProcessResult run = runTracker(clip, dir.path());
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        ASSERT_EQ(readFile(dir.file("TrackOutput.txt")), "-1\t-1\t0\t0\n");
        peakKb[i] = run.maxRssKb;
    }
    ASSERT_GT(peakKb[0], 0);
    // Keeping every 640x360 frame and mask would add about 0.9 MB a frame: 135 MB more.
    EXPECT_LT(static_cast<double>(peakKb[1]) / static_cast<double>(peakKb[0]), 1.2)
        << shortFrames << " frames: " << peakKb[0] << " kB, " << longFrames << " frames: " << peakKb[1] << " kB";
}

} // namespace
