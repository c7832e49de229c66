// One run of the tracker over one video, from the command line to the exit status.
#pragma once

#include "io/frame_source.h"

#include <functional>
#include <ostream>

namespace bt {

// How a run is carried out; the outputs are the same either way.
struct RunOptions {
    // Decode on a thread of its own while the frames before are processed.
    bool readerThread = readerThreadPays();
    // Show a progress line on `err` while frames are processed; the program sets it
    // when standard error is a terminal.
    bool progressLine = false;
    // The signal that asks the run to stop, or 0; asked once a frame and before the
    // outputs are put in place. Empty: nothing stops the run.
    std::function<int()> interruption;
};

// Runs the tracker as the program does and returns the exit status. Notices go to
// `out`, errors to `err`; outputs land in the working directory.
int runTracker(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
               const RunOptions& options = RunOptions());

// The whole program: runTracker on the process's own console, with any exception
// turned into one "Error: " line on standard error and status 1, the progress line
// when standard error is a terminal, and SIGINT or SIGTERM ending the run with 130
// or 143, its temporary files removed.
int runProgram(int argc, const char* const argv[], const RunOptions& options = RunOptions());

} // namespace bt
