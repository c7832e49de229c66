// The progress line: its text, how often it is drawn, that it is erased, and that the
// program shows it only when standard error is a terminal (a pseudo-terminal here).
#include "app/progress_line.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bt;

namespace {

using Clock = ProgressLine::Clock;
using std::chrono::milliseconds;

// A carriage return to the left margin, then the terminal sequence that erases to the end of the
// line. No line feed is involved, so the next text lands on the same row.
const std::string kClear = "\r\033[K";

struct TextCase {
    const char* name;
    long done;
    long total;
    double elapsed;
    const char* expected;
};

class ProgressText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressText, ShowsWhatIsKnown)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(progressText(c.done, c.total, c.elapsed), c.expected);
}

// The time left is the remaining frames over the rate: 270 / 15 gives 18 seconds, and 9900 / 10
// gives 990 seconds, shown as 16:30. A count equal to the total still shows 0:00, while one beyond
// it drops the time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressText,
    ::testing::Values(TextCase{"TotalRateAndTimeLeft", 30, 300, 2.0, "frame 30/300  15.0 fps  0:18 left"},
                      TextCase{"MinutesLeft", 100, 10000, 10.0, "frame 100/10000  10.0 fps  16:30 left"},
                      TextCase{"UnknownTotalHasNoTimeLeft", 30, 0, 2.0, "frame 30  15.0 fps"},
                      TextCase{"NoTimeYetHasNoRate", 1, 300, 0.0, "frame 1/300"},
                      TextCase{"PastAWrongTotalHasNoTimeLeft", 310, 300, 2.0, "frame 310/300  155.0 fps"},
                      TextCase{"LastFrameLeavesNoTime", 300, 300, 3.0, "frame 300/300  100.0 fps  0:00 left"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Times are passed in, so no waiting is needed. The first update comes at elapsed zero and has no
// rate; at one second 20 frames give 20 fps and 80 / 20 = 4 seconds left. The inner block ends
// before the check, so anything the destructor wrote after the erasures would show.
TEST(ProgressLineDrawing, DrawsFirstThenAFewTimesASecondAndErasesAtTheEnd)
{
    std::ostringstream terminal;
    const Clock::time_point start = Clock::now();
    {
        ProgressLine line(terminal, true, 100, start);
        line.update(1, start);
        line.update(2, start + milliseconds(100)); // too soon
        line.update(20, start + milliseconds(1000));
        line.update(21, start + milliseconds(1100)); // too soon
        line.erase();
        line.erase(); // nothing left to erase
    }
    EXPECT_EQ(terminal.str(), kClear + "frame 1/100" + kClear + "frame 20/100  20.0 fps  0:04 left" + kClear);
}

TEST(ProgressLineDrawing, ErasesWhenDestroyedWithTheLineShown)
{
    std::ostringstream terminal;
    const Clock::time_point start = Clock::now();
    {
        ProgressLine line(terminal, true, 0, start);
        line.update(5, start + milliseconds(500));
    }
    EXPECT_EQ(terminal.str(), kClear + "frame 5  10.0 fps" + kClear);
}

TEST(ProgressLineDrawing, InactiveWritesNothing)
{
    std::ostringstream terminal;
    {
        ProgressLine line(terminal, false, 100);
        line.update(1);
        line.update(50, Clock::now() + milliseconds(1000));
        line.erase();
    }
    EXPECT_EQ(terminal.str(), "");
}

// What the program wrote on each channel, standard error on a pseudo-terminal.
struct TerminalRun {
    // Stays -1 when no terminal could be opened or the program was ended by a signal, so a check
    // for 0 fails in those cases too.
    int exitStatus = -1;
    std::string out;      // a plain file
    std::string terminal; // everything written to the terminal
};

TerminalRun runWithTerminalStderr(const std::vector<std::string>& argv, const std::string& workDir)
{
    TerminalRun run;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return run;
    // Raw mode: the bytes as written, with no line feed turned into CR LF.
    struct termios modes {};
    // Set before the fork, so the mode is in place for the first byte the program writes.
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
    TempDir capture;
    const std::string outPath = capture.file("out");
    const pid_t pid = fork();
    if (pid == 0) {
        // Opened before the change of folder, so a relative path would still mean the parent's
        // folder.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        // _exit leaves at once, without running the exit handlers or flushing the stream buffers
        // copied from the test process.
        if (out < 0 || in < 0 || chdir(workDir.c_str()) != 0)
            _exit(127);
        close(master);
        dup2(in, 0);
        dup2(out, 1);
        dup2(slave, 2);
        close(slave);
        execProgram(argv);
    }
    // The parent has to give up its own copy: while one is open, reading the master would wait for
    // more instead of ending when the program exits.
    close(slave);
    char buffer[4096];
    // Reading comes before waiting for the exit. The terminal's buffer is limited, and a program
    // blocked on a full one would not finish.
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            run.terminal.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has closed its side
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    run.out = readFile(outPath);
    return run;
}

// The terminal's bytes with every drawn progress line and its erasure taken out.
std::string withoutProgress(const std::string& terminal, int& linesDrawn)
{
    // For a clearing, "frame 1/30", a clearing and "Error" this gives "Error" with one line drawn.
    // If the error followed the drawn line without a clearing, it would be swallowed with it, and
    // a comparison with the plain output would fail.
    std::string rest;
    linesDrawn = 0;
    std::size_t at = 0;
    while (at < terminal.size()) {
        const std::size_t clear = terminal.find(kClear, at);
        if (clear == std::string::npos) {
            rest += terminal.substr(at);
            break;
        }
        rest += terminal.substr(at, clear - at);
        at = clear + kClear.size();
        // A drawn line runs up to the next clearing; "frame " starts every one.
        if (terminal.compare(at, 6, "frame ") == 0) {
            // The next clearing is found but not skipped, so the loop handles it and keeps any
            // text behind it.
            const std::size_t next = terminal.find(kClear, at);
            ++linesDrawn;
            at = next == std::string::npos ? terminal.size() : next;
        }
    }
    return rest;
}

class ProgressOnTerminal : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(ProgressOnTerminal, IsDrawnAndErasedLeavingTheUsualLines)
{
    const std::string clip = dir_.file("clip.avi");
    makeClip(clip, {"width=160", "height=120", "frames=30"});
    const std::string runDir = dir_.file("terminal");
    const std::string plainDir = dir_.file("plain");
    // Separate folders with the same settings, so the two runs cannot overwrite each other's
    // report before the last check compares them.
    for (const std::string& d : {runDir, plainDir}) {
        ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
        writeFile(d + "/tracker config.txt", "debug=true\n");
    }
    const TerminalRun run = runWithTerminalStderr({kTrackerBin, clip}, runDir);
    const ProcessResult plain = runProcess({kTrackerBin, clip}, plainDir);

    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_EQ(plain.err, "") << "a progress line where standard error is not a terminal";
    EXPECT_EQ(run.out, plain.out) << "standard output changed by a terminal on standard error";
    // "frame 1/30 " is 11 characters. The closing space shows that the total ends at 30 and that
    // more text, the rate, follows.
    EXPECT_EQ(run.terminal.compare(0, kClear.size() + 11, kClear + "frame 1/30 "), 0)
        << "the first frame is not shown at once: " << run.terminal;
    int drawn = 0;
    EXPECT_EQ(withoutProgress(run.terminal, drawn), "") << "the terminal kept more than the progress line";
    EXPECT_GE(drawn, 1);
    // Stops the test here if the output is shorter than one clearing, since the subtraction below
    // would wrap around.
    ASSERT_GE(run.terminal.size(), kClear.size());
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - kClear.size()), kClear) << "the line was not erased";
    EXPECT_EQ(readFile(runDir + "/TrackOutput.txt"), readFile(plainDir + "/TrackOutput.txt"));
}

TEST_F(ProgressOnTerminal, GivesWayToAnErrorLine)
{
    const std::string clip = dir_.file("clip.avi");
    makeClip(clip, {"width=160", "height=120", "frames=30"});
    // A folder in the report's place: the run fails after the frames, with its line.
    ASSERT_EQ(mkdir(dir_.file("TrackOutput.txt").c_str(), 0700), 0);
    const TerminalRun run = runWithTerminalStderr({kTrackerBin, clip}, dir_.path());
    const ProcessResult plain = runProcess({kTrackerBin, clip}, dir_.path());

    EXPECT_EQ(run.exitStatus, plain.exitStatus);
    // An empty error text would let the comparison below pass without an error line to look at.
    EXPECT_NE(plain.err, "");
    int drawn = 0;
    EXPECT_EQ(withoutProgress(run.terminal, drawn), plain.err)
        << "the error line is not alone at the left margin: " << run.terminal;
    EXPECT_GE(drawn, 1);
}

} // namespace
