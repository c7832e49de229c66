// The learned detector: a small three-frame heat-map network, run with OpenCV's DNN
// module on the CPU, whose peaks become ball candidates. It sees each frame with the one
// before and the one after it, so it answers for a frame when the next one comes.
#pragma once

#include "detect/ball_candidate.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <deque>
#include <string>

namespace bt {

struct LearnedDetectorOptions {
    std::string modelPath;    // checked against the hash file beside it
    double minRadius = 4.0;   // px of the clip: the smallest ball to be found
    float threshold = 0.3f;   // least heat a candidate needs
    int maxCandidates = 8;    // per frame, the hottest kept
};

// The network's working size for a clip of `clip` size: the clip scaled so that a ball
// of `minRadius` keeps a radius of 2 px, never below 320 px on the long side, never
// enlarged; each side rounded to a multiple of 8.
cv::Size workingSize(cv::Size clip, double minRadius);

class LearnedDetector {
public:
    // Checks and loads the model. Throws ModelFileError.
    explicit LearnedDetector(const LearnedDetectorOptions& options);

    // Takes the clip's next frame and returns the candidates of the frame before it
    // (none on the first call).
    FrameCandidates push(const cv::Mat& frame);

    // The candidates of the last frame pushed, with that frame standing in for its next.
    FrameCandidates finish();

private:
    FrameCandidates detect(const cv::Mat& before, const cv::Mat& middle, const cv::Mat& after);

    LearnedDetectorOptions options_;
    cv::dnn::Net net_;
    cv::Size clipSize_;
    cv::Size working_;
    std::deque<cv::Mat> frames_; // working-size frames: at most the last two
    // Working buffers, reused by every frame.
    cv::Mat blob_;
    cv::Mat grey_[2];
};

} // namespace bt
