// Decoding on a reader thread: the same frames in the same order as plain reads,
// decoder errors delivered where their frame would have come, a stop that decodes at
// most the queued frames beyond it, and whole runs that write the same bytes and end
// the same way with the reader thread on and off.
#include "io/frame_queue.h"
#include "io/frame_source.h"
#include "app/run_tracker.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace bt;

namespace {

// ---------------------------------------------------------------- the queue alone

// A frame whose every pixel holds its index, so order and content both show.
cv::Mat numberedFrame(int index)
{
    return cv::Mat(4, 6, CV_8UC3, cv::Scalar::all(index % 256));
}

// Frames 0 .. frames-1, then the end of the stream.
FrameQueue::Producer countingProducer(int frames, int& calls)
{
    return [frames, &calls](cv::Mat& image) {
        const int index = calls++;
        if (index >= frames)
            return false;
        numberedFrame(index).copyTo(image);
        return true;
    };
}

// Waits until `done` holds, for at most two seconds.
template <typename Condition>
bool eventually(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(FrameQueue, HandsOverEveryFrameInOrderThenStaysEmpty)
{
    int calls = 0;
    FrameQueue queue(countingProducer(20, calls));
    cv::Mat frame;
    for (int index = 0; index < 20; ++index) {
        queue.read(frame);
        ASSERT_FALSE(frame.empty()) << "frame " << index;
        EXPECT_EQ(cv::norm(frame, numberedFrame(index), cv::NORM_INF), 0.0) << "frame " << index;
    }
    for (int extra = 0; extra < 3; ++extra) {
        queue.read(frame);
        EXPECT_TRUE(frame.empty());
    }
    EXPECT_EQ(queue.framesProduced(), 20u);
}

TEST(FrameQueue, EmptyImageEndsTheStreamLikeAFailedRead)
{
    int calls = 0;
    FrameQueue queue([&calls](cv::Mat& image) {
        if (calls++ < 2)
            numberedFrame(calls).copyTo(image);
        else
            image.release(); // reported as read, but nothing came
        return true;
    });
    cv::Mat frame;
    queue.read(frame);
    queue.read(frame);
    EXPECT_FALSE(frame.empty());
    queue.read(frame);
    EXPECT_TRUE(frame.empty());
    ASSERT_TRUE(eventually([&] { return queue.framesProduced() == 2u; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, 3) << "the producer went on past the end of the stream";
}

// Counts the images OpenCV allocates while it is the default allocator.
class CountingAllocator : public cv::MatAllocator {
public:
    CountingAllocator() : previous_(cv::Mat::getDefaultAllocator()) { cv::Mat::setDefaultAllocator(this); }
    ~CountingAllocator() override { cv::Mat::setDefaultAllocator(previous_); }
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        ++count;
        // The images it hands out free themselves through the previous allocator.
        return previous_->allocate(dims, sizes, type, data, step, flags, usage);
    }
    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return previous_->allocate(data, flags, usage);
    }
    void deallocate(cv::UMatData* data) const override { previous_->deallocate(data); }
    mutable std::atomic<int> count{0};

private:
    cv::MatAllocator* previous_;
};

TEST(FrameQueue, RecyclesItsBuffersInsteadOfAllocating)
{
    const cv::Mat source = numberedFrame(7);
    CountingAllocator counting;
    FrameQueue queue([&source](cv::Mat& image) {
        source.copyTo(image); // allocates only into an empty buffer
        return true;
    });
    cv::Mat frame;
    // The queue's slots and the consumer's own frame are each allocated once.
    for (std::size_t index = 0; index < FrameQueue::kCapacity + 1; ++index)
        queue.read(frame);
    const int warmedUp = counting.count;
    for (int index = 0; index < 50; ++index)
        queue.read(frame);
    EXPECT_EQ(counting.count - warmedUp, 0) << "images allocated per frame";
    EXPECT_LE(warmedUp, static_cast<int>(FrameQueue::kCapacity) + 1);
    queue.stop();
}

TEST(FrameQueue, ProducerErrorComesAtTheReadOfItsFrame)
{
    int calls = 0;
    FrameQueue queue([&calls](cv::Mat& image) {
        if (calls == 5)
            CV_Error(cv::Error::StsError, "corrupt packet");
        numberedFrame(calls++).copyTo(image);
        return true;
    });
    cv::Mat frame;
    for (int index = 0; index < 5; ++index) {
        queue.read(frame);
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(cv::norm(frame, numberedFrame(index), cv::NORM_INF), 0.0);
    }
    try {
        queue.read(frame);
        FAIL() << "the producer's error was not rethrown";
    } catch (const cv::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("corrupt packet"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(frame.empty());
    queue.read(frame);
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(calls, 5) << "the producer went on after its error";
}

TEST(FrameQueue, StopDecodesAtMostTheQueuedFramesBeyondTheLastRead)
{
    int calls = 0;
    FrameQueue queue(countingProducer(1000, calls));
    cv::Mat frame;
    for (int index = 0; index < 3; ++index)
        queue.read(frame);
    // Give the producer every chance to run ahead before stopping it.
    const std::size_t full = 3 + FrameQueue::kCapacity;
    ASSERT_TRUE(eventually([&] { return queue.framesProduced() == full; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.stop();
    EXPECT_EQ(queue.framesProduced(), full);
    EXPECT_EQ(calls, static_cast<int>(full));
    queue.read(frame);
    EXPECT_TRUE(frame.empty());
}

// ---------------------------------------------------------------- a real video

class FrameSourceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        makeClip(dir_->file("clip.avi"), {"width=160", "height=120", "frames=30"});
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string clip() { return dir_->file("clip.avi"); }

private:
    static TempDir* dir_;
};

TempDir* FrameSourceTest::dir_ = nullptr;

TEST_F(FrameSourceTest, ReaderThreadDeliversThePlainReadsFrames)
{
    FrameSource plain(false), threaded(true);
    ASSERT_TRUE(plain.open(clip()));
    ASSERT_TRUE(threaded.open(clip()));
    cv::Mat expected, actual;
    int frames = 0;
    for (;;) {
        plain.read(expected);
        threaded.read(actual);
        ASSERT_EQ(actual.empty(), expected.empty()) << "after " << frames << " frames";
        if (expected.empty())
            break;
        ASSERT_EQ(actual.size(), expected.size());
        ASSERT_EQ(actual.type(), expected.type());
        EXPECT_EQ(cv::norm(actual, expected, cv::NORM_INF), 0.0) << "frame " << frames;
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(threaded.framesDecoded(), 30u);
}

TEST_F(FrameSourceTest, ReleaseLeavesAtMostTheQueuedFramesDecoded)
{
    FrameSource video(true);
    ASSERT_TRUE(video.open(clip()));
    cv::Mat frame;
    for (int index = 0; index < 4; ++index)
        video.read(frame);
    ASSERT_TRUE(eventually([&] { return video.framesDecoded() == 4 + FrameQueue::kCapacity; }));
    video.release();
    EXPECT_EQ(video.framesDecoded(), 4 + FrameQueue::kCapacity);
    video.read(frame);
    EXPECT_TRUE(frame.empty());
}

TEST_F(FrameSourceTest, NothingIsDecodedBeforeTheFirstRead)
{
    FrameSource video(true);
    ASSERT_TRUE(video.open(clip()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(video.framesDecoded(), 0u);
}

// ---------------------------------------------------------------- whole runs

// Runs the tracker in `workDir` as the program does, with the given reader thread setting.
struct RunRecord {
    int status = 0;
    std::string out;
    std::string err;
    std::map<std::string, std::string> files; // every file left in the folder, with its bytes
};

RunRecord runIn(const std::string& workDir, const std::string& video, bool readerThread)
{
    char here[4096];
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(chdir(workDir.c_str()), 0);
    RunRecord record;
    std::ostringstream out, err;
    const char* const argv[] = {"ball-tracker", video.c_str()};
    RunOptions options;
    options.readerThread = readerThread;
    try {
        record.status = runTracker(2, argv, out, err, options);
    } catch (const std::exception& error) {
        // What the program's entry makes of an escaping error.
        err << "Error: " << error.what() << "\n";
        record.status = 1;
    }
    EXPECT_EQ(chdir(here), 0);
    record.out = out.str();
    record.err = err.str();
    for (const std::string& name : listDir(workDir))
        record.files[name] = readFile(workDir + "/" + name);
    return record;
}

struct RunCase {
    const char* name;
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> clip; // make-sample-clip keys
    bool debug;
    int frames;      // frames in the clip
    bool stopsEarly; // the missed-frame rule ends the run before the last frame
    const char* more = "";          // further settings lines for both runs
    const char* file = "clip.avi";  // the clip's name, whose extension picks the container
};

class ReaderThreadRun : public testing::TestWithParam<RunCase> {};

TEST_P(ReaderThreadRun, WritesTheSameBytesAsPlainReads)
{
    const RunCase& c = GetParam();
    TempDir dir, threadedDir, serialDir, probeDir;
    const std::string video = dir.file(c.file);
    makeClip(video, c.clip);
    const std::string settings = std::string(c.debug ? "debug=true\n" : "") + c.more;
    for (const TempDir* work : {&threadedDir, &serialDir})
        writeFile(work->file(kSettingsFileName), settings);

    const RunRecord threaded = runIn(threadedDir.path(), video, true);
    const RunRecord serial = runIn(serialDir.path(), video, false);

    EXPECT_EQ(threaded.status, serial.status);
    EXPECT_EQ(threaded.out, serial.out);
    EXPECT_EQ(threaded.err, serial.err);
    ASSERT_EQ(threaded.files.size(), serial.files.size());
    for (const auto& [name, content] : serial.files) {
        const auto match = threaded.files.find(name);
        ASSERT_NE(match, threaded.files.end()) << name << " missing from the threaded run";
        EXPECT_TRUE(match->second == content) << name << " differs";
    }
    EXPECT_EQ(serial.status, 0);
    EXPECT_TRUE(serial.files.count("TrackOutput.txt"));
    EXPECT_TRUE(serial.files.count("ball_trail.png"));

    // The clip does what the case is named for: a debug run leaves one mask
    // snapshot per processed frame.
    writeFile(probeDir.file(kSettingsFileName), "debug=true\n");
    const RunRecord probe = c.debug ? serial : runIn(probeDir.path(), video, false);
    int masks = 0;
    for (const auto& entry : probe.files)
        masks += entry.first.rfind("debug_mask_", 0) == 0;
    if (c.stopsEarly)
        EXPECT_LT(masks, c.frames - static_cast<int>(FrameQueue::kCapacity)) << "meant to stop well before the end";
    else
        EXPECT_EQ(masks, c.frames) << "meant to read the whole clip";
    ASSERT_TRUE(probe.files.count("points.csv"));
    EXPECT_FALSE(probe.files.at("points.csv").empty()) << "the ball was never tracked";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReaderThreadRun,
    testing::Values(
        RunCase{"ReadToTheEnd", {"frames=30", "enter=3", "exit=29"}, false, 30, false},
        RunCase{"StoppedByMissedFrames", {"frames=60", "enter=3", "exit=20"}, false, 60, true},
        RunCase{"DebugModeStoppedEarly", {"frames=40", "enter=3", "exit=20"}, true, 40, true},
        RunCase{"DebugModeReadToTheEnd", {"frames=30", "enter=3", "exit=29"}, true, 30, false},
        // The decoder of the benchmark's clips, and every opt-in output, the video included.
        RunCase{"H264WithEveryOptInOutput", {"frames=30", "enter=3", "exit=29", "codec=avc1"}, false, 30, false,
                "track file=true\nmotion=true\nannotated video=true\n", "clip.mp4"},
        RunCase{"FollowModeWithTrackFile", {"frames=30", "enter=3", "exit=29"}, false, 30, false,
                "tracking=follow\ntrack file=true\n"}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

} // namespace
