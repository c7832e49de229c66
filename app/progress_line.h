// One line on a terminal telling how far a run is: frames done (of the total when the
// container knows it), frames per second and the time left, redrawn in place.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace bt {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    // Time between two redraws: a few a second.
    static constexpr std::chrono::milliseconds kInterval{250};

    // Draws on `terminal` when `active`; an inactive line writes nothing at all.
    // `totalFrames` is 0 when the container does not know its length; rates count
    // from `started`.
    ProgressLine(std::ostream& terminal, bool active, long totalFrames, Clock::time_point started = Clock::now());
    // Erases the line, so an error line after it starts at the left margin.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Notes that `framesDone` frames are processed; draws on the first call and then
    // at most once per kInterval.
    void update(long framesDone);
    void update(long framesDone, Clock::time_point now);
    // Removes the line and leaves the cursor at the start of it; nothing when no line
    // is shown.
    void erase();

private:
    std::ostream& terminal_;
    bool active_;
    long totalFrames_;
    bool shown_ = false;
    Clock::time_point started_;
    Clock::time_point lastDrawn_;
};

// The line's text: "frame D/T  F fps  M:SS left", without the parts that are unknown
// (the total, a rate before any time has passed, the time left past the total).
std::string progressText(long framesDone, long totalFrames, double elapsedSeconds);

} // namespace bt
