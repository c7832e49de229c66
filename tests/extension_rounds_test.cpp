// Follow mode's appearance pass, seen through its seam: the path it is handed back can
// end where the pass's own points led it, and the pass searches on from there, never
// from an end it searched from before. The pass here is a stand-in that replays what a
// search would find.
#include "detect/foreground_extractor.h"
#include "track/follow/follow_tracker.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>
#include <memory>
#include <vector>

using namespace bt;

namespace {

constexpr int kFrames = 45;
constexpr int kRadius = 15;
constexpr int kLastDrawn = 25;    // the ball shows to the background model up to here
constexpr int kFoundUpTo = 32;    // and a search forward from its last point finds it up to here
const cv::Scalar kBallColour(30, 40, 200);

cv::Point2f ballAt(int frame)
{
    return cv::Point2f(40.0f + 10.0f * static_cast<float>(frame), 120.0f);
}

// What a search finds of the ball on `frame`, `diameter` across.
FrameObservation ballFoundOn(int frame, float diameter)
{
    FrameObservation seen;
    seen.frame = frame;
    seen.ball.x = ballAt(frame).x;
    seen.ball.y = ballAt(frame).y;
    seen.ball.diameter = diameter;
    seen.ball.length = diameter;
    seen.ball.solidity = 1.0f;
    seen.ball.score = 1.0f;
    for (int c = 0; c < 3; ++c)
        seen.ball.colour[c] = static_cast<std::uint8_t>(kBallColour[c]);
    seen.ball.source = CandidateSource::Appearance;
    return seen;
}

// Follow mode, searching with `search`, over kFrames frames that show the ball where
// `drawn` says; returns the path it decides.
BallPath followWith(const std::shared_ptr<PathExtension>& search, const std::function<bool(int)>& drawn)
{
    FollowChoices choices;
    choices.extension = search;
    const std::unique_ptr<BallTracker> tracker = makeFollowTracker(TrackerSettings{}, choices);
    ForegroundExtractor extractor(TrackerSettings{}.gauss, TrackerSettings{}.thresh);
    TrackHooks hooks;
    for (int frame = 0; frame < kFrames; ++frame) {
        cv::Mat image(240, 640, CV_8UC3, cv::Scalar(160, 160, 160));
        if (drawn(frame))
            cv::circle(image, cv::Point(cvRound(ballAt(frame).x), cvRound(ballAt(frame).y)), kRadius, kBallColour,
                       cv::FILLED);
        tracker->update(extractor.extract(frame, image), hooks);
    }
    return tracker->decide("unused");
}

// Answers a forward search from the path's last drawn point with the ball up to
// kFoundUpTo, and every other search with nothing; keeps what it was asked.
class ReplayedSearch : public PathExtension {
public:
    std::vector<FrameObservation> extend(const std::string& /*videoPath*/, const std::vector<ExtensionStart>& starts,
                                         const ClipCandidates& /*seen*/) override
    {
        calls.push_back(starts);
        std::vector<FrameObservation> found;
        for (const ExtensionStart& start : starts) {
            if (start.direction < 0 || start.from.frame >= kFoundUpTo)
                continue;
            for (int frame = start.from.frame + 1; frame <= kFoundUpTo && frame < start.untilFrame; ++frame) {
                found.push_back(ballFoundOn(frame, start.from.diameter));
            }
        }
        return found;
    }

    std::vector<std::vector<ExtensionStart>> calls;
};

TEST(ExtensionRounds, SearchOnFromTheEndsTheirPointsGaveThePathAndNeverTwice)
{
    auto search = std::make_shared<ReplayedSearch>();
    const BallPath path = followWith(search, [](int frame) { return frame >= 5 && frame <= kLastDrawn; });

    ASSERT_GE(search->calls.size(), 2u);
    // The path now reaches the last point the search found, and the second round searched
    // on from there.
    ASSERT_FALSE(path.points.empty());
    EXPECT_EQ(path.points.back().frame, kFoundUpTo);
    bool fromTheNewEnd = false;
    for (const ExtensionStart& start : search->calls[1])
        fromTheNewEnd = fromTheNewEnd || (start.from.frame == kFoundUpTo && start.direction > 0);
    EXPECT_TRUE(fromTheNewEnd);
    // No end is searched from twice.
    for (std::size_t a = 0; a < search->calls.size(); ++a)
        for (std::size_t b = a + 1; b < search->calls.size(); ++b)
            for (const ExtensionStart& first : search->calls[a])
                for (const ExtensionStart& second : search->calls[b])
                    EXPECT_FALSE(first.from.frame == second.from.frame && first.direction == second.direction)
                        << "frame " << first.from.frame << " searched again";
}

// Answers every search with the ball on each frame it crosses.
class EverywhereSearch : public PathExtension {
public:
    std::vector<FrameObservation> extend(const std::string& /*videoPath*/, const std::vector<ExtensionStart>& starts,
                                         const ClipCandidates& /*seen*/) override
    {
        std::vector<FrameObservation> found;
        for (const ExtensionStart& start : starts)
            for (int frame = start.from.frame + start.direction;
                 frame != start.untilFrame && frame >= 0 && frame < kFrames; frame += start.direction) {
                found.push_back(ballFoundOn(frame, start.from.diameter));
            }
        return found;
    }
};

TEST(ExtensionRounds, AGapInsideASegmentIsSearchedAndFilled)
{
    // The ball, 30 px across at 10 px a frame, shows to the model before and after ten
    // frames it does not: the path bridges them as one segment, and the search across
    // the gap puts the ball back on them.
    const BallPath path = followWith(std::make_shared<EverywhereSearch>(), [](int frame) {
        return frame >= 5 && (frame <= 15 || frame >= 26) && frame <= 40;
    });
    std::vector<int> inGap;
    for (const PathPoint& point : path.points)
        if (point.frame >= 16 && point.frame <= 25)
            inGap.push_back(point.frame);
    EXPECT_EQ(inGap.size(), 10u) << "the path holds the ball on the frames the model did not see it";
}

} // namespace
