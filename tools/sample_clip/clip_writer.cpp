#include "tools/sample_clip/clip_writer.h"

#include "tools/sample_clip/render.h"
#include "tools/sample_clip/truth.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace bt::clip {
namespace {

// While probing and encoding, the video backends print to stderr, partly via
// plain fprintf that bypasses the OpenCV logger. The tool's contract is
// silence on success and one line on failure, so mute stderr around the
// writer. Setting OPENCV_LOG_LEVEL keeps everything visible for debugging.
class StderrMute {
public:
    StderrMute()
    {
        if (std::getenv("OPENCV_LOG_LEVEL"))
            return;
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && devNull >= 0)
            ::dup2(devNull, STDERR_FILENO);
        if (devNull >= 0)
            ::close(devNull);
    }
    ~StderrMute()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrMute(const StderrMute&) = delete;
    StderrMute& operator=(const StderrMute&) = delete;

private:
    int saved_ = -1;
};

int fourccOf(const std::string& codec)
{
    return cv::VideoWriter::fourcc(codec[0], codec[1], codec[2], codec[3]);
}

cv::VideoWriter openWriter(const std::string& path, const ClipParams& p)
{
    const cv::Size size(p.width, p.height);
    cv::VideoWriter writer(path, fourccOf(p.codec), p.fps, size, true);
    // Not every FFmpeg build or container takes FFV1; MJPG nearly always works.
    if (!writer.isOpened() && p.codec == "FFV1")
        writer.open(path, fourccOf("MJPG"), p.fps, size, true);
    if (!writer.isOpened())
        throw UsageError("cannot open video writer for '" + path + "' with codec " + p.codec);
    return writer;
}

// The scene's frame `f`; with blur, the mean of renders spread evenly over its interval.
void renderSceneFrame(const ClipParams& p, const Scene& scene, const cv::Mat& background, int f, cv::Mat& frame)
{
    if (p.blur == 1) {
        renderSceneAt(p, scene, background, frameTime(p, f), frame);
        return;
    }
    cv::Mat sum = cv::Mat::zeros(background.size(), CV_32FC3);
    cv::Mat render;
    for (int k = 0; k < p.blur; ++k) {
        renderSceneAt(p, scene, background, frameTime(p, f + (k + 0.5) / p.blur - 0.5), render);
        cv::accumulate(render, sum);
    }
    sum.convertTo(frame, CV_8U, 1.0 / p.blur);
}

} // namespace

void writeSceneClip(const std::string& path, const ClipParams& p, const Scene& scene)
{
    const StderrMute mute;
    cv::VideoWriter writer = openWriter(path, p);

    const std::string csvPath = path + ".csv";
    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (!csv)
        throw UsageError("cannot write '" + csvPath + "'");
    std::fputs(sceneCsvHeader(), csv);

    const cv::Mat background = makeBackground(p);
    cv::RNG noiseRng(static_cast<std::uint64_t>(p.seed));
    cv::RNG flickerRng(static_cast<std::uint64_t>(p.seed) * 7919u + 1u);
    cv::Mat frame;
    for (int f = 0; f < p.frames; ++f) {
        renderSceneFrame(p, scene, background, f, frame);
        if (p.flicker > 0)
            frame.convertTo(frame, -1, 1.0 + p.flicker * flickerRng.uniform(-1.0, 1.0), 0.0);
        if (p.noise > 0)
            addNoise(frame, noiseRng, p.noise);
        writer.write(frame);
        std::fputs(sceneCsvRow(p, scene, f).c_str(), csv);
    }
    writer.release();
    const bool csvFailed = std::ferror(csv) != 0;
    if (std::fclose(csv) != 0 || csvFailed)
        throw UsageError("cannot write '" + csvPath + "'");

    const std::string jsonPath = path + ".truth.json";
    std::ofstream json(jsonPath);
    json << sceneTruth(p, scene).dump(2) << "\n";
    json.close();
    if (!json)
        throw UsageError("cannot write '" + jsonPath + "'");
}

void writeClip(const std::string& path, const ClipParams& p)
{
    const StderrMute mute;
    // With frames=0 the writer is just opened and released. An empty AVI
    // reads back as a valid zero-frame clip; empty Matroska/MP4 files do not.
    cv::VideoWriter writer = openWriter(path, p);

    const std::string csvPath = path + ".csv";
    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (!csv)
        throw UsageError("cannot write '" + csvPath + "'");
    std::fprintf(csv, p.labels ? "frame,visible,x,y,r\n" : "frame,x,y\n");

    const cv::Mat scene = makeBackground(p);
    const cv::Size half(p.width / 2, p.height / 2);
    cv::RNG noiseRng(static_cast<std::uint64_t>(p.seed));
    // Its own generator, so that flicker leaves the noise of a clip as it was.
    cv::RNG flickerRng(static_cast<std::uint64_t>(p.seed) * 7919u + 1u);
    cv::Mat frame;
    for (int f = 0; f < p.frames; ++f) {
        const bool drawn = p.ball && f >= p.enter && f <= p.exit;
        cv::Point2d centre = drawn ? p.path(p, f) : cv::Point2d();
        renderFrame(p, scene, f, drawn, frame);
        if (p.flicker > 0)
            frame.convertTo(frame, -1, 1.0 + p.flicker * flickerRng.uniform(-1.0, 1.0), 0.0);

        // Half-size frames test how a reader copes with a size change. Most
        // containers/codecs cannot hold such a stream: the FFmpeg writer
        // silently drops frames whose size differs from the one it was opened
        // with and OpenCV's own MJPEG writer rejects them, so these frames
        // usually never reach the file. The CSV still lists them, in
        // half-size coordinates, as they were sent.
        const bool resized = p.resizeAt >= 0 && f >= p.resizeAt;
        if (resized) {
            cv::Mat small;
            cv::resize(frame, small, half, 0, 0, cv::INTER_AREA);
            frame = small;
            // Area averaging keeps pixel centres at (i + 0.5) * scale - 0.5.
            centre.x = (centre.x + 0.5) * half.width / p.width - 0.5;
            centre.y = (centre.y + 0.5) * half.height / p.height - 0.5;
        }
        if (p.noise > 0)
            addNoise(frame, noiseRng, p.noise);

        try {
            writer.write(frame);
        } catch (const cv::Exception&) {
            if (!resized)
                throw;
        }
        if (p.labels) {
            if (drawn && visibleFraction(p, centre) >= 0.5)
                std::fprintf(csv, "%d,1,%.4f,%.4f,%.4f\n", f, centre.x, centre.y, p.radius);
            else
                std::fprintf(csv, "%d,0,,,\n", f);
        } else if (drawn) {
            std::fprintf(csv, "%d,%.4f,%.4f\n", f, centre.x, centre.y);
        }
    }
    writer.release();

    const bool csvFailed = std::ferror(csv) != 0;
    if (std::fclose(csv) != 0 || csvFailed)
        throw UsageError("cannot write '" + csvPath + "'");
}

} // namespace bt::clip
