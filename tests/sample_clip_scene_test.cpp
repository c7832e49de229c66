// The sample-clip tool's scenes: each clip is made, its ball is drawn where its truth
// says, the truth's motion is the physics it claims, and each scene shows what it is for.
#include "tests/support/test_support.h"
#include "tools/sample_clip/render.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// One line of the CSV written beside a clip. An invisible ball keeps centre and r at zero, so
// check visible before using them. A piece of -1 means the ball is in no piece of motion at that
// frame.
struct Row {
    int frame = 0;
    bool visible = false;
    cv::Point2d centre;
    double r = 0;
    std::string motion;
    int piece = -1;
    bool contact = false;
};

// Reads the CSV in file order. The tests use a row's index as its frame number, so rows must
// neither be dropped nor reordered here.
std::vector<Row> readRows(const std::string& path)
{
    std::istringstream lines(readFile(path));
    std::string line;
    std::getline(lines, line);
    // The columns below are picked by position, so the header is pinned first: a renamed or moved
    // column shows up here rather than as wrong numbers.
    EXPECT_EQ(line, "frame,visible,x,y,r,motion,piece,contact");
    std::vector<Row> rows;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        // getline yields no last field when a line ends in a comma, so one is added: "7,0,,,,,,"
        // gives seven fields as it stands and eight with the extra comma.
        std::istringstream fields(line + ",");
        for (std::string field; std::getline(fields, field, ',');)
            f.push_back(field);
        // ASSERT_EQ needs a void function, so a bad line is reported with EXPECT_EQ and the break
        // then keeps f[7] from being read past the end.
        EXPECT_EQ(f.size(), 8u) << line;
        if (f.size() != 8)
            break;
        Row row;
        row.frame = std::stoi(f[0]);
        row.visible = f[1] == "1";
        // The position and radius are parsed only for a visible ball, as stod throws on an empty
        // field.
        if (row.visible)
            row.centre = {std::stod(f[2]), std::stod(f[3])}, row.r = std::stod(f[4]);
        row.motion = f[5];
        // An empty piece field becomes -1, which the tests read as "the ball has gone".
        row.piece = f[6].empty() ? -1 : std::stoi(f[6]);
        row.contact = f[7] == "1";
        rows.push_back(row);
    }
    return rows;
}

// A clip of a scene, its twin with the balls left out, and its truth.
struct SceneClip {
    // Holds both clips and the files beside them; rows, truth and frames are read into memory from
    // here.
    TempDir dir;
    std::vector<Row> rows;
    json truth;
    std::vector<cv::Mat> frames;
    std::vector<cv::Mat> empty;
};

// Decodes a whole clip. If it cannot be opened the first read fails and the result is empty, which
// the callers' size checks or frame access must catch.
std::vector<cv::Mat> readFrames(const std::string& path)
{
    std::vector<cv::Mat> frames;
    cv::VideoCapture clip(path);
    // A cv::Mat copy shares its pixels and the capture may reuse the buffer, so without clone()
    // the stored frames could all end up showing the same picture.
    for (cv::Mat frame; clip.read(frame);)
        frames.push_back(frame.clone());
    return frames;
}

// Makes the clip twice from the same keys, the second time with "ball=0". What differs between the
// two frames of one number is then the balls alone. The keys are taken by value, so the caller's
// list does not gain that extra key.
void makeScene(SceneClip& clip, std::vector<std::string> keys)
{
    makeClip(clip.dir.file("ball.avi"), keys);
    keys.push_back("ball=0");
    makeClip(clip.dir.file("empty.avi"), keys);
    // Rows and truth come from the clip with the ball; the twin serves for its pixels alone.
    clip.rows = readRows(clip.dir.file("ball.avi.csv"));
    clip.truth = json::parse(readFile(clip.dir.file("ball.avi.truth.json")));
    clip.frames = readFrames(clip.dir.file("ball.avi"));
    clip.empty = readFrames(clip.dir.file("empty.avi"));
}

// A piece's centre at time t, from the truth file alone.
cv::Point2d pieceAt(const json& piece, double t)
{
    // Time counts from the piece's own start, not from the clip's. With position 200, velocity 0,
    // acceleration 800 and a start at 1 s, t = 1.25 gives tau = 0.25 and 200 + 0.5 * 0.0625 * 800
    // = 225.
    const double tau = t - piece["start_s"].get<double>();
    const cv::Point2d p0(piece["position_px"][0], piece["position_px"][1]);
    const cv::Point2d v0(piece["velocity_px_s"][0], piece["velocity_px_s"][1]);
    const cv::Point2d a(piece["acceleration_px_s2"][0], piece["acceleration_px_s2"][1]);
    return p0 + v0 * tau + 0.5 * tau * tau * a;
}

