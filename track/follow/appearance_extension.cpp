#include "track/follow/appearance_extension.h"

#include "io/frame_range_reader.h"
#include "track/follow/anchor_fit.h"
#include "track/follow/appearance_run.h"
#include "track/follow/frame_view.h"
#include "track/follow/point_distance.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace bt {

namespace {

// The tracker looks up to its padding of three box sides around the ball, a radius and a
// half each way beyond the ball's own: a window is re-centred before that leaves it.
constexpr float kTrackerReachRadii = 4.0f;

// The view of frame `index` centred on `centre`, read through `reader`; an empty image
// when the frame cannot be read.
FrameView readView(FrameRangeReader& reader, int index, cv::Point2f centre, int side, float scale)
{
    const cv::Rect region = viewRegion(centre, side, scale);
    cv::Mat part;
    const cv::Rect partRect = reader.read(index, region, part);
    if (partRect.empty())
        return FrameView();
    return makeView(part, partRect, reader.frameSize(), index, region, side);
}

// A window's square and how far the ball may go from its centre before a new one.
struct WindowShape {
    int side = 0;          // view px
    float safe = 0.0f;     // frame px
    int frames = 1;        // the most a backward window keeps
};

WindowShape windowShape(float radius, float scale, const FollowOptions& options)
{
    radius = std::max(radius, 1.0f);
    WindowShape shape;
    const float windowRadii = static_cast<float>(options.appearanceWindowRadii);
    shape.side = 2 * cvCeil(windowRadii * radius / scale) + 1;
    shape.safe = std::max(1.0f, (windowRadii - kTrackerReachRadii) * radius);
    const double bytes = 3.0 * shape.side * shape.side;
    shape.frames = std::max(2, static_cast<int>(1e6 * options.appearanceWindowMegabytes / bytes));
    return shape;
}

WindowShape windowShape(const AppearanceRun& run, const PathAnchor& anchor, const FollowOptions& options)
{
    return windowShape(anchor.radius, run.viewScale(), options);
}

// `anchor` fitted onto the ball on `view`, its own frame; none when the frame was not read.
std::optional<PathAnchor> fitted(const FrameView& view, const PathAnchor& anchor)
{
    if (view.image.empty() || view.frame != anchor.frame)
        return std::nullopt;
    return fitAnchor(view, anchor);
}

// `point` with its size as the path measures sizes, on the mask the anchor came from:
// the path compares it with its own points.
AppearancePoint sizedAsThePath(AppearancePoint point, const PathAnchor& anchor, const PathAnchor& onBall)
{
    if (onBall.radius > 0.0f)
        point.radius *= anchor.radius / onBall.radius;
    return point;
}

// The frames a backward run goes through, cropped around where it starts, newest last;
// gathered while the video is read forward, so that going backward needs no seek.
class BackwardWindow {
public:
    BackwardWindow(int from, int to, cv::Point2f centre, const WindowShape& shape, float scale)
        : from_(from), to_(to), centre_(centre), shape_(shape), scale_(scale)
    {
    }

    // Keeps frame `index`, the one `reader` read last, if it is the window's next one; its
    // region of the frame costs no decoding again. False when it cannot be read.
    bool offer(FrameRangeReader& reader, int index)
    {
        const int next = views_.empty() ? from_ : views_.back().frame + 1;
        if (index != next || index > to_)
            return true;
        const FrameView view = readView(reader, index, centre_, shape_.side, scale_);
        if (view.image.empty())
            return false;
        views_.push_back(view);
        return true;
    }

    // Drops the frames before `from` and reads those still missing; false when the video
    // ends first.
    bool complete(FrameRangeReader& reader, int from)
    {
        views_.erase(std::remove_if(views_.begin(), views_.end(), [from](const FrameView& view) { return view.frame < from; }),
                     views_.end());
        from_ = std::max(from_, from);
        for (int index = views_.empty() ? from_ : views_.back().frame + 1; index <= to_; ++index)
            if (!offer(reader, index))
                return false;
        return !views_.empty() && views_.back().frame == to_;
    }

    const std::vector<FrameView>& views() const { return views_; }
    cv::Point2f centre() const { return centre_; }

