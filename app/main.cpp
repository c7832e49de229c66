#include "run_tracker.h"

int main(int argc, char* argv[])
{
    return runProgram(argc, argv);
}