// Finds the piece holding t and gives the centre there, or nothing before the first piece and
// after the last. A piece owns its start but not its end, so the instant of a handover belongs to
// the later piece. A null end_s means the piece has no end.
std::optional<cv::Point2d> ballAt(const json& pieces, double t)
{
    for (const json& piece : pieces)
        if (t >= piece["start_s"].get<double>() && (piece["end_s"].is_null() || t < piece["end_s"].get<double>()))
            return pieceAt(piece, t);
    return std::nullopt;
}

// Centre of what differs from the empty twin near `around`. A flat ball is radially
// symmetric, so the difference weighs evenly about its centre, blurred or not; a lit one
// is not, but its cover is.
cv::Point2d drawnCentre(const cv::Mat& frame, const cv::Mat& empty, cv::Point2d around, double reach, bool lit)
{
    cv::Mat difference;
    cv::absdiff(frame, empty, difference);
    // Widened to doubles so that the channel sums and moments below are not cut off at 255.
    difference.convertTo(difference, CV_64FC3);
    cv::Mat weight;
    if (lit) {
        std::vector<cv::Mat> channels;
        cv::split(difference, channels);
        // For a lit ball each pixel counts as covered or not by its strongest channel, so bright
        // and dark parts weigh the same. Differences are whole numbers, so 24 counts and 23 does
        // not.
        const cv::Mat most = cv::max(cv::max(channels[0], channels[1]), channels[2]);
        cv::threshold(most, weight, 23.5, 1.0, cv::THRESH_BINARY);
    } else {
        // For a flat ball the three channel differences are added into one weight, so a
        // half-covered edge pixel counts about half as much as a full one.
        cv::transform(difference, weight, cv::Matx13d(1, 1, 1));
    }
    // Everything farther than reach from the expected centre is set to zero, which keeps other
    // moving things out of the average.
    cv::Mat window = cv::Mat::zeros(weight.size(), CV_8U);
    cv::circle(window, cv::Point(around), int(std::ceil(reach)), 255, cv::FILLED);
    weight.setTo(0, window == 0);
    const cv::Moments m = cv::moments(weight, false);
    // The weighted mean position. If nothing was drawn in the window this is 0 / 0, and the NaN
    // fails the caller's EXPECT_NEAR.
    return {m.m10 / m.m00, m.m01 / m.m00};
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct SceneCase {
    const char* name;
    std::vector<std::string> keys;
};

// GoogleTest finds this overload by the argument's namespace and prints the case by name instead
// of as raw bytes; it must stay in the namespace of its type.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

// Both TEST_P bodies below run for each scene in the list that follows them, so a new scene there
// is checked for drawing and for physics at once.
class SceneTruth : public ::testing::TestWithParam<SceneCase> {};

// On a plain wall the ball's weighted centre is its true centre, blurred or not, unless
// scenery lies under it or another ball is near.
TEST_P(SceneTruth, BallIsDrawnWhereTheTruthSaysAndNowhereElse)
{
    SceneClip clip;
    std::vector<std::string> keys = GetParam().keys;
    keys.push_back("background=plain");
    makeScene(clip, keys);
    // Rows, clip and twin must match one to one, because row.frame indexes all three.
    ASSERT_EQ(clip.frames.size(), clip.rows.size());
    ASSERT_EQ(clip.empty.size(), clip.rows.size());
    const double fps = clip.truth["fps"];
    const double r = clip.truth["radius_px"];
    // The top left pixel stands for the wall's colour; the search for scenery below compares
    // against it.
    const cv::Vec3b wall = clip.empty[0].at<cv::Vec3b>(0, 0);
    // Counts the frames really compared, since many are skipped on the way.
    int checked = 0;
    for (const Row& row : clip.rows) {
        const cv::Mat& frame = clip.frames[row.frame];
        const cv::Mat& empty = clip.empty[row.frame];
        std::vector<cv::Point2d> others;
        for (const json& other : clip.truth["other_balls"])
            if (auto at = ballAt(other["pieces"], row.frame / fps))
                others.push_back(*at);
        if (row.visible) {
            EXPECT_EQ(row.r, r);
            // A blurred ball spreads over its travel in one frame.
            double travel = 0;
            // Looks at the frame before and the one after and keeps the larger step. A ball of
            // radius 12 moving 8 px a frame gets reach = 12 + 3 + 8 = 23.
            for (int k = row.frame - 1; k <= row.frame + 1; k += 2)
                if (k >= 0 && k < int(clip.rows.size()) && clip.rows[k].visible)
                    travel = std::max(travel, cv::norm(clip.rows[k].centre - row.centre));
            const double reach = r + 3 + travel;
            // A frame of contact is left out, as the ball's motion turns there and a blurred ball
            // need not spread evenly about its centre.
            bool clear = !row.contact;
            for (const cv::Point2d& other : others)
                clear = clear && cv::norm(other - row.centre) > reach + r + 2;
            // The square around the window, cut to the picture. The loops look for a pixel in it
            // that is not wall in the empty twin, and stop at the first.
            const cv::Rect box = cv::Rect(cv::Point(row.centre) - cv::Point(int(reach), int(reach)),
                                          cv::Size(2 * int(reach) + 1, 2 * int(reach) + 1)) &
                                 cv::Rect(0, 0, frame.cols, frame.rows);
            for (int y = box.y; clear && y < box.br().y; ++y)
                for (int x = box.x; clear && x < box.br().x; ++x)
                    clear = empty.at<cv::Vec3b>(y, x) == wall;
            // A box smaller than its full size was cut by the picture's edge. With reach 23 the
            // full box is 47 * 47 = 2209 pixels. Part of the ball may then be missing, which would
            // pull the measured centre inwards.
            if (!clear || box.area() < (2 * int(reach) + 1) * (2 * int(reach) + 1))
                continue;
            const cv::Point2d seen = drawnCentre(frame, empty, row.centre, reach, clip.truth["shading"] == "lit");
            EXPECT_NEAR(seen.x, row.centre.x, 0.3) << "frame " << row.frame;
            EXPECT_NEAR(seen.y, row.centre.y, 0.3) << "frame " << row.frame;
            ++checked;
        } else if (row.piece < 0 && others.empty()) {
            // The ball is gone: nothing but the scenery, which both clips share.
            cv::Mat difference;
            cv::absdiff(frame, empty, difference);
            // countNonZero takes one channel, so reshape(1) lays the three colours side by side; a
            // change in any of them counts.
            EXPECT_EQ(cv::countNonZero(difference.reshape(1)), 0) << "frame " << row.frame;
            ++checked;
        }
    }
    // Without this floor the skips above could let a scene pass with nothing compared. For 120
    // frames at least 40 must have been checked.
    EXPECT_GE(checked, int(clip.rows.size()) / 3) << "too few frames could be checked";
}

// Within each piece the truth's positions follow its acceleration exactly (to the four
// decimals printed), and contacts sit where one piece hands over to the next and the
// ball's motion along the surface normal turns.
TEST_P(SceneTruth, MotionIsThePhysicsItClaims)
{
    TempDir dir;
    makeClip(dir.file("ball.avi"), GetParam().keys);
    const std::vector<Row> rows = readRows(dir.file("ball.avi.csv"));
    const json truth = json::parse(readFile(dir.file("ball.avi.truth.json")));
    const double dt = 1 / truth["fps"].get<double>();
    const json& pieces = truth["pieces"];
    int seconds = 0;
    // Takes three rows in a row and needs all of them visible and in one piece, because a second
    // difference across a handover would mix two accelerations.
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        const Row &a = rows[i - 1], &b = rows[i], &c = rows[i + 1];
        if (!(a.visible && b.visible && c.visible) || a.piece != b.piece || b.piece != c.piece)
            continue;
        const json& piece = pieces[b.piece];
        ASSERT_EQ(b.motion, piece["motion"]);
        if (b.motion == "swing") {
            // On the arc the truth file's damped swing says.
            const json& pendulum = truth["pendulum"];
            const cv::Point2d pivot(pendulum["pivot_px"][0], pendulum["pivot_px"][1]);
            const double t = b.frame * dt;
            // A null decay time means no damping: dividing by INFINITY makes the exponential
            // exactly 1.
            const double decay = pendulum["decay_time_s"].is_null() ? INFINITY : pendulum["decay_time_s"].get<double>();
            // Time runs from the start of the clip, so the swing is at its full amplitude at t =
            // 0.
            const double angle = pendulum["amplitude_deg"].get<double>() * CV_PI / 180 * std::exp(-t / decay) *
                                 std::cos(2 * CV_PI * t / pendulum["period_s"].get<double>());
            // With x before y in atan2 the angle is measured from straight down, as y grows
            // downwards: 0 is below the pivot and positive is to its right.
            EXPECT_NEAR(std::atan2(b.centre.x - pivot.x, b.centre.y - pivot.y), angle, 1e-5) << "frame " << b.frame;
            EXPECT_NEAR(cv::norm(b.centre - pivot), pendulum["length_px"].get<double>(), 1e-3) << "frame " << b.frame;
            ++seconds;
            continue;
        }
        // For constant acceleration this second difference is exact, not an approximation. Four
        // printed decimals leave up to 0.00005 of error in each position, weighted 1, 2 and 1, so
        // 0.0002 in all; the 3e-4 below covers it. At 30 fps that allows 0.27 px/s^2.
        const cv::Point2d second = (c.centre - 2 * b.centre + a.centre) / (dt * dt);
        EXPECT_NEAR(second.x, piece["acceleration_px_s2"][0].get<double>(), 3e-4 / (dt * dt)) << "frame " << b.frame;
        EXPECT_NEAR(second.y, piece["acceleration_px_s2"][1].get<double>(), 3e-4 / (dt * dt)) << "frame " << b.frame;
        ++seconds;
    }
    // Keeps the loop from passing without having compared a single frame.
    EXPECT_GT(seconds, 0);
    for (const Row& row : rows)
        if (row.piece >= 0) {
            EXPECT_GE(row.frame, pieces[row.piece]["first_frame"].get<int>());
            EXPECT_LE(row.frame, pieces[row.piece]["last_frame"].get<int>());
        }

    // Holds pointers into rows, so rows must not grow or be moved from here on.
    std::map<int, const Row*> byFrame;
    for (const Row& row : rows)
        byFrame[row.frame] = &row;
    for (const json& contact : truth["contacts"]) {
        const int f = contact["frame"];
        // count() comes first because operator[] would insert a null entry for a missing frame,
        // and that would then be followed.
        EXPECT_TRUE(byFrame.count(f) && byFrame[f]->contact) << "contact at " << f << " not marked";
        EXPECT_NEAR(pieces[contact["piece_after"].get<int>()]["start_s"].get<double>(), contact["time_s"].get<double>(),
                    1e-9);
        // A contact mostly falls between two frames. One between frames 15 and 16 may be marked at
        // 15 while the next piece's first frame is 16, so a difference of one is accepted.
        EXPECT_LE(std::abs(pieces[contact["piece_after"].get<int>()]["first_frame"].get<int>() - f), 1);
        // Contacts without a restitution, or with a rebound under 2 px a frame, show no clear turn
        // and are skipped. At 30 fps, 45 px/s is 1.5 px a frame.
        if (contact["restitution"].is_null() || contact["normal_speed_after_px_s"].get<double>() * dt < 2)
            continue;
        const cv::Point2d normal(contact["normal"][0], contact["normal"][1]);
        const Row* near[4] = {};
        // The contact's own frame is left out, since it can lie on either side of the touch.
        // Entries 0 and 1 give the step before it, 2 and 3 the step after.
        const int offsets[4] = {-2, -1, 1, 2};
        bool all = true;
        for (int k = 0; k < 4; ++k) {
            near[k] = byFrame.count(f + offsets[k]) ? byFrame[f + offsets[k]] : nullptr;
            all = all && near[k] && near[k]->visible;
        }
        if (!all)
            continue;
        // The normal points from the surface to the ball. On a floor it is (0, -1), so a fall,
        // where y grows, gives a negative product and the rebound a positive one.
        EXPECT_LT((near[1]->centre - near[0]->centre).dot(normal), 0) << "contact at " << f;
        EXPECT_GT((near[3]->centre - near[2]->centre).dot(normal), 0) << "contact at " << f;
    }
}

