/*
 * Lays out the whole benchmark as data: which binaries run with which settings, and which clips
 * they run on. The names given here are also the keys under which runs are stored and later looked
 * up, so two programs timed on one clip need different names.
 */
#include "bench/bench_plan.h"

#include "io/frame_source.h"

namespace bt {

BenchPlan benchPlan()
{
    // Decides both the flag and the comparison program: where the tracker threads by itself the
    // other build is the serial one, otherwise the threaded one.
    const bool threaded = readerThreadPays();
    // The values are matched to BenchPlan's members by position, so a new member needs its entry
    // at the same place here. A clip's length appears twice, as in "frames=300" and 300, and the
    // two must agree because the clip checks compare the decoded count with the second.
    return BenchPlan{
        threaded,
        Program{"decode-only", DECODE_ONLY_BIN},
        Program{"naive", NAIVE_PIPELINE_BIN},
        Program{"ball-tracker", BALL_TRACKER_BIN},
        Program{"follow", BALL_TRACKER_BIN, "tracking=follow\n"},
        Program{"motion", BALL_TRACKER_BIN, "track file=true\nmotion=true\n"},
        Program{"follow 2 cores", BALL_TRACKER_BIN, "tracking=follow\n", {"taskset", "-c", "0,1"}},
        // No segment end is as confident as 2: the appearance pass finds nowhere to start.
        Program{"follow without pass", BALL_TRACKER_BIN, "tracking=follow\nfollow options=no pass.txt\n", {},
                {{"no pass.txt", "extension confidence=2\n"}}},
        threaded ? Program{"serial", SERIAL_TRACKER_BIN} : Program{"threaded", THREADED_TRACKER_BIN},
        Program{"learned", BALL_TRACKER_BIN, "tracking=follow\ndetector=learned\n"},
        Program{"learned 2 cores", BALL_TRACKER_BIN, "tracking=follow\ndetector=learned\n", {"taskset", "-c", "0,1"}},
        Clip{ClipPlan{"hd720", "1280x720", {"width=1280", "height=720", "frames=300", "enter=5", "exit=290"}, 300,
                      true}},
        Clip{ClipPlan{"hd1080", "1920x1080", {"width=1920", "height=1080", "frames=300", "enter=5", "exit=290"},
                      300, true}},
        Clip{ClipPlan{"hd1080-noball", "1920x1080 no ball", {"width=1920", "height=1080", "frames=300", "ball=0"},
                      300, false}},
        // With no track there is no stop, so every frame is processed.
        Clip{ClipPlan{"hd1080-noball-x4", "1920x1080 no ball x4",
                      {"width=1920", "height=1080", "frames=1200", "ball=0"}, 1200, false}},
        Clip{ClipPlan{"hd1080-rest", "1920x1080 at rest", {"scene=rest", "width=1920", "height=1080", "frames=300"},
                      300, true}},
        Clip{ClipPlan{"hd1080-throw", "1920x1080 1 throw",
                      {"scene=throws", "throws=1", "width=1920", "height=1080", "frames=300"}, 300, true}},
        Clip{ClipPlan{"hd1080-throws-x4", "1920x1080 4 throws",
                      {"scene=throws", "throws=4", "width=1920", "height=1080", "frames=1200"}, 1200, true}},
    };
}

} // namespace bt
