/*
 * Estimates the scatter of tracked centres by pooling the x and y parts of third differences,
 * taking their median size and scaling it to a standard deviation.
 */
#include "motion/position_noise.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// Needs at least one value. For an even count it returns the upper middle one, the fifth smallest
// of eight.
double median(std::vector<double> values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    return values[middle];
}

} // namespace

double positionNoisePx(const std::vector<MotionSample>& samples)
{
    std::vector<double> differences;
    for (std::size_t i = 3; i < samples.size(); ++i) {
        // Relies on strictly rising frame indices: with them, a span of 3 over four samples means
        // no frame is missing between them.
        if (samples[i].frameIndex - samples[i - 3].frameIndex != 3)
            continue;
        const cv::Point2d d = samples[i].centre - 3.0 * samples[i - 1].centre + 3.0 * samples[i - 2].centre -
                              samples[i - 3].centre;
        differences.push_back(std::abs(d.x));
        differences.push_back(std::abs(d.y));
    }
    if (differences.size() < 8)
        return kNoiseFloorPx;
    // 1.4826 turns a median absolute value into a normal deviation; 1 - 3 + 3 - 1 has
    // a variance of 20 times a single point's.
    const double sigma = 1.4826 * median(std::move(differences)) / std::sqrt(20.0);
    return std::max(sigma, kNoiseFloorPx);
}

} // namespace bt
