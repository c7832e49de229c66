// naive-pipeline: the plain single loop a first program would be: read a frame,
// then blur, background model, threshold, blur and outer contours on it, and
// nothing else: no tracking and no outputs. What the tracker is measured against.
//
//   naive-pipeline VIDEO
//
// Uses the tracker's default blur size and threshold and OpenCV's default
// threading, like the tracker. Prints the number of frames read and the total
// number of contours found; exits 1 when the video does not open.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#include <opencv2/videoio.hpp>

#include <iostream>
#include <vector>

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
    const cv::Size kernel(9, 9);
    cv::Ptr<cv::BackgroundSubtractorMOG2> model = cv::createBackgroundSubtractorMOG2(0, 50.0, true);
    cv::Mat frame, blurred, foreground, thresholded, cleaned;
    std::vector<std::vector<cv::Point>> contours;
    long frames = 0;
    long contourCount = 0;
    while (video.read(frame) && !frame.empty()) {
        cv::GaussianBlur(frame, blurred, kernel, 0.0, 0.0, cv::BORDER_DEFAULT);
        model->apply(blurred, foreground, -1.0);
        cv::threshold(foreground, thresholded, 230.0, 255.0, cv::THRESH_BINARY);
        cv::GaussianBlur(thresholded, cleaned, kernel, 0.0, 0.0, cv::BORDER_DEFAULT);
        cv::findContours(cleaned, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        ++frames;
        contourCount += static_cast<long>(contours.size());
    }
    std::cout << frames << " " << contourCount << std::endl;
    return 0;
}