    // The same window without its newest frame.
    BackwardWindow withoutNewest() const
    {
        BackwardWindow older = *this;
        if (!older.views_.empty() && older.views_.back().frame == older.to_)
            older.views_.pop_back();
        older.to_ = std::max(older.from_, older.to_ - 1);
        return older;
    }

private:
    int from_;
    int to_;
    cv::Point2f centre_;
    WindowShape shape_;
    float scale_;
    std::vector<FrameView> views_;
};

// Drops the last `count` of the points a run added from `first` on.
void dropSeen(std::vector<AppearancePoint>& points, std::size_t first, int count)
{
    const std::size_t added = points.size() - first;
    points.resize(points.size() - std::min(added, static_cast<std::size_t>(std::max(0, count))));
}

// Follows the ball forward from `anchor` up to frame `last`, offering every frame read to
// `window`; returns the last frame it reached. Only the view of the frame it is at is kept.
int followForward(FrameRangeReader& reader, const PathAnchor& anchor, int last, const FollowOptions& options,
                  const ClipCandidates* seen, BackwardWindow* window, std::vector<AppearancePoint>& points)
{
    const float scale = viewScaleFor(anchor.radius, static_cast<float>(options.appearanceViewRadius));
    const std::optional<PathAnchor> onBall = fitted(
        readView(reader, anchor.frame, anchor.centre, windowShape(anchor.radius, scale, options).side, scale), anchor);
    if (!onBall)
        return anchor.frame;
    AppearanceRun run(*onBall, +1, options, seen);
    const WindowShape shape = windowShape(run, *onBall, options);
    const std::size_t first = points.size();
    while (run.frame() < last) {
        // The frame the run is at, in a window centred where the ball is.
        const cv::Point2f windowCentre = run.centre();
        const FrameView start = readView(reader, run.frame(), windowCentre, shape.side, run.viewScale());
        if (start.image.empty() || !run.restart(start))
            break;
        while (run.frame() < last) {
            const int next = run.frame() + 1;
            const FrameView view = readView(reader, next, windowCentre, shape.side, run.viewScale());
            if (view.image.empty())
                return run.frame();
            if (window && !window->offer(reader, next))
                window = nullptr;
            if (!run.follow(view)) {
                dropSeen(points, first, run.seenPoints());
                return run.frame();
            }
            points.push_back(sizedAsThePath(run.point(), anchor, *onBall));
            if (norm(run.centre() - windowCentre) > shape.safe)
                break;
        }
    }
    return run.frame();
}

// Follows the ball backward from `onBall` (the path's `anchor` put onto the ball) down to
// frame `lowest`, through `window` and, where the ball goes beyond it, through windows read
// again around where it went; returns how many points it found.
std::size_t runBackward(FrameRangeReader& reader, const PathAnchor& anchor, const PathAnchor& onBall, int lowest,
                        BackwardWindow window, const FollowOptions& options, const ClipCandidates* seen,
                        std::vector<AppearancePoint>& points)
{
    AppearanceRun run(onBall, -1, options, seen);
    const WindowShape shape = windowShape(run, onBall, options);
    const std::size_t first = points.size();
    while (window.complete(reader, lowest) && run.restart(window.views().back())) {
        const std::vector<FrameView>& views = window.views();
        for (auto view = views.rbegin() + 1; view != views.rend(); ++view) {
            if (!run.follow(*view)) {
                dropSeen(points, first, run.seenPoints());
                return points.size() - first;
            }
            points.push_back(sizedAsThePath(run.point(), anchor, onBall));
            if (norm(run.centre() - window.centre()) > shape.safe)
                break;
        }
        if (run.frame() <= lowest)
            break;
        window = BackwardWindow(std::max(lowest, run.frame() - shape.frames + 1), run.frame(), run.centre(), shape,
                                run.viewScale());
    }
    return points.size() - first;
}

// Follows the ball backward from `anchor` down to frame `lowest`, through `window`.
void followBackward(FrameRangeReader& reader, const PathAnchor& anchor, int lowest, BackwardWindow window,
                    const FollowOptions& options, const ClipCandidates* seen, std::vector<AppearancePoint>& points)
{
    if (!window.complete(reader, lowest))
        return;
    const std::optional<PathAnchor> onBall = fitted(window.views().back(), anchor);
    if (!onBall || runBackward(reader, anchor, *onBall, lowest, window, options, seen, points) > 0 ||
        anchor.frame - 1 < lowest)
        return;
    // Thrown from rest, a ball is a streak on its first frame of flight, and the looks
    // learnt there are not its looks at rest: the run found nothing. It lay, the frame
    // before, where that streak begins: where a still ball's edge of its size is found
    // again, within the tracker's wobble of where it was put.
    const BackwardWindow older = window.withoutNewest();
    if (older.views().empty() || older.views().back().frame != anchor.frame - 1)
        return;
    PathAnchor atRest = *onBall;
    atRest.frame = anchor.frame - 1;
    atRest.velocity = cv::Point2f();
    const std::optional<PathAnchor> lying = stillBallAt(older.views().back(), atRest);
    const float wobble = static_cast<float>(options.appearanceJitter) * onBall->radius;
    const float ratio = static_cast<float>(options.appearanceSizeRatio);
    if (!lying || norm(lying->centre - onBall->centre) > wobble || lying->radius > ratio * onBall->radius ||
        lying->radius * ratio < onBall->radius)
        return;
    const std::size_t first = points.size();
    if (runBackward(reader, anchor, *lying, lowest, older, options, seen, points) == 0)
        return;
    // Where the run found the ball lying still before that frame, it lay there on that
    // frame too, as its edge showed: the same ball's point, at the edge's centre, sized
    // against the same edge as the run's points.
    AppearancePoint start = points[first];
    start.frame = lying->frame;
    start.centre = lying->centre;
    start.radius = lying->radius;
    start.motion = 0.0f;
    start.measuredCentre = lying->centre;
    start.measuredDiameter = 2.0f * lying->radius;
    points.push_back(sizedAsThePath(start, anchor, *lying));
}

// The window a backward run from `anchor` starts with.
BackwardWindow firstWindow(const PathAnchor& anchor, int lowest, const FollowOptions& options)
{
    const float scale = viewScaleFor(anchor.radius, static_cast<float>(options.appearanceViewRadius));
    const WindowShape shape = windowShape(anchor.radius, scale, options);
    return BackwardWindow(std::max(lowest, anchor.frame - shape.frames + 1), anchor.frame, anchor.centre, shape,
                          scale);
}

PathAnchor anchorOf(const ExtensionStart& start)
{
    PathAnchor anchor;
    anchor.frame = start.from.frame;
    anchor.centre = cv::Point2f(start.from.x, start.from.y);
    anchor.radius = start.from.diameter / 2.0f;
    anchor.velocity = cv::Point2f(start.velocityX, start.velocityY);
    return anchor;
}

// An appearance point as the path decision's candidates are measured.
FrameObservation observationOf(const AppearancePoint& point)
{
    FrameObservation seen;
    seen.frame = point.frame;
    BallCandidate& ball = seen.ball;
    ball.x = point.centre.x;
    ball.y = point.centre.y;
    ball.diameter = 2.0f * point.radius;
    ball.length = ball.diameter;
    ball.solidity = 1.0f;
    ball.motion = point.motion;
    ball.score = point.confidence;
    for (int c = 0; c < 3; ++c)
        ball.colour[c] = point.colour[c];
    if (point.measuredDiameter > 0.0f) {
        ball.measuredX = point.measuredCentre.x;
        ball.measuredY = point.measuredCentre.y;
        ball.measuredDiameter = point.measuredDiameter;
    }
    ball.source = CandidateSource::Appearance;
    return seen;
}

// `videoPath` opened for reading again, with its index where read beforehand; throws
// std::runtime_error when it cannot be.
std::unique_ptr<FrameRangeReader> openAgain(const std::string& videoPath, const StreamIndex* index = nullptr)
{
    auto reader = std::make_unique<FrameRangeReader>();
    if (!reader->open(videoPath, index))
        throw std::runtime_error("could not open \"" + videoPath + "\" again");
    return reader;
}

class AppearanceExtension : public PathExtension {
public:
    explicit AppearanceExtension(const FollowOptions& options) : options_(options) {}

