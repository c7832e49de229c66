// Running the tracker under hostile conditions: a time bound that turns a hang into a
// failed test, an optional limit on the size of the files it may write, and an
// optional switch to an unprivileged user so that permissions bite even when the
// tests run as root.
#pragma once

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

struct RunLimits {
    int timeoutSeconds = 120;  // sanitizer builds are several times slower than a release build
    long fileSizeLimit = -1;   // bytes any one file may grow to; -1 for no limit
    bool unprivileged = false; // as "nobody" when the tests run as root
};

struct BoundedResult : ProcessResult {
    bool timedOut = false;
};

// The user that unprivileged runs switch to when the tests run as root.
inline constexpr uid_t kNobody = 65534;

// True when the tests run as root and can run a child as an unprivileged user instead.
inline bool canDropPrivileges()
{
    if (geteuid() != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when a child started with RunLimits::unprivileged really lacks root's rights.
inline bool permissionsApply()
{
    return geteuid() != 0 || canDropPrivileges();
}

// Lets an unprivileged child reach `path` (and write there when `writable`).
inline void openUp(const std::string& path, bool writable)
{
    chmod(path.c_str(), writable ? 0777 : 0755);
}

// Drains whatever `fd` holds now into `text`; false once the writer has closed it.
inline bool drainPipe(int fd, std::string& text)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

// Runs `argv` (argv[0] is the program path) in `workDir` within `limits`. Output comes
// through pipes, which no file size limit applies to, read while the child runs.
inline BoundedResult runBounded(const std::vector<std::string>& argv, const std::string& workDir,
                                const RunLimits& limits = RunLimits())
{
    BoundedResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0)
            _exit(127);
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        if (limits.fileSizeLimit >= 0) {
            // Past the limit a write fails with EFBIG instead of killing the writer.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit size = {static_cast<rlim_t>(limits.fileSizeLimit),
                                 static_cast<rlim_t>(limits.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0)
                _exit(127);
        }
        if (limits.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(127);
        if (chdir(workDir.c_str()) != 0)
            _exit(127);
        execProgram(argv);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);
    int status = 0;
    struct rusage usage {};
    pid_t done = 0;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen || done == 0) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        poll(fds, 2, 10);
        if (outOpen)
            outOpen = drainPipe(outPipe[0], result.out);
        if (errOpen)
            errOpen = drainPipe(errPipe[0], result.err);
        if (done == 0)
            done = wait4(pid, &status, WNOHANG, &usage);
        if (done == 0 && std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            done = wait4(pid, &status, 0, &usage);
        }
        // A grandchild could hold the pipes open; the child's end is the end.
        if (done != 0 && (result.timedOut || std::chrono::steady_clock::now() > deadline))
            break;
    }
    close(outPipe[0]);
    close(errPipe[0]);
    if (done != pid)
        return result;
    recordExit(status, usage, result);
    return result;
}

inline BoundedResult runTrackerBounded(const std::string& video, const std::string& workDir,
                                       const RunLimits& limits = RunLimits())
{
    return runBounded({kTrackerBin, video}, workDir, limits);
}

// The checks every hostile run must pass whatever its input: it ended by itself, not
// by a signal, and printed at most one line on standard error.
inline void expectCleanEnd(const BoundedResult& result)
{
    EXPECT_FALSE(result.timedOut) << "the run did not end in time";
    EXPECT_FALSE(result.signalled) << "killed by signal " << result.exitStatus - 128 << "\n" << result.err;
    EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (!result.err.empty()) {
        EXPECT_EQ(result.err.back(), '\n') << "the error line is not ended: " << result.err;
    }
}

// True when `report` is the report's one line: four fields, three tabs, one newline at the end.
inline bool isReportLine(const std::string& report)
{
    return !report.empty() && report.back() == '\n' &&
           std::count(report.begin(), report.end(), '\n') == 1 &&
           std::count(report.begin(), report.end(), '\t') == 3;
}
