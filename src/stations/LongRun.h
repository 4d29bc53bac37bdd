#pragma once
// What a long run over the station data (import, export, the tree
// generator) tells its window and asks of it: how far it has come, and
// whether the user has stopped it. The window's answer may run pending
// events, so anything may change in the tree between two steps.

#include <functional>

struct TLongRun {
    // Position and range of the progress shown.
    std::function<void(int position, int maximum)> Progress;
    // Asked before each step; true stops the run.
    std::function<bool()> Cancelled;

    void Report(int position, int maximum) const
    {
        if (Progress)
            Progress(position, maximum);
    }
    bool Stopped() const { return Cancelled && Cancelled(); }
};

// How a run ended. Only rsDone counts as completed.
enum TRunEnd { rsDone, rsCancelled, rsFailed };
