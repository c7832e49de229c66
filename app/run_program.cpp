#include "app/error_line.h"
#include "app/interrupt_signals.h"
#include "app/run_tracker.h"

#include <exception>
#include <iostream>

#include <unistd.h>

namespace bt {

int runProgram(int argc, const char* const argv[], const RunOptions& options)
{
    // Whatever goes wrong, the run ends with one line on standard error and status 1.
    RunOptions chosen = options;
    // Only a person watching a terminal wants it; scripts and logs see what they always did.
    chosen.progressLine = isatty(STDERR_FILENO) == 1;
    const InterruptSignals signals;
    chosen.interruption = &InterruptSignals::received;
    try {
        return runTracker(argc, argv, std::cout, std::cerr, chosen);
    } catch (const std::exception& error) {
        // An OpenCV error spreads its message over several lines; it is joined into one.
        writeErrorLine(std::cerr, error.what());
    } catch (...) {
        writeErrorLine(std::cerr, "unexpected failure");
    }
    return 1;
}

} // namespace bt
