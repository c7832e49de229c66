// serial-tracker, threaded-tracker: the tracker with its reader thread forced off or
// on, whatever the core count would choose. Otherwise the same program as
// ball-tracker: same arguments, console lines, outputs and exit statuses, so the two
// can be checked against each other and against ball-tracker byte for byte.
//
//   serial-tracker VIDEO
//   threaded-tracker VIDEO

#include "app/run_tracker.h"

using namespace bt;

#ifndef READER_THREAD
#error "build with READER_THREAD=true or READER_THREAD=false"
#endif

int main(int argc, char* argv[])
{
    RunOptions options;
    options.readerThread = READER_THREAD;
    return runProgram(argc, argv, options);
}
