#pragma once
// The base of the program's worker threads. A worker is made suspended (not
// yet running), runs Execute on its own thread, hands anything for the
// windows to the GUI thread with Synchronize, and is asked to end with Stop.
// A stopped worker is never left waiting in Synchronize, so the GUI thread
// may wait for workers to end without a deadlock.

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TBaseThread : public QThread {
public:
    // Made on the GUI thread, suspended, with every flag false.
    TBaseThread();
    ~TBaseThread() override;

    // Marks the thread terminated, then wakes it with abort.
    virtual void Stop();
    // Unless terminated, asks the thread to pause (its Execute looks at it).
    virtual void Pause();
    // With abortFlag (or StopOnWake) sets the abort flag; ends a pause and
    // starts a thread that is still suspended.
    virtual void Wake(bool abortFlag);

    bool Terminated() const { return terminated_; }
    bool Aborted() const { return abort_; }
    bool Waiting() const { return waiting_; }
    bool Suspended() const { return !started_; }
    bool StopOnWake() const { return stopOnWake_; }
    void SetStopOnWake(bool value) { stopOnWake_ = value; }

    // The thread deletes itself (on the GUI thread) once it has ended and its
    // termination handler has run.
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    // Runs on the GUI thread when the thread has ended.
    void SetOnTerminate(std::function<void(TBaseThread *)> handler) { onTerminate_ = std::move(handler); }
    // Starts a suspended thread.
    void Resume();

protected:
    virtual void Execute() = 0;
    // Runs call on the GUI thread and waits until it has run. False when it
    // did not run: the thread was stopped first, or there is no application.
    bool Synchronize(const std::function<void()> &call);

private:
    struct TPendingCall;
    void run() final;
    void Ended();
    void CancelPendingCall();

    std::atomic<bool> stopOnWake_{false};
    std::atomic<bool> abort_{false};
    std::atomic<bool> waiting_{false};
    std::atomic<bool> terminated_{false};
    bool started_ = false;
    bool freeOnTerminate_ = false;
    std::function<void(TBaseThread *)> onTerminate_;
    std::mutex pendingMutex_;
    std::shared_ptr<TPendingCall> pending_;
};
