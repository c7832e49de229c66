// naive-pipeline: the plain single loop a first program would be: read a frame,
// then blur, background model, threshold, blur and outer contours on it, and
// nothing else: no tracking and no outputs. What the tracker is measured against.
//
//   naive-pipeline VIDEO
//
// Uses the tracker's own foreground extraction with its default blur size and
// threshold, and OpenCV's default threading, like the tracker. Prints the number of
// frames read and the total number of contours found; exits 1 when the video does
// not open.

#include "detect/foreground_extractor.h"
#include "settings/settings.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::cerr << "usage: naive-pipeline VIDEO" << std::endl;
        return 2;
    }
    cv::VideoCapture video(argv[1], cv::CAP_ANY);
    if (!video.isOpened()) {
        std::cerr << "naive-pipeline: cannot open " << argv[1] << std::endl;
        return 1;
    }
    const bt::TrackerSettings settings;
    bt::ForegroundExtractor extractor(settings.gauss, settings.thresh);
    cv::Mat frame;
    long frames = 0;
    long contourCount = 0;
    while (video.read(frame) && !frame.empty()) {
        const bt::FrameDetection detection = extractor.extract(static_cast<int>(frames), frame);
        ++frames;
        contourCount += static_cast<long>(detection.contours.size());
    }
    std::cout << frames << " " << contourCount << std::endl;
    return 0;
}
