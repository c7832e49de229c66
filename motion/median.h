// The median, shared by the scale's ball extents and the bench's run times.
#pragma once

#include <vector>

namespace bt {

// The middle value, or the mean of the two middle values of an even count; 0 for none.
double median(std::vector<double> values);

} // namespace bt
