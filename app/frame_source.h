// Delivers the frames of a video file one by one.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <string>

class FrameSource {
public:
    // Opens the video with the library's choice of back-end.
    bool open(const std::string& videoPath);
    // Reads the next frame into `frame`; leaves it empty at the end or on a failed read.
    void read(cv::Mat& frame);
    // Closes the video; no frame is read afterwards.
    void release();

private:
    cv::VideoCapture video_;
};
