// What the outputs promise when the world is hostile: on a full disk a video or picture
// that cannot be written is skipped silently, never left half-written under its final
// name, and the exit status stays; links and folders planted where the run once put its
// temporary files are neither followed nor removed; a run stopped by SIGINT or SIGTERM
// removes its temporary files, leaves the final names as they were and exits with 130
// or 143.
#include "tests/support/bounded_run.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kSettings = "tracker config.txt";

// A tmpfs of `size` (mount's notation, e.g. "96k") on a fresh folder, for as long as
// the object lives. Only root may mount.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& size)
    {
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

// Names in `dir` that start with a dot: what a run may have left at temporary names.
std::vector<std::string> hiddenEntries(const std::string& dir)
{
    std::vector<std::string> hidden;
    for (const std::string& name : listDir(dir))
        if (name[0] == '.')
            hidden.push_back(name);
    return hidden;
}

struct FullDiskCase {
    const char* name;
    friend void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }
    const char* diskSize;
    const char* settings;
    const char* skipped; // the output that cannot fit
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, SkipsWhatDoesNotFitSilentlyAndLeavesNoPart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    const FullDiskCase& c = GetParam();
    TempDir clips;
    // A flickering scene, so the video is several times the disk while the trail fits.
    const std::string clip = clips.file("clip.avi");
    makeClip(clip, {"width=320", "height=240", "frames=180", "flicker=0.3"});
    SmallDisk disk(c.diskSize);
    ASSERT_TRUE(disk.mounted()) << "could not mount a tmpfs";
    writeFile(disk.path() + "/" + kSettings, c.settings);

    const BoundedResult run = runTrackerBounded(clip, disk.path());
    expectCleanEnd(run);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "") << "a skipped output printed";
    EXPECT_TRUE(isReportLine(readFile(disk.path() + "/TrackOutput.txt")));
    EXPECT_FALSE(fileExists(disk.path() + "/" + c.skipped)) << c.skipped << " was left though it did not fit";
    EXPECT_EQ(hiddenEntries(disk.path()), std::vector<std::string>{}) << "a temporary file was left";
    // A picture that did fit is whole.
    if (fileExists(disk.path() + "/ball_trail.png")) {
        EXPECT_FALSE(cv::imread(disk.path() + "/ball_trail.png").empty()) << "a partial trail";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tmpfs, FullDisk,
    testing::Values(
        // Room for the report only: the trail (about 27 KB) is skipped.
        FullDiskCase{"PictureThatDoesNotFit", "12k", "", "ball_trail.png"},
        // Room for the report and the trail, not for the video (several times as large):
        // it fails midway and gives its space back at once.
        FullDiskCase{"VideoThatDoesNotFit", "96k", "tracking=follow\nannotated video=true\n", "ball_track.mp4"}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// What an earlier version of the tracker named its temporary video, and so where one
// would plant something.
const char* const kOldTemporaryVideo = ".ball_track.partial.mp4";

struct PlantedCase {
    const char* name;
    friend void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }
    bool link; // a symbolic link to another file, else an empty folder
};

class PlantedAtTemporaryName : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedAtTemporaryName, IsNeitherFollowedNorRemoved)
{
    TempDir clips, work;
    const std::string clip = clips.file("clip.avi");
    makeClip(clip, {"width=160", "height=120", "frames=30"});
    writeFile(work.file(kSettings), "annotated video=true\ntrack file=true\n");
    const std::string victim = clips.file("victim.txt");
    writeFile(victim, "not the tracker's\n");
    const std::string planted = work.file(kOldTemporaryVideo);
    if (GetParam().link)
        fs::create_symlink(victim, planted);
    else
        fs::create_directory(planted);

