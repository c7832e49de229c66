#include "app/interrupt_signals.h"

#include <csignal>

namespace bt {

namespace {

// A handler may only touch a lock-free flag, so the one record is a file-scope one.
volatile std::sig_atomic_t receivedSignal = 0;

struct sigaction previousInt {};
struct sigaction previousTerm {};

void record(int signal)
{
    receivedSignal = signal;
}

} // namespace

InterruptSignals::InterruptSignals()
{
    receivedSignal = 0;
    struct sigaction action {};
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    // Calls in progress go on; the loop sees the flag at its next frame.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptSignals::~InterruptSignals()
{
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

int InterruptSignals::received()
{
    return receivedSignal;
}

int interruptedStatus(int signal)
{
    return 128 + signal;
}

} // namespace bt
