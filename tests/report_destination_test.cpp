// Where "TrackOutput.txt" cannot simply be written: a folder, a link to a full device,
// a FIFO nobody reads, a folder the run may not write to, a file that may not grow.
// The run must end with the message for its case and status 1, leave no temporary or
// truncated report behind, keep a symbolic link a link, and still write every other output.
#include "tests/support/bounded_run.h"
#include "tests/support/test_support.h"
#include "outputs/track_report.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace bt;

namespace fs = std::filesystem;

namespace {

const char* const kOpenError = "Error opening file!\n";
const char* const kWriteError = "Error: could not write \"TrackOutput.txt\"\n";
const char* const kReport = "TrackOutput.txt";
// What a classic run leaves when the report fails: every other output is still written.
const std::vector<std::string> kReportAndTrail = {kReport, "ball_trail.png"};
// The run only has to get as far as the report: a small clip keeps it quick.
const std::vector<std::string> kClip = {"width=64", "height=48", "frames=6", "radius=4"};

class ReportDestination : public testing::Test {
protected:
    void SetUp() override { makeClip(clip(), kClip); }
    std::string clip() const { return inputs_.file("clip.avi"); }
    std::string report() const { return work_.file(kReport); }
    const TempDir& work() const { return work_; }
    const TempDir& inputs() const { return inputs_; }
    // A second folder, for the targets of links.
    const TempDir& elsewhere() const { return elsewhere_; }

private:
    TempDir inputs_, work_, elsewhere_;
};

// ---------------------------------------------------------------- cannot be used

struct FailureCase {
    const char* name;
    // Puts something unusable at "TrackOutput.txt" in `work`, perhaps leading to `elsewhere`.
    void (*prepare)(const std::string& work, const std::string& elsewhere);
    const char* err;
    // Whatever was at "TrackOutput.txt" is still there, of the same kind.
    fs::file_type kindAfter;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailureCase kFailureCases[] = {
    {"IsAFolder", [](const std::string& work, const std::string&) { fs::create_directory(work + "/" + kReport); },
     kOpenError, fs::file_type::directory},
    {"LinkToAFullDevice",
     [](const std::string& work, const std::string&) { fs::create_symlink("/dev/full", work + "/" + kReport); },
     kWriteError, fs::file_type::symlink},
    {"LinkToAFolder",
     [](const std::string& work, const std::string& elsewhere) {
         fs::create_directory_symlink(elsewhere, work + "/" + kReport);
     },
     kOpenError, fs::file_type::symlink},
    {"LinkIntoAMissingFolder",
     [](const std::string& work, const std::string& elsewhere) {
         fs::create_symlink(elsewhere + "/no such folder/report.txt", work + "/" + kReport);
     },
     kOpenError, fs::file_type::symlink},
    {"LinkToItself",
     [](const std::string& work, const std::string&) { fs::create_symlink(kReport, work + "/" + kReport); },
     kOpenError, fs::file_type::symlink},
    // Opening a FIFO for writing waits for a reader; the run must not wait for ever.
    {"FifoWithoutReader",
     [](const std::string& work, const std::string&) { mkfifo((work + "/" + kReport).c_str(), 0644); },
     kOpenError, fs::file_type::fifo},
};

class UnusableReport : public ReportDestination, public testing::WithParamInterface<FailureCase> {};

TEST_P(UnusableReport, EndsWithItsMessageAfterTheOtherOutputs)
{
    const FailureCase& c = GetParam();
    c.prepare(work().path(), elsewhere().path());
    const std::vector<std::string> elsewhereBefore = listDir(elsewhere().path());

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    // The trail is still written, and no temporary file is left in either folder.
    EXPECT_EQ(listDir(work().path()), kReportAndTrail);
    EXPECT_EQ(listDir(elsewhere().path()), elsewhereBefore);
    EXPECT_EQ(fs::symlink_status(report()).type(), c.kindAfter);
}

INSTANTIATE_TEST_SUITE_P(TrackOutput, UnusableReport, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- written through

// A link to a file elsewhere stays a link; the report lands in the file it leads to.
TEST_F(ReportDestination, LinkToAFileStaysALink)
{
    const std::string target = elsewhere().file("report.txt");
    writeFile(target, "an earlier report that is longer than the new one will be\n");
    fs::create_symlink(target, report());

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_symlink(report()));
    EXPECT_TRUE(isReportLine(readFile(target))) << readFile(target);
    EXPECT_EQ(listDir(elsewhere().path()), std::vector<std::string>{"report.txt"});
}

// A link whose file does not exist yet gets the file made where it points.
TEST_F(ReportDestination, DanglingLinkGetsItsFile)
{
    const std::string target = elsewhere().file("new report.txt");
    fs::create_symlink(target, report());

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(report()));
    EXPECT_TRUE(isReportLine(readFile(target))) << readFile(target);
    EXPECT_EQ(listDir(elsewhere().path()), std::vector<std::string>{"new report.txt"});
}

// A new report replaces an earlier, longer one whole, and keeps its permissions.
TEST_F(ReportDestination, EarlierReportIsReplacedWhole)
{
    writeFile(report(), "an earlier report that is longer than the new one will be\nsecond line\n");
    chmod(report().c_str(), 0640);

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(isReportLine(readFile(report()))) << readFile(report());
    struct stat status {};
    ASSERT_EQ(stat(report().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(listDir(work().path()), (std::vector<std::string>{kReport, "ball_trail.png"}));
}

// Snapshots, points file and trail that cannot be written are skipped without a word
// (here a folder holds each of their names); the run and its status are unchanged.
TEST_F(ReportDestination, UnwritableByProductsAreSkippedSilently)
{
    writeFile(work().file("tracker config.txt"), "debug=true\n");
    for (const char* name : {"ball_trail.png", "points.csv", "debug_mask_0.png", "debug_track_0.png"})
        fs::create_directory(work().file(name));

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "enabling debug mode \n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(isReportLine(readFile(report())));
    EXPECT_TRUE(fs::is_directory(work().file("ball_trail.png")));
    EXPECT_TRUE(fs::is_directory(work().file("points.csv")));
    EXPECT_TRUE(fileExists(work().file("debug_mask_1.png"))) << "the snapshots after the blocked one";
}

// ---------------------------------------------------------------- partial writes

// A report that cannot be written out in full (here: files may not grow past 8 bytes)
// leaves the earlier report as it was, not a truncated new one.
TEST_F(ReportDestination, FailedWriteLeavesTheEarlierReport)
{
    const std::string earlier = "earlier";
    writeFile(report(), earlier);
    RunLimits limits;
    limits.fileSizeLimit = 8;

    const BoundedResult result = runTrackerBounded(clip(), work().path(), limits);

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, kWriteError);
    EXPECT_EQ(readFile(report()), earlier);
    EXPECT_EQ(listDir(work().path()), std::vector<std::string>{kReport});
}

// The same without an earlier report: no report at all rather than a cut-off one.
TEST_F(ReportDestination, FailedWriteLeavesNoReport)
{
    RunLimits limits;
    limits.fileSizeLimit = 8;

    const BoundedResult result = runTrackerBounded(clip(), work().path(), limits);

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, kWriteError);
    EXPECT_EQ(listDir(work().path()), std::vector<std::string>());
}

// A working folder the run may not write to: the report cannot be opened, and the
// run says so. Needs a user whom permissions stop.
TEST_F(ReportDestination, WorkingFolderNotWritable)
{
    if (!permissionsApply())
        GTEST_SKIP() << "running as root with no way to drop privileges, and root writes anywhere";
    openUp(inputs().path(), false);
    openUp(work().path(), false);
    chmod(work().path().c_str(), 0555);

    RunLimits limits;
    limits.unprivileged = true;
    const BoundedResult result = runTrackerBounded(clip(), work().path(), limits);

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, kOpenError);
    EXPECT_EQ(listDir(work().path()), std::vector<std::string>());
}

