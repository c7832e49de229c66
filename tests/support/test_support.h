// Shared test helpers: a temporary working folder, running the real programs,
// and small generated clips.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

// A fresh folder under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Path of `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ProcessResult {
    int exitStatus = -1;  // 0..255, or 128 + signal number when killed by a signal
    bool signalled = false;
    long maxRssKb = 0;    // peak resident memory of the child
    std::string out;
    std::string err;
};

struct rusage;

// In a forked child: replaces it with `argv` (argv[0] is the program path); exits 127 on failure.
[[noreturn]] void execProgram(const std::vector<std::string>& argv);

// Fills the exit status, signal and peak memory of a child that `wait4` reaped.
void recordExit(int status, const struct rusage& usage, ProcessResult& result);

// Runs `argv` (argv[0] is the program path) in `workDir` and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workDir);

// Runs the tracker on `video` in `workDir`.
ProcessResult runTracker(const std::string& video, const std::string& workDir);

// Makes a clip with the sample-clip tool; `options` are its key=value arguments.
// Fails the current test if the tool fails.
void makeClip(const std::string& path, const std::vector<std::string>& options = {});

std::string readFile(const std::string& path);
// Every frame of the video at `path` as OpenCV's capture reads it; none when it cannot be opened.
std::vector<cv::Mat> readFrames(const std::string& path);
// Encodes `source` again as `target` with ffmpeg (looked up on PATH), `options` standing
// between input and output. Fails the current test if ffmpeg fails.
void reencode(const std::string& source, const std::vector<std::string>& options, const std::string& target,
              const std::string& workDir);

// One row of a sample clip's truth file "frame,x,y": the ball's centre on a frame.
struct ClipCentre {
    int frame = 0;
    cv::Point2d centre;
};
// The rows of the truth file at `path`; checks its header.
std::vector<ClipCentre> readClipCentres(const std::string& path);
// `size` pseudo-random bytes, the same for the same seed.
std::string randomBytes(std::size_t size, unsigned seed);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
// Names of the entries in `dir` (no "." or ".."), sorted.
std::vector<std::string> listDir(const std::string& dir);

inline const char* const kTrackerBin = BALL_TRACKER_BIN;
inline const char* const kSampleClipBin = MAKE_SAMPLE_CLIP_BIN;
inline const char* const kScoreTrackBin = SCORE_TRACK_BIN;
