// The presentation times a container stores for its video stream, read without decoding.
#pragma once

#include <string>
#include <vector>

namespace bt {

// The times, in milliseconds from the stream's start as the capture back-end counts
// them, of the first video stream's packets in `path` that lie after `afterMs`, in
// ascending order; empty when the container cannot be read or stores no times.
std::vector<double> containerTimesAfter(const std::string& path, double afterMs);

} // namespace bt
