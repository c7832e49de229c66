// decode-only: reads every frame of a video and does nothing else, the floor under
// any run over the same clip.
//
//   decode-only VIDEO
//
// Prints the number of frames read; exits 1 when the video does not open.

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::cerr << "usage: decode-only VIDEO" << std::endl;
        return 2;
    }
    cv::VideoCapture video(argv[1], cv::CAP_ANY);
    if (!video.isOpened()) {
        std::cerr << "decode-only: cannot open " << argv[1] << std::endl;
        return 1;
    }
    cv::Mat frame;
    long frames = 0;
    while (video.read(frame) && !frame.empty())
        ++frames;
    std::cout << frames << std::endl;
    return 0;
}
