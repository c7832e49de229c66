#include "error_line.h"
#include "run_tracker.h"

#include <exception>
#include <iostream>

int runProgram(int argc, const char* const argv[], const RunOptions& options)
{
    // Whatever goes wrong, the run ends with one line on standard error and status 1.
    try {
        return runTracker(argc, argv, std::cout, std::cerr, options);
    } catch (const std::exception& error) {
        // An OpenCV error spreads its message over several lines; it is joined into one.
        writeErrorLine(std::cerr, error.what());
    } catch (...) {
        writeErrorLine(std::cerr, "unexpected failure");
    }
    return 1;
}
