// serial-tracker, threaded-tracker: the tracker with its reader thread forced off or
// on, whatever the core count would choose. Otherwise the same program as
// ball-tracker: same arguments, console lines, outputs and exit statuses, so the two
// can be checked against each other and against ball-tracker byte for byte.
//
//   serial-tracker VIDEO
//   threaded-tracker VIDEO

#include "error_line.h"
#include "run_tracker.h"

#include <exception>
#include <iostream>

#ifndef READER_THREAD
#error "build with READER_THREAD=true or READER_THREAD=false"
#endif

int main(int argc, char* argv[])
{
    RunOptions options;
    options.readerThread = READER_THREAD;
    // The same ending as ball-tracker's: one line on standard error and status 1.
    try {
        return runTracker(argc, argv, std::cout, std::cerr, options);
    } catch (const std::exception& error) {
        writeErrorLine(std::cerr, error.what());
    } catch (...) {
        writeErrorLine(std::cerr, "unexpected failure");
    }
    return 1;
}