// The same in debug mode, where snapshots and the points file cannot be written
// either: those failures stay silent, the report's does not.
TEST_F(ReportDestination, WorkingFolderNotWritableInDebugMode)
{
    if (!permissionsApply())
        GTEST_SKIP() << "running as root with no way to drop privileges, and root writes anywhere";
    writeFile(work().file("tracker config.txt"), "debug=true\n");
    openUp(inputs().path(), false);
    chmod(work().path().c_str(), 0555);

    RunLimits limits;
    limits.unprivileged = true;
    const BoundedResult result = runTrackerBounded(clip(), work().path(), limits);

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "enabling debug mode \n");
    EXPECT_EQ(result.err, kOpenError);
    EXPECT_EQ(listDir(work().path()), std::vector<std::string>{"tracker config.txt"});
}

// ---------------------------------------------------------------- the other outputs

// A report that cannot be written stops none of the other outputs: each is written with
// the bytes of a run whose report is, and then the run ends with the report's line.
TEST_F(ReportDestination, EveryOtherOutputIsWrittenAsWhenTheReportIs)
{
    const std::string clip = inputs().file("throw.avi");
    makeClip(clip, {"width=320", "height=240", "frames=30", "radius=8", "enter=2", "exit=27"});
    const std::string settings = "debug=true\ntrack file=true\nmotion=true\n";
    TempDir written;
    writeFile(written.file(kSettingsFileName), settings);
    writeFile(work().file(kSettingsFileName), settings);
    fs::create_directory(report());

    const BoundedResult good = runTrackerBounded(clip, written.path());
    const BoundedResult failed = runTrackerBounded(clip, work().path());

    expectCleanEnd(failed);
    ASSERT_EQ(good.exitStatus, 0) << good.err;
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.out, good.out);
    EXPECT_EQ(failed.err, kOpenError);
    const std::vector<std::string> names = listDir(written.path());
    EXPECT_EQ(listDir(work().path()), names);
    for (const char* name : {"points.csv", "ball_trail.png", "debug_mask_0.png", "track.csv", "motion.json"})
        EXPECT_TRUE(fileExists(work().file(name))) << name;
    for (const std::string& name : names) {
        if (name == kReport)
            continue;
        EXPECT_TRUE(readFile(work().file(name)) == readFile(written.file(name))) << name << " differs";
    }
}

