// The one line the program prints when a run ends on an unexpected exception.
#pragma once

#include <ostream>

namespace bt {

// Writes "Error: " and `message` to `err` as one line, then ends the line: each line
// break, with the blanks around it, becomes one blank, and blanks at either end go.
// An empty message reads "unknown error". Allocates nothing, so it is safe while
// handling an out-of-memory error.
void writeErrorLine(std::ostream& err, const char* message);

} // namespace bt
