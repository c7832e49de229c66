// What the bench runs: the programs it times and the clips it times them on.
#pragma once

#include "bench/timed_process.h"

#include <map>
#include <string>
#include <vector>

namespace bt {

struct Program {
    std::string name; // column and folder name
    std::string path;
    std::string settings = "";              // "tracker config.txt" for its runs; none when empty
    std::vector<std::string> launcher = {}; // what runs the program, e.g. taskset; none when empty
    std::map<std::string, std::string> files = {}; // more files its runs find in their folder, by name
};

struct ClipPlan {
    std::string name;                 // file and folder name
    std::string label;                // row label
    std::vector<std::string> options; // make-sample-clip keys
    int frames;
    bool ball;
};

// A clip and every timed run on it, by program name.
struct Clip {
    explicit Clip(ClipPlan clipPlan) : plan(std::move(clipPlan)) {}
    ClipPlan plan;
    std::string path;
    int processed = 0; // frames the tracker takes before it stops
    std::map<std::string, std::vector<TimedRun>> runs;
};

// The column of the annotated-video runs, of the follow run with the video on.
inline const char* const kAnnotated = "annotated video";
// The same on two cores, beside the follow run on two cores.
inline const char* const kAnnotatedTwoCores = "annotated video 2 cores";

struct BenchPlan {
    // The choice ball-tracker makes for itself on this machine.
    bool trackerThreaded;
    Program decode, naive, tracker, follow, motion;
    Program followTwoCores; // follow pinned to the first two cores
    Program followWithoutPass; // follow without its appearance pass over the frames again
    Program other; // the tracker with its reader thread the other way
    Program learned, learnedTwoCores; // follow mode with the learned detector, on 1080p only
    Clip hd720, hd1080, noBall;
    Clip longer; // the no-ball clip four times as long, for memory only
    // The ball still at the start and slowing to rest at the end, where follow mode's
    // second look at the frames is needed.
    Clip rest;
    // One throw, and four throws in a clip four times as long: follow mode keeps every
    // frame's candidates, so its memory is measured on both.
    Clip throws, throwsLonger;

    // The clips every program is timed on, round after round.
    std::vector<Clip*> timed() { return {&hd720, &hd1080, &noBall}; }
    std::vector<const Clip*> timed() const { return {&hd720, &hd1080, &noBall}; }
};

// The programs and clips of `make bench` on this machine.
BenchPlan benchPlan();

} // namespace bt
