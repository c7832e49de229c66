// The colour each flight is drawn in, the same in both pictures.
#pragma once

#include <opencv2/core.hpp>

namespace bt {

// BGR; the colours repeat after eight flights.
cv::Scalar flightColour(int index);

} // namespace bt