    // Indexing every frame of the video takes as long as reading its packets: done on a
    // thread of its own while the first pass decodes. The decoder itself, whose frames
    // would add to the first pass's memory, is opened when needed.
    void prepare(const std::string& videoPath) override
    {
        try {
            prepared_ = std::async(std::launch::async, indexStream, videoPath);
            preparedPath_ = videoPath;
        } catch (const std::system_error&) {
            // No thread to spare: extend() reads the index itself.
        }
    }

    std::vector<FrameObservation> extend(const std::string& videoPath, const std::vector<ExtensionStart>& starts,
                                         const ClipCandidates& seen) override
    {
        std::vector<FrameObservation> found;
        const std::vector<BlindStretch> stretches = stretchesFor(starts);
        if (stretches.empty())
            return found;
        const std::unique_ptr<FrameRangeReader> reader = openAgain(videoPath, indexOf(videoPath));
        for (const AppearancePoint& point : followAppearance(*reader, stretches, options_, &seen))
            found.push_back(observationOf(point));
        return found;
    }

private:
    // The index of `videoPath`, read once for every round of the pass: the one prepare()
    // read beside the first pass, else read now; null where it cannot be read.
    const StreamIndex* indexOf(const std::string& videoPath)
    {
        if (!indexedPath_ || *indexedPath_ != videoPath) {
            index_ = prepared_.valid() && preparedPath_ == videoPath ? prepared_.get() : indexStream(videoPath);
            indexedPath_ = videoPath;
        }
        return index_ ? &*index_ : nullptr;
    }

