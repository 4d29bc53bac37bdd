// Workers that download: Stop reaches into a transfer, and the end of the
// program does not wait for stalled servers.

#include "NetworkPeers.h"

#include "network/DownloaderU.h"
#include "network/DownloaderUnit.h"
#include "network/ThreadsManagerU.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// One HTTP peer is shared by both tests and started on first use.
THttpPeer &Peer()
{
    static THttpPeer peer;
    return peer;
}

// Downloads one file and reports the result; stopping it stops its
// downloader first, which breaks a running transfer off.
class TDownloadWorker : public TReportingThread {
public:
    // The result is held in a shared atomic, so the test can read it after the worker has ended
    // and freed itself; -1 marks "not set yet".
    TDownloadWorker(std::string url, std::string path, std::shared_ptr<std::atomic<int>> result)
        : url_(std::move(url)), path_(std::move(path)), result_(std::move(result))
    {
    }
    // The downloader is stopped first so a blocking transfer returns; only then is the thread
    // itself stopped.
    void Stop() override
    {
        downloader_.Stop();
        TReportingThread::Stop();
    }

protected:
    // The download is forced, so every run really transfers, and its result is both stored and
    // reported.
    void Execute() override
    {
        *result_ = downloader_.DownLoad2(url_, path_, true);
        Report(2, {0, "", url_}, *result_);
    }

private:
    std::string url_, path_;
    std::shared_ptr<std::atomic<int>> result_;
    TDownloader downloader_;
};

TEST(DownloadWorkers, TwoInQuickSuccessionBothReport)
{
    ASSERT_TRUE(Peer().Started());
    TempDir dir;
    TThreadsManager manager;
    std::vector<std::pair<std::string, int>> reports;
    manager.SetReportHandler([&](TBaseThread *, int, const TUpdateFileRec &info, int result) {
        reports.emplace_back(info.Address, result);
    });
    // The distinct n= values keep the two requests and their reports apart.
    for (const char *name : {"one", "two"})
        manager.Start(new TDownloadWorker(Peer().Url(std::string("/big?size=3000&n=") + name), dir / name,
                                          std::make_shared<std::atomic<int>>(-1)));
    // Removal from the registry happens through the event loop, so events must run while waiting.
    ASSERT_TRUE(WaitRunningEvents([&] { return manager.Threads().empty(); }, 10000));
    ASSERT_EQ(reports.size(), 2u);
    for (const auto &[address, result] : reports)
        EXPECT_EQ(result, drDownloaded) << address;
    EXPECT_EQ(ReadFileBytes(dir / "one").size(), 3000u);
    EXPECT_EQ(ReadFileBytes(dir / "two").size(), 3000u);
}

TEST(DownloadWorkers, ShutdownWithThreeTransfersInFlight)
{
    ASSERT_TRUE(Peer().Started());
    TempDir dir;
    TThreadsManager manager;
    std::vector<std::shared_ptr<std::atomic<int>>> results;
    for (int i = 0; i < 3; ++i) {
        results.push_back(std::make_shared<std::atomic<int>>(-1));
        // Half the body, then silence: each would wait for its five-second
        // time-out.
        manager.Start(new TDownloadWorker(Peer().Url("/stall-body?size=200000&first=100000&worker=" +
                                                     std::to_string(i)),
                                          dir / std::to_string(i), results.back()));
    }
    // Each request line ends in "\n", so "&worker=1\n" cannot match a longer number; all three
    // transfers are in flight before Shutdown.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string requests = Peer().Requests();
            for (int i = 0; i < 3; ++i)
                if (requests.find("&worker=" + std::to_string(i) + "\n") == std::string::npos)
                    return false;
            return true;
        },
        5000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(manager.Shutdown());
    // Each stalled transfer would otherwise wait five seconds; ending in under a second shows Stop
    // broke the transfers off.
    EXPECT_LT(clock.elapsed(), 1000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(*results[i], drFailed) << i;
        EXPECT_FALSE(FileExists(dir / std::to_string(i))) << i;
    }
    // The temporary folder must be empty, so no partial or temporary file survives.
    EXPECT_EQ(EntryCount(dir.Path()), 0u) << "no partial files";
}

} // namespace
