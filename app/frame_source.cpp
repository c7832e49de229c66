#include "frame_source.h"

bool FrameSource::open(const std::string& videoPath)
{
    return video_.open(videoPath, cv::CAP_ANY);
}

void FrameSource::read(cv::Mat& frame)
{
    // Only the emptiness of the frame tells whether a frame came.
    if (!video_.read(frame))
        frame.release();
}

void FrameSource::release()
{
    video_.release();
}