// When another output fails too, the report's failure is still the line the run ends with.
TEST_F(ReportDestination, TheReportsLineComesFirstWhenAnotherOutputFailsToo)
{
    writeFile(work().file(kSettingsFileName), "track file=true\nmotion=true\n");
    fs::create_directory(report());
    fs::create_directory(work().file("track.csv"));

    const BoundedResult result = runTrackerBounded(clip(), work().path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, kOpenError);
    EXPECT_TRUE(fileExists(work().file("motion.json")));
    EXPECT_TRUE(fileExists(work().file("ball_trail.png")));
    EXPECT_TRUE(fs::is_directory(work().file("track.csv")));
}

// ---------------------------------------------------------------- the writer itself

// Runs writeTrackReport in a fresh working folder and restores the old one.
class WriteTrackReport : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(previous_); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    fs::path previous_;
};

TEST_F(WriteTrackReport, WritesTheFormattedLine)
{
    const TrackReport report{0.5, 120.0, 0.98, 3.25};
    EXPECT_EQ(writeTrackReport(report), ReportWrite::Written);
    EXPECT_EQ(readFile(dir().file(kReport)), formatTrackReport(report));
    EXPECT_EQ(listDir(dir().path()), std::vector<std::string>{kReport});
}

TEST_F(WriteTrackReport, TellsAFolderFromAFailedWrite)
{
    fs::create_directory(dir().file(kReport));
    EXPECT_EQ(writeTrackReport(TrackReport{}), ReportWrite::OpenFailed);
    fs::remove(dir().file(kReport));
    fs::create_symlink("/dev/full", dir().file(kReport));
    EXPECT_EQ(writeTrackReport(TrackReport{}), ReportWrite::WriteFailed);
    EXPECT_EQ(listDir(dir().path()), std::vector<std::string>{kReport});
}

} // namespace
