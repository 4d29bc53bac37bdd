/*
 * Keeps the list of running workers and the report handler they get. Start hands a worker its
 * self-freeing and end callbacks and then lists it; the end callback, Remove, drops the worker
 * from the list. Shutdown stops every worker, waits with one shared deadline and frees those that
 * ended. ThreadsManager makes the single instance lazily.
 */
#include "network/ThreadsManagerU.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace {

TThreadsManager *Instance = nullptr;

void FreeThreadsManager()
{
    delete Instance;
    Instance = nullptr;
}

} // namespace

bool TReportingThread::Report(int reportKind, const TUpdateFileRec &info, int result)
{
    if (!reportHandler_)
        return false;
    // The lambda captures by reference, which holds because Synchronize waits for it to run.
    return Synchronize([&] { reportHandler_(this, reportKind, info, result); });
}

TThreadsManager::TThreadsManager() = default;

TThreadsManager::~TThreadsManager() { Shutdown(); }

void TThreadsManager::Start(TReportingThread *thread)
{
    thread->SetFreeOnTerminate(true);
    thread->SetOnTerminate([this](TBaseThread *ended) { Remove(ended); });
    thread->SetReportHandler(reportHandler_);
    // Listed after it runs: its removal waits for the GUI thread, so even a
    // thread that ends at once is listed first.
    thread->Resume();
    threads_.push_back(thread);
}

void TThreadsManager::StopAll()
{
    for (TBaseThread *thread : threads_)
        thread->Stop();
}

bool TThreadsManager::Shutdown(int timeoutMs)
{
    StopAll();
    // A single deadline for all workers: with 1000 ms and three workers, the whole wait takes at
    // most about 1000 ms, not 3000.
    const QDeadlineTimer deadline(timeoutMs);
    std::vector<TBaseThread *> running;
    for (TBaseThread *thread : threads_) {
        if (thread->wait(deadline)) {
            delete thread; // also drops its pending end-of-thread call
        } else {
            // A worker still running loses its end callback, so when it ends later it never calls
            // Remove on a list that has been cleared.
            thread->SetOnTerminate(nullptr);
            running.push_back(thread);
        }
    }
    threads_.clear();
    return running.empty();
}

void TThreadsManager::Remove(TBaseThread *thread)
{
    const auto it = std::find(threads_.begin(), threads_.end(), thread);
    if (it != threads_.end())
        threads_.erase(it);
}

TThreadsManager &ThreadsManager()
{
    if (!Instance) {
        Instance = new TThreadsManager;
        if (QCoreApplication::instance())
            qAddPostRoutine(FreeThreadsManager);
    }
    return *Instance;
}
