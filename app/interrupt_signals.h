// SIGINT and SIGTERM turned into a request to stop that the frame loop checks, so an
// interrupted run can remove its temporary files and leave the final names alone.
#pragma once

namespace bt {

class InterruptSignals {
public:
    // Installs handlers for both signals that only record which one came.
    InterruptSignals();
    // Puts the previous handlers back.
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // The last of the two signals received, or 0.
    static int received();
};

// The exit status of a run ended by `signal`: 128 + its number (130, 143).
int interruptedStatus(int signal);

} // namespace bt
