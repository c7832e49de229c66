#include "run_tracker.h"

#include <exception>
#include <iostream>

int main(int argc, char* argv[])
{
    try {
        return runTracker(argc, argv, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << std::endl;
        return 1;
    }
}
