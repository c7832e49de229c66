// The middle value of a few measures of one run or segment, taken as the upper of the two
// middle ones for an even count: a value that was measured, not a mean of two.
#pragma once

#include <algorithm>
#include <vector>

namespace bt {

// 0 for none.
inline float upperMedian(std::vector<float> values)
{
    if (values.empty())
        return 0.0f;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace bt
