// The registry of workers: starting, the report handler, removal on the GUI
// thread and the bounded wait at the end.

#include "TestSupport.h"

#include "network/ThreadsManagerU.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

// Reports its number once, or waits until stopped when told to.
class TTestWorker : public TReportingThread {
public:
    // waitForStop picks the mode: report at once, or poll until stopped and then report.
    TTestWorker(int number, bool waitForStop) : number_(number), waitForStop_(waitForStop) {}
    // The worker thread sets this and the test reads it, hence atomic.
    std::atomic<bool> Reported{false};

protected:
    void Execute() override
    {
        // The flag is checked every 5 ms, so a stop is noticed within about that long.
        while (waitForStop_ && !Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Report's result is kept: in the test without a handler, it stays false.
        Reported = Report(2, {number_, "v" + std::to_string(number_), "address"}, 1);
    }

private:
    int number_;
    bool waitForStop_;
};

struct TReport {
    TBaseThread *Thread;
    int Kind;
    TUpdateFileRec Info;
    int Result;
    // This records the thread the handler ran on, so the test can check that reports reach the
    // application's main thread.
    QThread *RanOn;
};

TEST(ThreadsManager, TwoWorkersBothReportAndAreRemoved)
{
    TThreadsManager manager;
    std::vector<TReport> reports;
    manager.SetReportHandler([&](TBaseThread *thread, int kind, const TUpdateFileRec &info, int result) {
        reports.push_back({thread, kind, info, result, QThread::currentThread()});
    });
    // The QPointer turns null when its worker is deleted, so the test can see that the worker
    // freed itself without holding a dangling pointer.
    QPointer<TTestWorker> first = new TTestWorker(1, false);
    QPointer<TTestWorker> second = new TTestWorker(2, false);
    manager.Start(first);
    manager.Start(second);
    // The registry lists workers in the order they were started.
    EXPECT_EQ(manager.Threads(), (std::vector<TBaseThread *>{first.data(), second.data()}));
    ASSERT_TRUE(WaitRunningEvents([&] { return manager.Threads().empty(); }, 5000));
    ASSERT_EQ(reports.size(), 2u);
    std::set<int> numbers;
    for (const TReport &r : reports) {
        EXPECT_EQ(r.Kind, 2);
        EXPECT_EQ(r.Result, 1);
        EXPECT_EQ(r.Info.Version, "v" + std::to_string(r.Info.Number));
        EXPECT_EQ(r.RanOn, QCoreApplication::instance()->thread());
        numbers.insert(r.Info.Number);
    }
    EXPECT_EQ(numbers, (std::set<int>{1, 2}));
    // Deferred deletions are only carried out when posted events are sent, so they are sent here
    // before checking the pointers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull() && second.isNull()) << "workers free themselves";
}

// The removal waits for the GUI thread, so a worker that has already ended
// when Start returns is listed, then removed once events run.
TEST(ThreadsManager, AWorkerThatEndsAtOnceIsStillRemoved)
{
    TThreadsManager manager;
    QPointer<TTestWorker> worker = new TTestWorker(1, false);
    manager.Start(worker);
    // wait returns true once the thread has finished, which happens here before any event has run.
    ASSERT_TRUE(worker->wait(5000)); // its report is dropped: no handler
    EXPECT_FALSE(worker->Reported);
    // The finished worker is still listed because its removal waits for the event loop.
    EXPECT_EQ(manager.Threads().size(), 1u);
    ASSERT_TRUE(WaitRunningEvents([&] { return manager.Threads().empty(); }, 5000));
}

TEST(ThreadsManager, ShutdownStopsAndFreesWithoutRunningEvents)
{
    TThreadsManager manager;
    bool reported = false;
    manager.SetReportHandler([&](TBaseThread *, int, const TUpdateFileRec &, int) { reported = true; });
    for (int i = 0; i < 3; ++i)
        manager.Start(new TTestWorker(i, true));
    // The short sleep lets the workers reach their polling loop before Shutdown.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(manager.Shutdown());
    // Shutdown must end well inside the bound, since these workers obey Stop.
    EXPECT_LT(clock.elapsed(), ShutdownWaitMs);
    EXPECT_TRUE(manager.Threads().empty());
    // Events are pumped so that any queued report would be delivered; none may be.
    PumpEvents(50);
    EXPECT_FALSE(reported) << "stopped workers report nothing";
}

// A worker that ignores its stop is not waited for beyond the bound, and
// never calls back into a registry that is gone.
TEST(ThreadsManager, ShutdownGivesUpOnAWorkerThatDoesNotEnd)
{
    std::atomic<bool> release{false}, running{false};
    class TStubborn : public TReportingThread {
    public:
        TStubborn(std::atomic<bool> &release, std::atomic<bool> &running) : release_(release), running_(running) {}

    protected:
        void Execute() override
        {
            running_ = true;
            while (!release_)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

    private:
        std::atomic<bool> &release_;
        std::atomic<bool> &running_;
    };
    // The worker is made outside the block so the test can still watch it after the manager is
    // destroyed.
    QPointer<TStubborn> worker = new TStubborn(release, running);
    {
        TThreadsManager manager;
        manager.Start(worker);
        ASSERT_TRUE(WaitUntil([&] { return running.load(); }, 5000));
        QElapsedTimer clock;
        clock.start();
        // This worker never checks its stop, so Shutdown gives up after 200 and returns false; the
        // 190 lower bound allows for timer rounding.
        EXPECT_FALSE(manager.Shutdown(200));
        EXPECT_GE(clock.elapsed(), 190);
        // The worker is dropped from the list even though it is still running.
        EXPECT_TRUE(manager.Threads().empty());
    }
    // The worker is released only after the manager is gone, so its end must not touch the
    // manager.
    release = true;
    ASSERT_FALSE(worker.isNull()) << "not freed while it runs";
    ASSERT_TRUE(worker->wait(5000));
    ASSERT_TRUE(WaitRunningEvents([&] {
        // The worker's deletion is deferred, so it has to be carried out before its QPointer turns
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return worker.isNull();
    }, 5000)) << "it frees itself once it ends";
}

} // namespace
