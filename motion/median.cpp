/*
 * Finds a median by partial ordering of its own copy.
 */
#include "motion/median.h"

#include <algorithm>

namespace bt {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    if (values.size() % 2 == 1)
        return values[middle];
    const double upper = values[middle];
    // nth_element leaves no larger value before `middle`: {4, 1, 3, 2} has upper 3, lower 2,
    // median 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + middle);
    return (lower + upper) / 2.0;
}

} // namespace bt
