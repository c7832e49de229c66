// The outputs of a mode that decides the ball's path at the end: fed once the whole clip
// was seen, frame by frame as in the loop, with the decided points.
#pragma once

#include "outputs/frame_output.h"
#include "track/follow/ball_path.h"

#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bt {

// What the first pass kept for the replay: each frame's time and the first frame.
struct FirstPassRecord {
    std::vector<double> times; // seconds since frame 0, one per processed frame
    cv::Mat firstFrame;
};

// The decided point of one frame as the outputs take it.
BallObservation framePoint(const PathPoint& point);

// Feeds every processed frame to `outputs` with its point from `path`, and the kept first
// frame with frame 0. When an output draws frames, the video at `videoPath` is decoded
// again for it (where the capture back-end reads, on a reader thread with
// `readerThread`) and given beside the record's frame. Ends early once `stopRequested`
// holds, asked once a frame.
void replayPath(const BallPath& path, const FirstPassRecord& firstPass,
                const std::vector<std::unique_ptr<FrameOutput>>& outputs, const std::string& videoPath,
                bool readerThread, const std::function<bool()>& stopRequested);

} // namespace bt
