// Runs a program as a child process and measures it as a whole.
#pragma once

#include <string>
#include <vector>

namespace bt {

struct TimedRun {
    int exitStatus = -1;     // 0..255, or 128 + signal number when killed by a signal
    double wallSeconds = 0.0; // from fork to the end of the wait
    double cpuSeconds = 0.0;  // user plus system time of the child
    long maxRssKb = 0;        // peak resident memory of the child
};

// Runs `argv` (argv[0] is the program path) in `workDir` with standard input from
// /dev/null and standard output and error into `outPath` and `errPath`.
TimedRun runTimed(const std::vector<std::string>& argv, const std::string& workDir, const std::string& outPath,
                  const std::string& errPath);

} // namespace bt
