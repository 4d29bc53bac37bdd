#pragma once
// The registry of the program's network workers: starts them, keeps the list
// of those still running (changed only on the GUI thread), hands each the
// main window's report handler and stops them all when the program ends.

#include "platform/BaseThreadUnit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a worker reports with: a number (a bulletin's mode, a count), a
// version text and an address text.
struct TUpdateFileRec {
    std::int32_t Number = 0;
    std::string Version;
    std::string Address;
};
// The main window's report handler: the reporting thread, the report kind,
// what it reports and the result (0 failed, 1 done, 2 already current).
using TUpdateNotifyEvent =
    std::function<void(TBaseThread *thread, int reportKind, const TUpdateFileRec &info, int result)>;

// A worker that reports to the main window, on the GUI thread.
class TReportingThread : public TBaseThread {
public:
    void SetReportHandler(TUpdateNotifyEvent handler) { reportHandler_ = std::move(handler); }

protected:
    // Runs the handler on the GUI thread and waits for it; false when it did
    // not run (no handler, or the thread was stopped).
    bool Report(int reportKind, const TUpdateFileRec &info, int result);

private:
    TUpdateNotifyEvent reportHandler_;
};

// How long the end of the program waits for stopped workers.
constexpr int ShutdownWaitMs = 1000;

class TThreadsManager {
public:
    TThreadsManager();
    // Stops every worker and waits for them a bounded time (Shutdown).
    ~TThreadsManager();
    TThreadsManager(const TThreadsManager &) = delete;
    TThreadsManager &operator=(const TThreadsManager &) = delete;

    // Takes a suspended worker: it frees itself when it ends, after its
    // removal from the list; it gets the report handler; it is resumed and
    // listed.
    void Start(TReportingThread *thread);
    void StopAll();
    // Stops every worker and waits up to timeoutMs for them to end; those
    // that ended are freed. True when none is left running. A worker that
    // does not end in time is left to free itself and never calls back here.
    bool Shutdown(int timeoutMs = ShutdownWaitMs);

    void SetReportHandler(TUpdateNotifyEvent handler) { reportHandler_ = std::move(handler); }
    const std::vector<TBaseThread *> &Threads() const { return threads_; }

private:
    void Remove(TBaseThread *thread);

    std::vector<TBaseThread *> threads_;
    TUpdateNotifyEvent reportHandler_;
};

// The program's registry, made on first use and freed when the application
// object goes away.
TThreadsManager &ThreadsManager();