    const BoundedResult run = runTrackerBounded(clip, work.path());
    expectCleanEnd(run);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(readFile(victim) == "not the tracker's\n") << "the run wrote through the planted link";
    const fs::file_status plantedNow = fs::symlink_status(planted);
    EXPECT_EQ(plantedNow.type(), GetParam().link ? fs::file_type::symlink : fs::file_type::directory)
        << "what was planted was removed or replaced";
    // The video itself is a file of the run's own, complete.
    const std::string video = work.file("ball_track.mp4");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(video))) << "no video, or a link in its place";
    cv::VideoCapture readBack(video);
    cv::Mat frame;
    EXPECT_TRUE(readBack.read(frame)) << "the video does not decode";
    EXPECT_EQ(hiddenEntries(work.path()), std::vector<std::string>{kOldTemporaryVideo});
}

INSTANTIATE_TEST_SUITE_P(Video, PlantedAtTemporaryName,
                         testing::Values(PlantedCase{"SymbolicLink", true}, PlantedCase{"EmptyFolder", false}),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A folder the video cannot be opened in (the run is nobody's, the folder read-only):
// the video is given up before any encoder or library writer is tried, and the run
// ends only on the report it cannot write, whole under the sanitizers too.
TEST(VideoThatCannotBeOpened, IsGivenUpWithoutAWordOfItsOwn)
{
    if (!permissionsApply())
        GTEST_SKIP() << "running as root with no way to drop privileges, and root writes anywhere";
    TempDir clips, work;
    const std::string clip = clips.file("clip.avi");
    makeClip(clip, {"width=160", "height=120", "frames=20"});
    writeFile(work.file(kSettings), "annotated video=true\n");
    openUp(clips.path(), false);
    openUp(clip, false);
    chmod(work.path().c_str(), 0555);
    chmod(work.file(kSettings).c_str(), 0644);

    RunLimits limits;
    limits.unprivileged = true;
    const BoundedResult run = runTrackerBounded(clip, work.path(), limits);
    expectCleanEnd(run);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "Error opening file!\n");
    EXPECT_EQ(listDir(work.path()), std::vector<std::string>{kSettings});
}

struct SignalCase {
    const char* name;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
    int signal;
    int status;
};

class InterruptedRun : public testing::TestWithParam<SignalCase> {};

// Waits up to `seconds` for `done` to hold.
template <typename Condition>
bool within(int seconds, Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_P(InterruptedRun, RemovesItsTemporaryFilesAndLeavesTheFinalNames)
{
    TempDir clips, work;
    const std::string clip = clips.file("clip.avi");
    // Long enough that the signal comes midway, even on a fast machine.
    makeClip(clip, {"width=320", "height=240", "frames=1500"});
    writeFile(work.file(kSettings), "tracking=follow\ntrack file=true\nmotion=true\nannotated video=true\n");
    const std::vector<std::string> earlier = {"TrackOutput.txt", "track.csv", "motion.json", "ball_track.mp4"};
    for (const std::string& name : earlier)
        writeFile(work.file(name), "from an earlier run: " + name + "\n");

    const std::string errPath = clips.file("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int none = open("/dev/null", O_RDWR);
        if (err < 0 || none < 0 || chdir(work.path().c_str()) != 0)
            _exit(127);
        dup2(none, 0);
        dup2(none, 1);
        dup2(err, 2);
        execProgram({kTrackerBin, clip});
    }
    ASSERT_GT(pid, 0);
    // Midway: the track file and the video are open under their temporary names.
    const bool midway = within(60, [&] { return hiddenEntries(work.path()).size() >= 2; });
    kill(pid, GetParam().signal);
    int status = 0;
    const bool ended = within(60, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(midway) << "the run never had its temporary files open";
    ASSERT_TRUE(ended) << "the run did not stop";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the run";
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);
    EXPECT_EQ(readFile(errPath), "");
    EXPECT_EQ(hiddenEntries(work.path()), std::vector<std::string>{}) << "a temporary file was left";
    for (const std::string& name : earlier)
        EXPECT_EQ(readFile(work.file(name)), "from an earlier run: " + name + "\n") << name << " was replaced";
    for (const char* name : {"ball_trail.png", "motion.png", "ball_path.png"})
        EXPECT_FALSE(fileExists(work.file(name))) << name << " was written";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         testing::Values(SignalCase{"Interrupt", SIGINT, 130}, SignalCase{"Terminate", SIGTERM, 143}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

} // namespace
