/*
 * Walks the kept frame times and the path's points side by side, building one record per frame and
 * handing it to each output in list order. The times set how many frames are replayed; a second
 * decoding keeps step with them only when an output draws. If the video cannot be reopened or runs
 * short, an exception ends the replay.
 */
#include "app/path_replay.h"

#include "io/frame_redecoder.h"

#include <cmath>
#include <stdexcept>

namespace bt {

BallObservation framePoint(const PathPoint& point)
{
    // The axis-aligned box of the ball's extent: a streak's along its axis.
    const double c = std::abs(std::cos(point.angle));
    const double s = std::abs(std::sin(point.angle));
    // Length and diameter are both projected onto each image axis and added: length 30 and
    // diameter 10 at 45 degrees give 28.3, so a 28 by 28 box. The minimum of 1 keeps the box from
    // being empty.
    const int width = std::max(1, static_cast<int>(std::lround(point.length * c + point.diameter * s)));
    const int height = std::max(1, static_cast<int>(std::lround(point.length * s + point.diameter * c)));
    const cv::Point centre(cvRound(point.x), cvRound(point.y));
    BallObservation framed{centre, cv::Rect(centre.x - width / 2, centre.y - height / 2, width, height), point.segment,
                      point.confidence, std::nullopt};
    if (point.extent > 0.0f)
        framed.extentPx = point.extent;
    // Measured centre and diameter are set together or not at all.
    if (point.measuredDiameter > 0.0f) {
        framed.measuredCentre = cv::Point2d(point.measuredX, point.measuredY);
        framed.measuredDiameterPx = point.measuredDiameter;
    }
    return framed;
}

void replayPath(const BallPath& path, const FirstPassRecord& firstPass,
                const std::vector<std::unique_ptr<FrameOutput>>& outputs, const std::string& videoPath,
                bool readerThread, const std::function<bool()>& stopRequested)
{
    bool needFrames = false;
    for (const std::unique_ptr<FrameOutput>& output : outputs)
        needFrames = needFrames || output->drawsFrames();
    FrameRedecoder video(readerThread);
    if (needFrames && !video.open(videoPath))
        throw std::runtime_error("could not open the video again to draw the decided path");
    const cv::Mat none;
    RedecodedFrame redecoded;
    std::size_t next = 0;
    const int frames = static_cast<int>(firstPass.times.size());
    for (int frameIndex = 0; frameIndex < frames && !stopRequested(); ++frameIndex) {
        if (needFrames && !video.read(redecoded))
            throw std::runtime_error("the video gave fewer frames the second time");
        // Every output sees what it sees without a drawing one; only those that draw
        // take the frame decoded again.
        const cv::Mat& image = frameIndex == 0 ? firstPass.firstFrame : none;
        FrameRecord record{frameIndex, firstPass.times[static_cast<std::size_t>(frameIndex)], image, none, none, {}, {}};
        if (needFrames)
            record.redecoded = &redecoded;
        // The cursor only moves forward, so points must come in ascending frame order. With points
        // on frames 3, 3 and 7, frame 3 takes the first; frame 4 skips the second and stops at 7.
        while (next < path.points.size() && path.points[next].frame < frameIndex)
            ++next;
        if (next < path.points.size() && path.points[next].frame == frameIndex)
            record.point = framePoint(path.points[next]);
        for (const std::unique_ptr<FrameOutput>& output : outputs)
            output->add(record);
    }
}

} // namespace bt
