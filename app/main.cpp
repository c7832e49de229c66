/*
 * Hands the command line to runProgram and returns its status.
 */
#include "app/run_tracker.h"

using namespace bt;

int main(int argc, char* argv[])
{
    return runProgram(argc, argv);
}
