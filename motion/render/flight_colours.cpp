#include "motion/render/flight_colours.h"

namespace bt {

cv::Scalar flightColour(int index)
{
    // Clear of the centres' cyan and the report line's red, and apart from each other.
    static const cv::Scalar kColours[] = {
        {0, 215, 255},  // amber
        {255, 0, 255},  // magenta
        {0, 200, 0},    // green
        {0, 128, 255},  // orange
        {255, 90, 150}, // violet
        {160, 255, 0},  // spring green
        {180, 105, 255},// pink
        {255, 160, 0},  // azure
    };
    const int count = static_cast<int>(sizeof kColours / sizeof kColours[0]);
    return kColours[((index % count) + count) % count];
}

} // namespace bt
