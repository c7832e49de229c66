// Line fit through the trajectory and the track statistics the report gives.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace bt {

// The four numbers of "TrackOutput.txt", in file order.
struct TrackReport {
    double slope = 0.0;
    double intercept = 0.0;
    double rSquared = 0.0;
    double trackSpeed = 0.0;
};

// Fits y against x through the trajectory, measures the fit and the average speed.
// An empty trajectory gives -1, -1, 0, 0.
TrackReport analyseTrack(const std::vector<cv::Point>& trajectory, const std::vector<int>& trackFrameIndices);

} // namespace bt
