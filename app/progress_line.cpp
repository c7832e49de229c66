/*
 * Composes the progress text and redraws it in place on a terminal. An update that comes too soon
 * after the last draw is dropped. The flag shown_ tells whether a line is on screen, so erasing,
 * which the destructor also does, writes only when there is one.
 */
#include "app/progress_line.h"

#include <cmath>
#include <cstdio>

namespace bt {

namespace {

// Back to the line's start and clear it, so a shorter text leaves no tail.
constexpr const char* kClearLine = "\r\033[K";

std::string minutesAndSeconds(double seconds)
{
    // Rounded before the split, so 59.6 seconds reads 1:00 and not 0:60. Minutes run past 59: 3725
    // seconds reads 62:05.
    const long whole = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

} // namespace

std::string progressText(long framesDone, long totalFrames, double elapsedSeconds)
{
    std::string text = "frame " + std::to_string(framesDone);
    if (totalFrames > 0)
        text += "/" + std::to_string(totalFrames);
    if (elapsedSeconds <= 0.0 || framesDone <= 0)
        return text;
    const double rate = static_cast<double>(framesDone) / elapsedSeconds;
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", rate);
    text += std::string("  ") + figure + " fps";
    // With 50 of 200 frames done in 10 seconds the rate is 5.0, so the 150 left take 30 seconds,
    // shown as 0:30.
    if (totalFrames > 0 && framesDone <= totalFrames)
        text += "  " + minutesAndSeconds(static_cast<double>(totalFrames - framesDone) / rate) + " left";
    return text;
}

ProgressLine::ProgressLine(std::ostream& terminal, bool active, long totalFrames, Clock::time_point started)
    : terminal_(terminal), active_(active), totalFrames_(totalFrames), started_(started)
{
}

ProgressLine::~ProgressLine()
{
    erase();
}

void ProgressLine::update(long framesDone)
{
    if (active_)
        update(framesDone, Clock::now());
}

void ProgressLine::update(long framesDone, Clock::time_point now)
{
    // lastDrawn_ means nothing until a line is shown, so shown_ is tested first; after an erase
    // the next update draws at once.
    if (!active_ || (shown_ && now - lastDrawn_ < kInterval))
        return;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    terminal_ << kClearLine << progressText(framesDone, totalFrames_, elapsed) << std::flush;
    shown_ = true;
    lastDrawn_ = now;
}

void ProgressLine::erase()
{
    if (!shown_)
        return;
    terminal_ << kClearLine << std::flush;
    shown_ = false;
}

} // namespace bt