// The case that asks for shading=lit takes the thresholded branch of drawnCentre, and its blur
// widens reach through the ball's travel.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneTruth,
    ::testing::Values(SceneCase{"Rim", {"scene=rim"}}, SceneCase{"Foliage", {"scene=foliage"}},
                      SceneCase{"Crossing", {"scene=crossing"}}, SceneCase{"Shuttle", {"scene=shuttle"}},
                      SceneCase{"Walker", {"scene=walker"}}, SceneCase{"Rest", {"scene=rest"}},
                      SceneCase{"Throws", {"scene=throws", "frames=120", "width=320", "height=180"}},
                      SceneCase{"Bounces", {"scene=bounces"}},
                      SceneCase{"BouncesLitAndBlurred", {"scene=bounces", "shading=lit", "blur=8", "radius=20"}},
                      SceneCase{"Pendulum", {"scene=pendulum"}}, SceneCase{"Rolling", {"scene=rolling"}}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

// Frames in which anything differs from the frame before inside `region`.
std::vector<bool> changes(const std::vector<cv::Mat>& frames, cv::Rect region)
{
    // Entry f compares frame f with f - 1. Frame 0 has nothing before it and stays false, so
    // callers start at 1. The region must lie inside the picture or OpenCV throws.
    std::vector<bool> changed(frames.size(), false);
    for (std::size_t f = 1; f < frames.size(); ++f) {
        cv::Mat difference;
        cv::absdiff(frames[f](region), frames[f - 1](region), difference);
        changed[f] = cv::countNonZero(difference.reshape(1)) > 0;
    }
    return changed;
}

// For scenes whose last piece has an end: a null end_s makes get<double>() throw.
double lastPieceEnd(const json& truth)
{
    return truth["pieces"].back()["end_s"].get<double>();
}

TEST(SceneShows, NetSwingsOnlyOnceTheRimIsHitAndLongAfterTheBallHasGone)
{
    SceneClip clip;
    makeScene(clip, {"scene=rim"});
    const json& hoop = clip.truth["hoop"];
    const double fps = clip.truth["fps"];
    // Asserted, not expected, because the lines below read contact 0.
    ASSERT_EQ(clip.truth["contacts"].size(), 1u);
    EXPECT_EQ(clip.truth["contacts"][0]["surface"], "rim");
    const double hit = hoop["net_swings_from_s"];
    EXPECT_DOUBLE_EQ(hit, clip.truth["contacts"][0]["time_s"].get<double>());
    // Below the rim only: the net, as wide as the rim and about two balls deep.
    const double width = hoop["rim_width_px"], depth = hoop["net_depth_px"];
    const cv::Rect net(int(hoop["rim_px"][0].get<double>() - width), int(hoop["rim_px"][1].get<double>() + 4),
                       int(2 * width), int(depth * 1.2));
    // Measured on the twin without a ball, so that the ball passing through the net is not taken
    // for the net moving.
    const std::vector<bool> moved = changes(clip.empty, net);
    int stillBefore = 0, swingingAfterTheBall = 0;
    for (std::size_t f = 1; f < moved.size(); ++f) {
        // Half a frame of margin before the hit. At 30 fps and a hit at 1 s, frames up to 29 must
        // be still. Frames between the hit and the ball's end are not judged.
        if ((f + 0.5) / fps < hit) {
            EXPECT_FALSE(moved[f]) << "frame " << f;
            ++stillBefore;
        } else if (f / fps >= lastPieceEnd(clip.truth)) {
            swingingAfterTheBall += moved[f] ? 1 : 0;
        }
    }
    EXPECT_GT(stillBefore, 20);
    EXPECT_GE(swingingAfterTheBall, 35);
    // The ball leaves the picture by the end.
    EXPECT_FALSE(clip.rows.back().visible);
    EXPECT_EQ(clip.rows.back().piece, -1);
}

TEST(SceneShows, FoliageMovesWhileTheBallLiesStillThenItIsThrown)
{
    SceneClip clip;
    makeScene(clip, {"scene=foliage"});
    const double fps = clip.truth["fps"];
    // The first frame of the throw: 1.5 s at 30 fps gives 45. Rounding matters because a product
    // such as 44.9999 would be cut to 44.
    const int still = int(std::round(clip.truth["still_until_s"].get<double>() * fps));
    const json& bush = clip.truth["foliage"];
    const cv::Rect leaves(cv::Point(int(bush["centre_px"][0].get<double>() - 20), int(bush["centre_px"][1].get<double>() - 20)),
                          cv::Size(40, 40));
    // Again the twin is used, so movement in this 40 px square comes from the leaves.
    const std::vector<bool> moved = changes(clip.empty, leaves);
    for (int f = 0; f < still; ++f) {
        EXPECT_TRUE(clip.rows[f].visible) << "frame " << f;
        EXPECT_EQ(clip.rows[f].motion, "rest") << "frame " << f;
        // Exact equality holds because a resting ball prints the same decimals in each row.
        EXPECT_EQ(clip.rows[f].centre, clip.rows[0].centre) << "frame " << f;
        if (f > 0) {
            EXPECT_TRUE(moved[f]) << "the leaves stood still at frame " << f;
        }
    }
    EXPECT_EQ(clip.rows[still].motion, "flight");
    EXPECT_TRUE(clip.rows[still].contact);
    // Up is towards smaller y: three frames after the throw the ball must be more than 10 px
    // higher.
    EXPECT_LT(clip.rows[still + 3].centre.y, clip.rows[0].centre.y - 10);
}

TEST(SceneShows, PersonWalksInOnlyAfterTheBallHasLeft)
{
    SceneClip clip;
    makeScene(clip, {"scene=walker"});
    const double fps = clip.truth["fps"];
    const double enter = clip.truth["person"]["enter_s"];
    EXPECT_LT(lastPieceEnd(clip.truth), enter);
    // The whole picture is watched here, so any movement before the person enters fails, wherever
    // it is.
    const std::vector<bool> moved = changes(clip.empty, cv::Rect(0, 0, clip.empty[0].cols, clip.empty[0].rows));
    int walking = 0;
    for (std::size_t f = 1; f < moved.size(); ++f) {
        // The frames split at the entry: up to it nothing may move in the twin, after it the ball
        // may not be visible.
        if ((f + 0.5) / fps <= enter) {
            EXPECT_FALSE(moved[f]) << "frame " << f;
        } else {
            EXPECT_FALSE(clip.rows[f].visible) << "frame " << f;
        }
        walking += moved[f] ? 1 : 0;
    }
    EXPECT_GE(walking, 40);
}

TEST(SceneShows, SmallFastBlurredBallBesideAPersonSizedMover)
{
    TempDir dir;
    makeClip(dir.file("ball.avi"), {"scene=shuttle"});
    const json truth = json::parse(readFile(dir.file("ball.avi.truth.json")));
    const double r = truth["radius_px"];
    EXPECT_GE(r, 4);
    EXPECT_LE(r, 6);
    EXPECT_GE(truth["blur"].get<int>(), 16);
    // At least two ball diameters a frame: with radius 5 that is 20 px, or 600 px/s at 30 fps.
    for (const json& flight : truth["flights"])
        EXPECT_GE(std::abs(flight["launch_speed_px_s"].get<double>()) / truth["fps"].get<double>(), 4 * r);
    EXPECT_GE(truth["person"]["height_px"].get<double>(), 0.5 * truth["height"].get<double>());
    EXPECT_GE(truth["contacts"].size(), 2u);
}

TEST(SceneShows, TwoLikeBallsCross)
{
    TempDir dir;
    makeClip(dir.file("ball.avi"), {"scene=crossing"});
    const json truth = json::parse(readFile(dir.file("ball.avi.truth.json")));
    ASSERT_EQ(truth["other_balls"].size(), 1u);
    const double fps = truth["fps"], r = truth["radius_px"];
    // Starts far too large, so if the balls are never present together the check against 2 * r
    // fails.
    double closest = 1e9;
    int sideBefore = 0, sideAfter = 0;
    for (int f = 0; f < truth["frames"].get<int>(); ++f) {
        const auto main = ballAt(truth["pieces"], f / fps);
        const auto other = ballAt(truth["other_balls"][0]["pieces"], f / fps);
        if (!main || !other)
            continue;
        // The first shared frame sets sideBefore and each later one overwrites sideAfter, which
        // therefore ends as the side in the last shared frame. An equal x counts as the right.
        closest = std::min(closest, cv::norm(*main - *other));
        (sideBefore == 0 ? sideBefore : sideAfter) = main->x < other->x ? -1 : 1;
    }
    // Centres nearer than two radii mean that the discs overlap in some frame.
    EXPECT_LT(closest, 2 * r);
    EXPECT_EQ(sideBefore, -sideAfter) << "the balls never changed sides";
}

// The check is a plain function returning void, which ASSERT_ macros need; its failures are
// reported against the running test.
struct PhysicsCase {
    const char* name;
    std::vector<std::string> keys;
    void (*check)(const std::vector<Row>& rows, const json& truth);
};

void PrintTo(const PhysicsCase& c, std::ostream* os) { *os << c.name; }

class SceneKeys : public ::testing::TestWithParam<PhysicsCase> {};

TEST_P(SceneKeys, GiveTheMotionTheyAskFor)
{
    TempDir dir;
    makeClip(dir.file("ball.avi"), GetParam().keys);
    GetParam().check(readRows(dir.file("ball.avi.csv")), json::parse(readFile(dir.file("ball.avi.truth.json"))));
}

// The last contact is left out of the loop, as it may lead into a roll rather than a rebound. The
// size check ensures that at least one contact is compared.
void bouncesAtRestitution07Gravity800(const std::vector<Row>&, const json& truth)
{
    ASSERT_GE(truth["contacts"].size(), 2u);
    ASSERT_GE(truth["flights"].size(), 3u);
    for (const json& flight : truth["flights"])
        EXPECT_DOUBLE_EQ(flight["gravity_px_s2"].get<double>(), 800);
    for (std::size_t i = 0; i + 1 < truth["contacts"].size(); ++i) {
        EXPECT_EQ(truth["contacts"][i]["surface"], "floor");
        EXPECT_NEAR(truth["contacts"][i]["restitution"].get<double>(), 0.7, 1e-12);
    }
}

// From the positions alone: the swing's angle crosses zero every half period, a quarter
// period in, and shrinks by exp(-2 pi zeta / sqrt(1 - zeta^2)) each period.
void pendulumOfPeriod15Damping01(const std::vector<Row>& rows, const json& truth)
{
    const cv::Point2d pivot(truth["pendulum"]["pivot_px"][0], truth["pendulum"]["pivot_px"][1]);
    const double fps = truth["fps"];
    std::vector<double> crossings, angles;
    for (const Row& row : rows)
        angles.push_back(std::atan2(row.centre.x - pivot.x, row.centre.y - pivot.y));
    // A change of sign marks a crossing, placed by a straight line between the two frames. Angles
    // 0.01 at frame 11 and -0.03 at frame 12 give 11 + 0.01 / 0.04 = 11.25, which is 0.375 s at 30
    // fps.
    for (std::size_t f = 1; f < angles.size(); ++f)
        if ((angles[f - 1] > 0) != (angles[f] > 0))
            crossings.push_back((f - 1 + angles[f - 1] / (angles[f - 1] - angles[f])) / fps);
    ASSERT_GE(crossings.size(), 5u);
    // A period of 1.5 s puts the crossings at 0.375, 1.125, 1.875 s and so on.
    for (std::size_t i = 0; i < crossings.size(); ++i)
        EXPECT_NEAR(crossings[i], 1.5 / 4 + i * 1.5 / 2, 2e-3) << "crossing " << i;
    // Frames 0 and 45 are one period apart, at the top of the swing.
    const double decrement = std::log(angles[0] / angles[45]);
    // Solves the decrement formula for zeta. For zeta = 0.1 the decrement is about 0.6315, so
    // after one period the angle is about 0.532 of what it was.
    EXPECT_NEAR(decrement / std::sqrt(4 * CV_PI * CV_PI + decrement * decrement), 0.1, 1e-4);
    EXPECT_DOUBLE_EQ(truth["pendulum"]["period_s"].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(truth["pendulum"]["damping_ratio"].get<double>(), 0.1);
}

// 300 px/s slowing by 100 px/s^2: rolls for 3 s and 450 px, then lies still.
void rollingAt300SlowingBy100(const std::vector<Row>& rows, const json& truth)
{
    ASSERT_EQ(truth["rolling"].size(), 1u);
    EXPECT_DOUBLE_EQ(truth["rolling"][0]["deceleration_px_s2"].get<double>(), 100);
    // Three seconds at 30 fps end at frame 90, so 89 is the last row that rolls and 90 the first
    // at rest.
    EXPECT_EQ(rows[89].motion, "roll");
    EXPECT_EQ(rows[90].motion, "rest");
    EXPECT_NEAR(rows[90].centre.x - rows[0].centre.x, 450, 1e-3);
    EXPECT_EQ(rows.back().centre, rows[90].centre);
    // The first step uses the mean speed over one frame: 300 less 100 / 60 is 298.33 px/s, over 30
    // fps about 9.944 px.
    EXPECT_NEAR(rows[1].centre.x - rows[0].centre.x, (300 - 100 / 60.0) / 30, 1e-3);
}

// The checks hold the same numbers as these keys, so change both together. The 120 frames leave
// the roll 30 frames at rest after it stops.
INSTANTIATE_TEST_SUITE_P(
    Physics, SceneKeys,
    ::testing::Values(PhysicsCase{"BouncesKeepTheirRestitutionAndGravity",
                                  {"scene=bounces", "restitution=0.7", "gravity=800"},
                                  bouncesAtRestitution07Gravity800},
                      PhysicsCase{"PendulumSwingsAtItsPeriodAndDamping",
                                  {"scene=pendulum", "period=1.5", "damping=0.1"},
                                  pendulumOfPeriod15Damping01},
                      PhysicsCase{"RollingSlowsByItsDecelerationToRest",
                                  {"scene=rolling", "vx=300", "deceleration=100", "frames=120"},
                                  rollingAt300SlowingBy100}),
    [](const ::testing::TestParamInfo<PhysicsCase>& info) { return info.param.name; });

// Most centres lie off whole pixels, so the edge is tested at fractional positions too.
struct LookCase {
    const char* name;
    bool lit;
    double radius;
    cv::Point2d centre;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class BallLook : public ::testing::TestWithParam<LookCase> {};

// The ball's cover, from drawing it on black and on white, is a disc of the radius the
// truth gives; the diameter from its area is within a twentieth of a pixel.
TEST_P(BallLook, CoversTheDiscOfItsRadius)
{
    const LookCase& c = GetParam();
    bt::clip::ClipParams p;
    p.lit = c.lit;
    // The largest radius is 30 and the centres are near 50, so the disc fits inside the picture
    // and none of its area is lost.
    cv::Mat black(100, 100, CV_8UC3, cv::Scalar::all(0)), white(100, 100, CV_8UC3, cv::Scalar::all(255));
    bt::clip::drawBallAs(p, black, c.centre, c.radius);
    bt::clip::drawBallAs(p, white, c.centre, c.radius);
    cv::Mat uncovered;
    // The ball's own colour cancels out in white minus black, leaving 255 where it covers nothing,
    // 0 where it covers fully and a share between at the edge.
    cv::subtract(white, black, uncovered, cv::noArray(), CV_64FC3);
    // All channels of all pixels less the uncovered share: three times the disc's area, hence the
    // division by 3 below.
    const double cover = 3 * 100 * 100 - cv::sum(uncovered)[0] / 255 - cv::sum(uncovered)[1] / 255 -
                         cv::sum(uncovered)[2] / 255;
    // Turns the area back into a diameter. At radius 5 the allowed 0.05 px amounts to about 0.8 of
    // a pixel's area.
    EXPECT_NEAR(2 * std::sqrt(cover / 3 / CV_PI), 2 * c.radius, 0.05);
    if (c.lit) {
        // Light from the upper left: bright there, dark at the lower right and the rim.
        const cv::Point2d toLight(-std::sqrt(0.5), -std::sqrt(0.5));
        // Reads the pixel nearest to the point from the drawing on black, weighted as usual for
        // brightness in OpenCV's blue, green, red order.
        auto grey = [&](cv::Point2d at) {
            const cv::Vec3b bgr = black.at<cv::Vec3b>(cv::Point(at));
            return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2];
        };
        EXPECT_GT(grey(c.centre + 0.5 * c.radius * toLight), grey(c.centre) );
        EXPECT_GT(grey(c.centre), 1.5 * grey(c.centre - 0.6 * c.radius * toLight));
        // Straight down at 0.92 of the radius, still on the disc but near its rim.
        EXPECT_GT(grey(c.centre), 1.5 * grey(c.centre + cv::Point2d(0, 0.92 * c.radius)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, BallLook,
    ::testing::Values(LookCase{"LitDiameter10", true, 5, {50.3, 50.7}}, LookCase{"LitDiameter25", true, 12.5, {50, 50}},
                      LookCase{"LitDiameter60", true, 30, {49.6, 50.2}}, LookCase{"FlatDiameter10", false, 5, {50.5, 50.5}},
                      LookCase{"FlatDiameter60", false, 30, {50.2, 49.9}}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.name; });

// The message is the text after the tool's name, without the newline.
struct RefusedCase {
    const char* name;
    std::vector<std::string> keys;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SceneRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SceneRefused, WithOneLineAndStatus2)
{
    TempDir dir;
    // Runs the tool directly, because here the exit status and the error text are the result under
    // test.
    std::vector<std::string> argv = {kSampleClipBin, dir.file("x.avi")};
    argv.insert(argv.end(), GetParam().keys.begin(), GetParam().keys.end());
    const ProcessResult result = runProcess(argv, dir.path());
    EXPECT_EQ(result.exitStatus, 2);
    // Compares the whole of the error output, so a second line would fail as well.
    EXPECT_EQ(result.err, "make-sample-clip: " + GetParam().message + "\n");
    EXPECT_FALSE(fileExists(dir.file("x.avi.truth.json")));
}

// A damping of 1 is the excluded end of its range: there sqrt(1 - zeta^2) is 0 and the swing has
// no period.
INSTANTIATE_TEST_SUITE_P(
    Keys, SceneRefused,
    ::testing::Values(RefusedCase{"UnknownScene", {"scene=tornado"}, "unknown scene 'tornado'"},
                      RefusedCase{"SceneWithAPath", {"scene=rim", "path=ballistic"}, "scene= does not take path="},
                      RefusedCase{"PendulumOverDamped", {"scene=pendulum", "damping=1"},
                                  "a pendulum needs period > 0, length > 0 and damping within [0, 1)"},
                      RefusedCase{"UnknownShading", {"shading=glossy"}, "shading must be flat or lit"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

} // namespace
