/*
 * Implements the worker base on a QThread. Stop, Wake and Resume start or end the thread, and
 * Ended does its end work on the GUI thread. Synchronize hands a call to the GUI thread through a
 * shared TPendingCall and waits on it. Stop marks the thread terminated under pendingMutex_ and
 * cancels a call still queued, so the worker cannot stay blocked.
 */
#include "platform/BaseThreadUnit.h"

#include "core/LogU.h"

#include <QCoreApplication>

#include <condition_variable>

// A call handed to the GUI thread, which the worker waits for.
struct TBaseThread::TPendingCall {
    // Moves Queued to Running to Finished on the GUI thread, or Queued to Cancelled when Stop
    // comes first.
    enum TState { Queued, Running, Finished, Cancelled };
    std::mutex mutex;
    std::condition_variable changed;
    TState state = Queued;
    std::function<void()> call;
};

TBaseThread::TBaseThread()
{
    // The object lives on the GUI thread, so the queued connection runs the
    // end of the thread there.
    connect(this, &QThread::finished, this, [this] { Ended(); }, Qt::QueuedConnection);
}

TBaseThread::~TBaseThread() = default;

void TBaseThread::Stop()
{
    {
        const std::lock_guard lock(pendingMutex_);
        // Set under pendingMutex_ so Synchronize either sees it and gives up, or has registered
        // pending_ before CancelPendingCall reads it.
        terminated_ = true;
    }
    requestInterruption();
    // On a thread never started, this starts it. run then skips Execute, but finished still fires,
    // so the termination handler and self-deletion still take place.
    Wake(true);
    CancelPendingCall();
}

void TBaseThread::Pause()
{
    if (!terminated_)
        waiting_ = true;
}

void TBaseThread::Wake(bool abortFlag)
{
    if (abortFlag || stopOnWake_)
        abort_ = true;
    waiting_ = false;
    Resume();
}

void TBaseThread::Resume()
{
    if (started_)
        return;
    started_ = true;
    start();
}

void TBaseThread::run()
{
    // A thread stopped before it ever ran has nothing to do.
    if (!terminated_)
        Execute();
}

void TBaseThread::Ended()
{
    if (onTerminate_)
        onTerminate_(this);
    if (freeOnTerminate_) {
        // wait() lets run fully return before the object is deleted.
        wait();
        deleteLater();
    }
}

bool TBaseThread::Synchronize(const std::function<void()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // On the GUI thread, queueing the call and waiting for it would never end, so it runs
    // directly.
    if (QThread::currentThread() == app->thread()) {
        call();
        return true;
    }
    auto pending = std::make_shared<TPendingCall>();
    pending->call = call;
    {
        const std::lock_guard lock(pendingMutex_);
        if (terminated_)
            return false;
        pending_ = pending;
    }
    // The lambda holds the shared_ptr, so the call state outlives the worker's wait even if the
    // GUI runs it late.
    QMetaObject::invokeMethod(
        app,
        [pending] {
            {
                const std::lock_guard lock(pending->mutex);
                // A cancelled call is skipped, because the worker may already have left and its
                // captures may be gone.
                if (pending->state != TPendingCall::Queued)
                    return;
                pending->state = TPendingCall::Running;
            }
            try {
                pending->call();
            } catch (const std::exception &) {
                LogSwallowedException("TBaseThread.Synchronize");
            }
            {
                const std::lock_guard lock(pending->mutex);
                pending->state = TPendingCall::Finished;
            }
            pending->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    pending->changed.wait(lock, [&] {
        return pending->state == TPendingCall::Finished || pending->state == TPendingCall::Cancelled;
    });
    const bool ran = pending->state == TPendingCall::Finished;
    lock.unlock();
    const std::lock_guard forget(pendingMutex_);
    pending_.reset();
    return ran;
}

void TBaseThread::CancelPendingCall()
{
    std::shared_ptr<TPendingCall> pending;
    {
        const std::lock_guard lock(pendingMutex_);
        pending = pending_;
    }
    if (!pending)
        return;
    {
        // A call already running on the GUI thread is let finish.
        const std::lock_guard lock(pending->mutex);
        if (pending->state == TPendingCall::Queued)
            pending->state = TPendingCall::Cancelled;
    }
    pending->changed.notify_all();
}