    FollowOptions options_;
    std::string preparedPath_;
    std::future<std::optional<StreamIndex>> prepared_;
    std::optional<std::string> indexedPath_;
    std::optional<StreamIndex> index_;
};

} // namespace

std::unique_ptr<PathExtension> makeAppearanceExtension(const FollowOptions& options)
{
    return std::make_unique<AppearanceExtension>(options);
}

std::vector<BlindStretch> stretchesFor(const std::vector<ExtensionStart>& starts)
{
    std::vector<BlindStretch> stretches;
    for (const ExtensionStart& start : starts) {
        BlindStretch stretch;
        if (start.direction > 0) {
            stretch.first = start.from.frame + 1;
            stretch.last = start.untilFrame - 1;
            stretch.before = anchorOf(start);
        } else {
            stretch.first = start.untilFrame + 1;
            stretch.last = start.from.frame - 1;
            stretch.after = anchorOf(start);
        }
        if (stretch.first > stretch.last)
            continue;
        const auto same = std::find_if(stretches.begin(), stretches.end(), [&](const BlindStretch& other) {
            return other.first == stretch.first && other.last == stretch.last;
        });
        if (same == stretches.end())
            stretches.push_back(stretch);
        else if (stretch.before && !same->before)
            same->before = stretch.before;
        else if (stretch.after && !same->after)
            same->after = stretch.after;
    }
    std::sort(stretches.begin(), stretches.end(),
              [](const BlindStretch& a, const BlindStretch& b) { return a.first < b.first; });
    return stretches;
}

std::vector<AppearancePoint> followAppearance(const std::string& videoPath, const std::vector<BlindStretch>& stretches,
                                              const FollowOptions& options, const ClipCandidates* seen)
{
    if (stretches.empty())
        return {};
    return followAppearance(*openAgain(videoPath), stretches, options, seen);
}

std::vector<AppearancePoint> followAppearance(FrameRangeReader& reader, const std::vector<BlindStretch>& stretches,
                                              const FollowOptions& options, const ClipCandidates* seen)
{
    std::vector<AppearancePoint> points;
    std::vector<BlindStretch> ordered = stretches;
    std::sort(ordered.begin(), ordered.end(),
              [](const BlindStretch& a, const BlindStretch& b) { return a.first < b.first; });
    for (const BlindStretch& stretch : ordered) {
        if (stretch.first > stretch.last)
            continue;
        std::optional<BackwardWindow> window;
        if (stretch.after)
            window.emplace(firstWindow(*stretch.after, stretch.first, options));
        int reached = stretch.first - 1;
        if (stretch.before)
            reached = std::max(reached, followForward(reader, *stretch.before, stretch.last, options, seen,
                                                      window ? &*window : nullptr, points));
        if (window && reached < stretch.last)
            followBackward(reader, *stretch.after, reached + 1, *window, options, seen, points);
    }
    std::sort(points.begin(), points.end(),
              [](const AppearancePoint& a, const AppearancePoint& b) { return a.frame < b.frame; });
    return points;
}

} // namespace bt
