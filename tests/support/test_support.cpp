/*
 * Runs child programs for the tests and handles the files they work on. A run forks, the child
 * replaces itself through execProgram, and the parent waits and turns the wait status into a
 * ProcessResult with recordExit. The tracker, clip and ffmpeg helpers only build an argument list
 * and go through that same run. The remaining helpers read clips, centre tables and raw bytes
 * back, or write test input.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "tracker-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and pattern holds the
    // real folder name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // A destructor must not throw, so each filesystem call takes this error code and cleanup is
    // best effort.
    std::error_code ignored;
    // Tests may leave read-only entries behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void execProgram(const std::vector<std::string>& argv)
{
    // The pointers borrow from argv's strings, which must outlive the call; execv also needs the
    // closing null.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers the fork
    // copied from the test process.
    _exit(127);
}

void recordExit(int status, const struct rusage& usage, ProcessResult& result)
{
    result.maxRssKb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signalled = true;
        // Shell convention: a child killed by SIGKILL (9) is reported as 137, and subtracting 128
        // gives the signal back.
        result.exitStatus = 128 + WTERMSIG(status);
    }
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workDir)
{
    // Output goes through files so that a chatty child can never block on a full pipe.
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(workDir.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execProgram(argv);
    }
    ProcessResult result;
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return result;
    recordExit(status, usage, result);
    // Read after the child is reaped and before capture's destructor deletes the files.
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

ProcessResult runTracker(const std::string& video, const std::string& workDir)
{
    return runProcess({kTrackerBin, video}, workDir);
}

void makeClip(const std::string& path, const std::vector<std::string>& options)
{
    std::vector<std::string> argv = {kSampleClipBin, path};
    argv.insert(argv.end(), options.begin(), options.end());
    // The clip's own folder is the working directory, so path needs a directory part. The ASSERT
    // below leaves only this function; the calling test carries on.
    const ProcessResult result = runProcess(argv, fs::path(path).parent_path().string());
    ASSERT_EQ(result.exitStatus, 0) << "make-sample-clip failed: " << result.err;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void reencode(const std::string& source, const std::vector<std::string>& options, const std::string& target,
              const std::string& workDir)
{
    // execv does not search PATH, so env finds ffmpeg. Options placed after the input apply to the
    // output.
    std::vector<std::string> argv = {"/usr/bin/env", "ffmpeg", "-v", "error", "-i", source};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(target);
    const ProcessResult encoded = runProcess(argv, workDir);
    EXPECT_EQ(encoded.exitStatus, 0) << encoded.err;
}

std::vector<ClipCentre> readClipCentres(const std::string& path)
{
    std::istringstream lines(readFile(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "frame,x,y");
    std::vector<ClipCentre> centres;
    while (std::getline(lines, line)) {
        ClipCentre row;
        char comma = 0;
        std::istringstream fields(line);
        // A row "5,606.0,208.6" gives frame 5 and centre (606, 208.6); comma just swallows the
        // separators.
        fields >> row.frame >> comma >> row.centre.x >> comma >> row.centre.y;
        centres.push_back(row);
    }
    return centres;
}

std::vector<cv::Mat> readFrames(const std::string& path)
{
    cv::VideoCapture video(path);
    std::vector<cv::Mat> frames;
    cv::Mat frame;
    // Copying a Mat shares its pixels, so without clone a later read could overwrite stored
    // frames.
    while (video.read(frame))
        frames.push_back(frame.clone());
    return frames;
}

std::string randomBytes(std::size_t size, unsigned seed)
{
    // The standard fixes mt19937's sequence, so a seed reproduces the same bytes.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary);
    file << content;
}

bool fileExists(const std::string& path)
{
    return fs::exists(path);
}

std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}
