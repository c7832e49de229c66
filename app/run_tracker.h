// One run of the tracker over one video, from the command line to the exit status.
#pragma once

#include <ostream>

// Runs the tracker as the program does and returns the exit status. Notices go to
// `out`, errors to `err`; outputs land in the working directory.
int runTracker(int argc, const char* const argv[], std::ostream& out, std::ostream& err);
