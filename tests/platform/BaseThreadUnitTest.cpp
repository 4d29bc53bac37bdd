// Worker threads: calls handed to the GUI thread, stop, pause and wake, and
// a worker that frees itself.

#include "TestSupport.h"

#include "platform/BaseThreadUnit.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs a function as its Execute, with access to Synchronize.
class TFunctionThread : public TBaseThread {
public:
    // Wraps a function so that each test can give the worker its own body.
    explicit TFunctionThread(std::function<void(TFunctionThread &)> body) : body_(std::move(body)) {}
    using TBaseThread::Synchronize;

protected:
    // The body gets the thread itself, so it can call Synchronize and read Terminated from inside
    // Execute.
    void Execute() override { body_(*this); }

private:
    std::function<void(TFunctionThread &)> body_;
};

TEST(BaseThread, SynchronizeRunsOnTheGuiThreadAndWaits)
{
    std::atomic<bool> done{false};
    QThread *callThread = nullptr;
    int seenByWorker = 0;
    int value = 0;
    TFunctionThread thread([&](TFunctionThread &self) {
        // Synchronize returns whether the call actually ran on the GUI thread.
        const bool ran = self.Synchronize([&] {
            callThread = QThread::currentThread();
            value = 42;
        });
        // -1 marks a dropped call, so a false return would show up as a mismatch.
        seenByWorker = ran ? value : -1;
        done = true;
    });
    // A new thread starts suspended and runs nothing until Resume.
    EXPECT_TRUE(thread.Suspended());
    thread.Resume();
    // Events have to be pumped: the synchronized call runs on the GUI thread, and the worker stays
    // blocked until it has run.
    ASSERT_TRUE(WaitRunningEvents([&] { return done.load(); }, 5000));
    ASSERT_TRUE(thread.wait(5000));
    EXPECT_EQ(callThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(seenByWorker, 42) << "the worker goes on only after the call ran";
}

// The GUI thread may wait for a stopped worker without running events: the
// worker's call is dropped instead of waited for.
TEST(BaseThread, StopReleasesAWorkerWaitingInSynchronize)
{
    std::atomic<bool> calling{false};
    std::atomic<int> outcome{-1};
    bool ran = false;
    TFunctionThread thread([&](TFunctionThread &self) {
        calling = true;
        outcome = self.Synchronize([&] { ran = true; }) ? 1 : 0;
    });
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&] { return calling.load(); }, 5000));
    // The pause lets the worker sit blocked in Synchronize while no events are pumped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(thread.isFinished()) << "waits while the GUI thread runs no events";
    // Stop is called from the GUI thread without pumping events, and it has to release the worker
    // anyway.
    thread.Stop();
    ASSERT_TRUE(thread.wait(2000));
    // 0 means Synchronize returned false for the dropped call.
    EXPECT_EQ(outcome, 0);
    // Pumping afterwards shows the queued call was discarded, not just delayed.
    PumpEvents(50);
    EXPECT_FALSE(ran) << "a dropped call never runs later";
    EXPECT_TRUE(thread.Terminated());
    EXPECT_TRUE(thread.Aborted());
}

TEST(BaseThread, StoppedBeforeItRanDoesNothing)
{
    bool executed = false;
    TFunctionThread thread([&](TFunctionThread &) { executed = true; });
    thread.Stop(); // wakes it: it starts, and ends at once
    EXPECT_FALSE(thread.Suspended());
    ASSERT_TRUE(thread.wait(5000));
    EXPECT_FALSE(executed);
}

TEST(BaseThread, PauseAndWake)
{
    // The loop ends only once Terminated is true, so the thread keeps running until Stop.
    TFunctionThread thread([](TFunctionThread &self) {
        while (!self.Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // A pause on a thread that is still suspended only sets Waiting.
    thread.Pause();
    EXPECT_TRUE(thread.Waiting());
    EXPECT_TRUE(thread.Suspended()) << "a pause starts nothing";
    thread.Wake(false);
    EXPECT_FALSE(thread.Waiting());
    EXPECT_FALSE(thread.Aborted());
    EXPECT_FALSE(thread.Suspended()) << "wake resumes a suspended thread";
    // With stop on wake set, a Wake aborts the thread instead of only clearing Waiting.
    thread.SetStopOnWake(true);
    thread.Wake(false);
    EXPECT_TRUE(thread.Aborted());
    thread.Stop();
    thread.Pause();
    EXPECT_FALSE(thread.Waiting()) << "no pause once terminated";
    ASSERT_TRUE(thread.wait(5000));
}

TEST(BaseThread, FreesItselfAfterItsTerminationHandler)
{
    // QPointer becomes null when the object is deleted, so its state shows whether the thread
    // freed itself.
    QPointer<TFunctionThread> thread = new TFunctionThread([](TFunctionThread &) {});
    QThread *handlerThread = nullptr;
    bool aliveInHandler = false;
    thread->SetFreeOnTerminate(true);
    thread->SetOnTerminate([&](TBaseThread *ended) {
        handlerThread = QThread::currentThread();
        // The handler receives the thread while it still exists, before the self-deletion.
        aliveInHandler = ended == thread.data();
    });
    thread->Resume();
    ASSERT_TRUE(WaitRunningEvents([&] { return handlerThread != nullptr; }, 5000));
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());
    EXPECT_TRUE(aliveInHandler);
    // The deletion is expected to arrive as a deferred-delete event, so sending those events has
    // to destroy the thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(thread.isNull());
}

} // namespace
