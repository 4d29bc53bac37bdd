#pragma once
// The window side of a long run: the progress bar follows it and pending
// events run between its steps, so that Esc, closing and repainting work.
// Events run at most every few milliseconds: running them for every one of
// ten thousand records would cost more than the records.

#include "stations/LongRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPointer>

#include <memory>

inline TLongRun PumpedRun(QProgressBar *bar, const bool &cancel)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<QProgressBar> guarded(bar);
    TLongRun run;
    run.Progress = [guarded](int position, int maximum) {
        if (!guarded)
            return;
        if (guarded->maximum() != maximum)
            guarded->setRange(0, maximum);
        guarded->setValue(position);
    };
    run.Cancelled = [clock, &cancel] {
        if (clock->elapsed() >= 25) {
            QCoreApplication::processEvents();
            clock->restart();
        }
        return cancel;
    };
    return run;
}
