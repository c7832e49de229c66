// The tracker with "motion" on over the sample-clip tool's physics scenes, against the
// truth the tool writes: bounces (contacts, restitution, gravity per flight), damped
// pendulums (period, damping), rolling balls (deceleration), lit balls (the size that
// sets the scale), and the "motion model" key.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct SceneRun {
    // What the tracker wrote to motion.json. Both members are read through const references, so []
    // never adds a key: a key the tests read must be there, if only with the value null.
    json document;
    json truth;
};

// Makes the clip, writes the settings beside it, runs the tracker in that folder and parses both
// results. It returns a value, so it can only use EXPECT: after a failed run it still goes on to
// the parsing, which throws on text that is not JSON.
SceneRun runScene(const TempDir& dir, const std::vector<std::string>& clipKeys, const std::string& settings)
{
    makeClip(dir.file("clip.avi"), clipKeys);
    // The scene's settings are appended as they stand, so each of their lines has to end in its
    // own newline.
    writeFile(dir.file("tracker config.txt"), "motion=true\n" + settings);
    const ProcessResult result = runTracker(dir.file("clip.avi"), dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Nothing may be printed to the error stream even when the run succeeds, so a warning fails
    // every scene.
    EXPECT_EQ(result.err, "");
    return SceneRun{json::parse(readFile(dir.file("motion.json"))),
                    json::parse(readFile(dir.file("clip.avi.truth.json")))};
}

double relativeError(double measured, double truth)
{
    // The truth must not be zero. Signs count: 0.78 against 0.80 gives 0.025, but -980 against 980
    // gives 2, so a figure of the right size with the wrong sign fails too.
    return std::abs(measured - truth) / std::abs(truth);
}

struct SceneCase {
    // Also becomes the last part of the test's name, so it must be letters and digits only, and
    // differ from the others in its suite.
    const char* name;
    std::vector<std::string> clipKeys;
    std::string settings;
};

// GoogleTest finds this by argument type and prints the case by name in its messages.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

// ---- bounces --------------------------------------------------------------------------------

class BounceScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(BounceScene, EveryBounceIsAContactWithItsRestitutionAndEveryFlightItsGravity)
{
    const SceneCase& c = GetParam();
    TempDir dir;
    const SceneRun run = runScene(dir, c.clipKeys, c.settings);
    const json& d = run.document;
    EXPECT_EQ(d["model"], "flight") << d["model_reason"];

    // A flight of a few frames cannot be fitted: the bounces between two flights of
    // five frames or more.
    auto flightOfFive = [&](const json& piece) {
        // A contact names its neighbouring pieces by their index in the truth's "pieces" list.
        const json& p = run.truth["pieces"][piece.get<int>()];
        // Both end frames count, so a difference of 4 means five frames: 10 to 14, for example.
        return p["motion"] == "flight" && p["last_frame"].get<int>() - p["first_frame"].get<int>() >= 4;
    };
    for (const json& truth : run.truth["contacts"]) {
        if (truth["restitution"].is_null() || !flightOfFive(truth["piece_before"]) ||
            !flightOfFive(truth["piece_after"]))
            continue;
        // Points into the run's document, which outlives the loop. If several contacts lie within
        // a thirtieth of a second of the true one, the last is taken.
        const json* found = nullptr;
        for (const json& contact : d["contacts"])
            if (std::abs(contact["time_s"].get<double>() - truth["time_s"].get<double>()) < 1.0 / 30)
                found = &contact;
        // Has to stop the test, since the next lines dereference the pointer.
        ASSERT_TRUE(found) << "no contact near " << truth["time_s"];
        EXPECT_EQ((*found)["surface"], "floor");
        EXPECT_LT(relativeError((*found)["restitution"].get<double>(), truth["restitution"].get<double>()), 0.03)
            << "at " << truth["time_s"] << ": " << (*found)["restitution"];
    }
    // Counts the flights really compared, so that a truth whose flights are all too short cannot
    // pass without checking anything.
    int checked = 0;
    for (const json& truth : run.truth["flights"]) {
        if (truth["visible_frames"].get<int>() < 10)
            continue;
        // The flight found within it, of ten points or more: follow mode may take a few
        // frames to lock on.
        const json* found = nullptr;
        // A candidate must lie inside the true flight, give or take one frame at each end: for
        // frames 40 to 60 it may start at 39 and end at 61. A fit that ran across a bounce reaches
        // outside and is not matched.
        for (const json& flight : d["flights"])
            if (flight["first_frame"].get<int>() >= truth["first_frame"].get<int>() - 1 &&
                flight["last_frame"].get<int>() <= truth["last_frame"].get<int>() + 1 &&
                flight["points"].get<int>() >= 10)
                found = &flight;
        ASSERT_TRUE(found) << "no flight like frames " << truth["first_frame"] << " to " << truth["last_frame"];
        EXPECT_TRUE((*found)["ballistic"].get<bool>());
        // Index 1 is the vertical component. It is compared with its sign, so it must point the
        // same way as the truth's gravity.
        EXPECT_LT(relativeError((*found)["acceleration_px_s2"][1].get<double>(), truth["gravity_px_s2"].get<double>()),
                  0.01)
            << "flight from frame " << truth["first_frame"] << ": " << (*found)["acceleration_px_s2"];
        ++checked;
    }
    EXPECT_GE(checked, 2);
    // "main_flight" is an index into "flights", and the top-level "points" must repeat that
    // flight's own count. The type is checked first because converting a null would throw.
    ASSERT_TRUE(d["main_flight"].is_number_integer());
    EXPECT_EQ(d["points"], d["flights"][d["main_flight"].get<int>()]["points"]);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BounceScene,
    ::testing::Values(SceneCase{"Lively", {"scene=bounces"}, "tracking=follow\n"},
                      SceneCase{"HeavyAndDead", {"scene=bounces", "gravity=1300", "restitution=0.6", "vx=160"},
                                "tracking=follow\n"},
                      SceneCase{"LitOnPlain", {"scene=bounces", "shading=lit", "background=plain", "radius=14"},
                                "tracking=follow\n"}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

// ---- pendulums ------------------------------------------------------------------------------

class PendulumScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(PendulumScene, PeriodAndDampingOfTheSwing)
{
    const SceneCase& c = GetParam();
    TempDir dir;
    const SceneRun run = runScene(dir, c.clipKeys, c.settings);
    const json& d = run.document;
    // Stops here on another model, as the "pendulum" section read below is then not sure to be an
    // object.
    ASSERT_EQ(d["model"], "pendulum") << d["model_reason"];
    const json& p = d["pendulum"];
    const json& truth = run.truth["pendulum"];
    EXPECT_LT(relativeError(p["period_s"].get<double>(), truth["period_s"].get<double>()), 0.003) << p["period_s"];
    // The damping is held far more loosely than the period: a ratio of 0.1 passes between 0.09 and
    // 0.11, while a period of 2 s must be right to 6 ms.
    EXPECT_LT(relativeError(p["damping_ratio"].get<double>(), truth["damping_ratio"].get<double>()), 0.1)
        << p["damping_ratio"];
    EXPECT_NEAR(p["amplitude_deg"].get<double>(), truth["amplitude_deg"].get<double>(), 1.5);
    // A swing has no flight to describe, so the flight figures must be null rather than zero or
    // left over from a trial fit.
    EXPECT_TRUE(d["main_flight"].is_null());
    EXPECT_TRUE(d["launch_speed_px_s"].is_null());
    EXPECT_TRUE(d["contacts"].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, PendulumScene,
    ::testing::Values(SceneCase{"Default", {"scene=pendulum"}, "tracking=follow\n"},
                      SceneCase{"FastAndDamped", {"scene=pendulum", "period=1.4", "damping=0.1", "amplitude=25"},
                                "tracking=follow\n"},
                      SceneCase{"Slow", {"scene=pendulum", "period=2.6", "damping=0.02", "frames=180"},
                                "tracking=follow\n"}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

TEST(PendulumScene, GravityOnlyWithALength)
{
    TempDir dir;
    const SceneRun run = runScene(dir, {"scene=pendulum"}, "tracking=follow\npendulum length=0.75\n");
    const json& p = run.document["pendulum"];
    ASSERT_TRUE(p["gravity_m_s2"].is_number());
    // 4 pi^2 L / T^2 from the undamped period, corrected to a small swing: above the
    // uncorrected figure from the damped period, by less than the 30 degree series.
    const double plain = 4 * M_PI * M_PI * 0.75 / std::pow(p["period_s"].get<double>(), 2);
    // Strictly above, because a result with neither correction would equal the plain figure and
    // has to fail.
    EXPECT_GT(p["gravity_m_s2"].get<double>(), plain);
    // A 30 degree swing lengthens the period by about 1.7 percent, which raises gravity by about
    // 3.5 percent, as the period is squared. The limit leaves the rest for the damping.
    EXPECT_LT(p["gravity_m_s2"].get<double>(), plain * 1.05);
}

// ---- rolling --------------------------------------------------------------------------------

TEST(RollingScene, DecelerationAlongThePathAndTheCoefficientWithAScale)
{
    TempDir dir;
    const SceneRun run = runScene(dir, {"scene=rolling"}, "tracking=follow\npixels per metre=200\n");
    const json& d = run.document;
    ASSERT_EQ(d["model"], "rolling") << d["model_reason"];
    const double truth = run.truth["rolling"][0]["deceleration_px_s2"].get<double>();
    const json& r = d["rolling"];
    EXPECT_LT(relativeError(r["deceleration_px_s2"].get<double>(), truth), 0.03) << r["deceleration_px_s2"];
    // Compared with the run's own pixel figure, not the truth, so the tight tolerance tests the
    // conversion alone: 50 px/s^2 at 200 pixels per metre is 0.25 m/s^2.
    EXPECT_NEAR(r["deceleration_m_s2"].get<double>(), r["deceleration_px_s2"].get<double>() / 200, 1e-9);
    // The coefficient is the deceleration over standard gravity: 0.25 m/s^2 gives about 0.0255.
    EXPECT_NEAR(r["coefficient"].get<double>(), r["deceleration_m_s2"].get<double>() / 9.80665, 1e-9);
}

// ---- the ball's size ------------------------------------------------------------------------

class LitBall : public ::testing::TestWithParam<SceneCase> {};

TEST_P(LitBall, DiameterFromThePictureAndGravityFromIt)
{
    const SceneCase& c = GetParam();
    TempDir dir;
    const SceneRun run = runScene(dir, c.clipKeys, c.settings);
    const json& d = run.document;
    const double drawn = run.truth["diameter_px"].get<double>();
    // Two percent of the drawn size, but never less than 0.3 px: a 32 px ball may be off by 0.64
    // px, and the floor takes over below 15 px.
    EXPECT_NEAR(d["ball_diameter_px"].get<double>(), drawn, std::max(0.02 * drawn, 0.3)) << d["ball_diameter_px"];
    // The clip's gravity in px/s^2, from its launch and peak, as the tool works it out.
    ASSERT_TRUE(d["gravity_m_s2"].is_number());
    const double gravityPx = d["acceleration_px_s2"][1].get<double>();
    // The 0.22 is the "ball diameter" in the settings of both cases and must change with them.
    // Over the drawn size it gives metres per pixel: 0.22 / 32 is 0.006875.
    const double truthMetric = run.truth["flights"][0]["gravity_px_s2"].get<double>() * 0.22 / drawn;
    // Wider than the pixel check below, because the metric figure carries the error of the
    // measured diameter as well as that of the fit.
    EXPECT_LT(relativeError(d["gravity_m_s2"].get<double>(), truthMetric), 0.02) << d["gravity_m_s2"];
    EXPECT_LT(relativeError(gravityPx, run.truth["flights"][0]["gravity_px_s2"].get<double>()), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, LitBall,
    ::testing::Values(SceneCase{"TexturedClassic", {"scene=throws", "throws=1", "frames=60", "shading=lit",
                                                    "radius=16"},
                                "ball diameter=0.22\n"},
                      SceneCase{"PlainFollow", {"scene=throws", "throws=1", "frames=60", "shading=lit",
                                                "background=plain", "radius=12"},
                                "ball diameter=0.22\ntracking=follow\n"}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

// ---- the model key --------------------------------------------------------------------------

TEST(MotionModelKey, AnUnknownModelStopsTheRunAtStartUp)
{
    // Does not go through runScene, which expects a clean exit and an empty error stream.
    TempDir dir;
    makeClip(dir.file("clip.avi"), {"frames=10", "width=160", "height=120"});
    writeFile(dir.file("tracker config.txt"), "motion=true\nmotion model=spin\n");
    const ProcessResult result = runTracker(dir.file("clip.avi"), dir.path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "Error: setting \"motion model\": must be auto, flight, pendulum or rolling\n");
    EXPECT_FALSE(fileExists(dir.file("motion.json")));
}

TEST(MotionModelKey, APendulumLengthMustBePositive)
{
    TempDir dir;
    makeClip(dir.file("clip.avi"), {"frames=10", "width=160", "height=120"});
    // A well-formed number, so it is the range that is refused and not the spelling.
    writeFile(dir.file("tracker config.txt"), "motion=true\npendulum length=-0.5\n");
    const ProcessResult result = runTracker(dir.file("clip.avi"), dir.path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "Error: setting \"pendulum length\": must be a positive number\n");
}

// ---- the track file's measured columns ------------------------------------------------------

// The rows of a CSV text after its header, each split at its commas.
std::vector<std::vector<std::string>> csvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    // Drops the header; an empty text then simply gives no rows.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        // Starting with one empty field keeps blank columns, even at the end: "7,0,," has three
        // commas and gives four fields, the last two empty. Quotes are not treated specially.
        std::vector<std::string> fields(1);
        for (char ch : line) {
            if (ch == ',')
                fields.emplace_back();
            else
                fields.back() += ch;
        }
        rows.push_back(fields);
    }
    return rows;
}

TEST(MeasuredColumns, FollowModeTrackFileCarriesTheMeasuredCentreAndDiameter)
{
    TempDir dir;
    makeClip(dir.file("clip.avi"), {"scene=rolling"});
    writeFile(dir.file("tracker config.txt"), "tracking=follow\ntrack file=true\n");
    const ProcessResult result = runTracker(dir.file("clip.avi"), dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const double drawn = json::parse(readFile(dir.file("clip.avi.truth.json")))["diameter_px"].get<double>();
    // The truth has one row per frame: frame,visible,x,y,r,...
    const std::vector<std::vector<std::string>> truth = csvRows(readFile(dir.file("clip.avi.csv")));
    int visible = 0, measured = 0;
    for (const std::vector<std::string>& row : csvRows(readFile(dir.file("track.csv")))) {
        ASSERT_EQ(row.size(), 12u);
        // True only when all three measured columns are blank. A row with just some of them filled
        // goes on to std::stod, which throws on the blank one and fails the test.
        const bool empty = row[9].empty() && row[10].empty() && row[11].empty();
        // Rows not marked 1 must carry no measurement at all, and do not count towards the share
        // below.
        if (row[2] != "1") {
            EXPECT_TRUE(empty) << "frame " << row[0];
            continue;
        }
        ++visible;
        if (empty)
            continue;
        ++measured;
        // The frame number is used directly as the row index, so the truth's rows must start at
        // frame 0 without gaps; at() throws if the frame is beyond them.
        const std::vector<std::string>& t = truth.at(std::stoul(row[0]));
        EXPECT_NEAR(std::stod(row[9]), std::stod(t[2]), 0.3) << "frame " << row[0];
        EXPECT_NEAR(std::stod(row[10]), std::stod(t[3]), 0.3) << "frame " << row[0];
        EXPECT_NEAR(std::stod(row[11]), drawn, std::max(0.02 * drawn, 0.3)) << "frame " << row[0];
    }
    // Without a minimum, a track with no visible rows would pass the next check as 0 >= 0.
    EXPECT_GT(visible, 40);
    // At least nine visible rows in ten are measured, in whole numbers to avoid rounding: 50
    // visible rows need 45.
    EXPECT_GE(measured * 10, visible * 9);
}

TEST(MotionModelKey, ANamedModelIsFittedWhateverTheMotion)
{
    TempDir dir;
    // The same clip and tracking as the "Lively" bounces, which come out as "flight" when no model
    // is named, so only the setting can lead to "rolling" here.
    const SceneRun run = runScene(dir, {"scene=bounces"}, "tracking=follow\nmotion model=rolling\n");
    const json& d = run.document;
    EXPECT_EQ(d["model"], "rolling");
    EXPECT_EQ(d["model_reason"], "The \"motion model\" setting names it.");
    EXPECT_TRUE(d["rolling"].is_object());
    EXPECT_TRUE(d["pendulum"].is_null());
}

} // namespace
