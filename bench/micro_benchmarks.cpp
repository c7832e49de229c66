// micro-benchmarks: the small pieces of a run, each on its own. The whole runs are
// measured by bench-run; these show what a piece costs once, to say whether it matters.
//
//   micro-benchmarks [Google Benchmark flags]

#include "detect/ball_measure.h"
#include "motion/motion_analysis.h"
#include "outputs/ball_trail.h"
#include "io/frame_queue.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace bt;

namespace fs = std::filesystem;

namespace {

// Start-up: read a settings file with every key, comments and a CR LF line, and convert it.
void settingsParsing(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / ("micro-settings-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        out << "# tuned for the court camera\r\n"
               "debug=false\nmin contour=400\nmax contour=60000\nroundness=12.5\n"
               "missed frames=4\ngauss=7\nthresh=200\nunused key=1\n";
    }
    std::ostringstream notices;
    for (auto _ : state) {
        const TrackerSettings settings = toTrackerSettings(loadSettings(file.string()), notices);
        benchmark::DoNotOptimize(settings);
    }
    fs::remove(file);
}
BENCHMARK(settingsParsing);

// One trail pass: the masked frame of frame 5i and its addition once frame 5i+4 is in,
// on a frame of the given size with one soft ball-sized blob in the mask.
void trailPass(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = width * 9 / 16;
    cv::Mat frame(height, width, CV_8UC3);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
    cv::circle(mask, cv::Point(width / 2, height / 2), 12, cv::Scalar(255), cv::FILLED);
    cv::GaussianBlur(mask, mask, cv::Size(9, 9), 0.0);
    TrailBuilder trail;
    trail.add(0, frame, mask);
    int frameIndex = 5;
    for (auto _ : state) {
        trail.add(frameIndex, frame, mask);
        trail.add(frameIndex + 4, frame, mask);
        frameIndex += 5;
    }
    benchmark::DoNotOptimize(trail.trailImage().data);
}
BENCHMARK(trailPass)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);

// What the reader thread adds per frame: hand-over of a ready frame through the queue.
void frameQueueHandOver(benchmark::State& state)
{
    // The producer only makes sure its buffer exists: the time is the queue's own.
    FrameQueue queue([](cv::Mat& image) {
        image.create(1080, 1920, CV_8UC3);
        return true;
    });
    cv::Mat frame;
    for (auto _ : state) {
        queue.read(frame);
        benchmark::DoNotOptimize(frame.data);
    }
}
BENCHMARK(frameQueueHandOver)->Unit(benchmark::kMicrosecond);

} // namespace

// The ball measured from the picture, as follow mode measures every candidate in pass
// one and classic mode with motion every accepted box: a lit ball of the given diameter
// on a plain background, the box a few pixels loose.
void ballMeasurement(benchmark::State& state)
{
    const double diameter = static_cast<double>(state.range(0));
    const int side = static_cast<int>(diameter * 3 + 20);
    cv::Mat frame(side, side, CV_8UC3, cv::Scalar(70, 60, 45));
    const cv::Point centre(side / 2, side / 2);
    cv::circle(frame, centre, cvRound(diameter / 2), cv::Scalar(30, 110, 235), cv::FILLED, cv::LINE_AA);
    cv::circle(frame, centre + cv::Point(-cvRound(diameter / 8), -cvRound(diameter / 8)), cvRound(diameter / 4),
               cv::Scalar(120, 190, 255), cv::FILLED, cv::LINE_AA);
    const int box = cvRound(diameter) + 6;
    const cv::Rect around(centre.x - box / 2, centre.y - box / 2, box, box);
    for (auto _ : state)
        benchmark::DoNotOptimize(measureBall(frame, around));
}
BENCHMARK(ballMeasurement)->Arg(12)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

// The motion analysis once the loop is over: a ball bouncing for the given number of
// frames at 30 fps, cut into flights and fitted.
void motionAnalysis(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    std::vector<TrackPoint> points;
    cv::RNG random(3);
    double y = 60.0, vy = 0.0;
    for (int f = 0; f < frames; ++f) {
        const double dt = 1.0 / 30.0;
        vy += 900.0 * dt;
        y += vy * dt;
        if (y > 340.0) {
            y = 680.0 - y;
            vy = -0.85 * vy;
        }
        const cv::Point2d p(40.0 + 3.0 * f + random.gaussian(0.2), y + random.gaussian(0.2));
        points.push_back(TrackPoint{MotionSample{f, f / 30.0, p}, 0, 24.0, std::nullopt});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(analyseMotion(points, MotionTiming{TimeSource::Video, 30.0}, AnalysisOptions{}));
}
BENCHMARK(motionAnalysis)->Arg(300)->Arg(1200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
