// The HTTP downloader against real servers on loopback: Python's folder
// server and a handler of our own (peers/http_peer.py).

#include "NetworkPeers.h"
#include "ProgramFolderTest.h"

#include "core/CommonU.h"
#include "core/Funs.h"
#include "network/DownloaderU.h"
#include "network/DownloaderUnit.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <future>
#include <thread>

namespace {

// The body peers/http_peer.py sends for a size.
std::string BodyOf(std::size_t size)
{
    // Each line is 57 characters plus a newline (58 bytes), repeated until size is reached and
    // then cut, so BodyOf(100) builds two lines (116 bytes) and keeps the first 100.
    const std::string line = "0123456789abcdef0123456789abcdef0123456789abcdef012345678\n";
    std::string body;
    while (body.size() < size)
        body += line;
    return body.substr(0, size);
}

long long FileTimeSeconds(const std::string &path)
{
    // Whole seconds since the epoch are compared, so sub-second parts of the file time never
    // matter to the checks below.
    return QFileInfo(QString::fromStdString(path)).lastModified().toSecsSinceEpoch();
}

void SetFileTimeSeconds(const std::string &path, long long seconds)
{
    // The same local time made from the epoch seconds is given for all three times
    // SetFileDateTimes takes. The ASSERT ends only this helper, not the calling test.
    const TDateTime local = DateTimeFromTimeT(static_cast<std::time_t>(seconds));
    ASSERT_TRUE(SetFileDateTimes(path, local, local, local));
}

int Count(const std::string &text, const std::string &part)
{
    int n = 0;
    // Searching again from at + 1 counts overlapping matches, e.g. Count("aaa", "aa") is 2. A test
    // that wants distinct matches needs a part that cannot overlap itself, such as one ending in a
    // newline.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string ErrorLog(const std::string &folder)
{
    // Returns the first entry whose path ends in "E.log", in whatever order the directory iterator
    // gives. The result is empty when no such file exists.
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().string().size() > 5 && entry.path().string().ends_with("E.log"))
            return ReadFileBytes(entry.path().string());
    return {};
}

// One peer for the whole program: starting Python takes a while.
THttpPeer &Peer()
{
    // A function-local static is built on the first call and kept until the program exits. Its
    // request log therefore holds the requests of every test before this one, so tests compare
    // counts or snapshots rather than the whole log.
    static THttpPeer peer;
    return peer;
}

class HttpDownloader : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Every test of this fixture stops at once if the shared peer could not be started.
        ASSERT_TRUE(Peer().Started());
    }
    // Every target lies under down/ in the test's folder, so a test can check that nothing else
    // appeared there.
    std::string Target(const std::string &name = "pkg.bin") const { return dir_ / ("down/" + name); }
    // One downloader per test, so limits, headers and a Stop set in one test never reach another.
    THttpDownloader http;
};

// The file operations share the up-to-date check and the file handling.
using TFileOperation = int (THttpDownloader::*)(const std::string &, const std::string &, bool);

// Each test of this suite runs once for every operation given at INSTANTIATE_TEST_SUITE_P.
class HttpFileOperation : public HttpDownloader, public ::testing::WithParamInterface<TFileOperation> {
protected:
    int Run(const std::string &address, const std::string &path, bool force)
    {
        // Calls the member function the parameter points to on the fixture's downloader.
        return (http.*GetParam())(address, path, force);
    }
};

TEST_P(HttpFileOperation, FreshUpToDateForcedAndChanged)
{
    const std::string lastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
    const long long lastModifiedSeconds = 1445412480;
    // The test name, which includes the parameter's suffix, makes the query unique for each
    // operation. The GET count below then ignores requests that the other instance left in the
    // shared log.
    const std::string url = Peer().Url("/dated?size=5000&lm=" + ReplaceAll(lastModified, " ", "%20")) +
                            "&case=" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string path = Target("deeper/folders/pkg.bin");
    const std::string requestPath = url.substr(url.find("/dated"));
    // Only full GET lines for this exact path are counted. The requests made while checking
    // whether the file is up to date do not add to the count.
    const auto gets = [&] { return Count(Peer().Requests(), "GET " + requestPath + "\n"); };

    // The target's folders do not exist yet; the operation creates them.
    ASSERT_EQ(Run(url, path, false), drDownloaded) << "fresh, into folders made on the way";
    EXPECT_EQ(ReadFileBytes(path), BodyOf(5000));
    EXPECT_EQ(FileTimeSeconds(path), lastModifiedSeconds) << "times from Last-Modified";
    EXPECT_EQ(gets(), 1);

    EXPECT_EQ(Run(url, path, false), drUpToDate);
    SetFileTimeSeconds(path, lastModifiedSeconds + 1);
    // A difference of one second is still treated as equal, while the three seconds set at the
    // later step make the file count as changed.
    EXPECT_EQ(Run(url, path, false), drUpToDate) << "one second off still counts as the same";
    EXPECT_EQ(gets(), 1) << "an up-to-date file is not fetched";

    // Forcing skips the up-to-date check and fetches the file again even though it matches.
    EXPECT_EQ(Run(url, path, true), drDownloaded) << "forced";
    EXPECT_EQ(gets(), 2);

    SetFileTimeSeconds(path, lastModifiedSeconds + 3);
    EXPECT_EQ(Run(url, path, false), drDownloaded) << "another time";
    WriteFileBytes(path, "short");
    SetFileTimeSeconds(path, lastModifiedSeconds);
    // The time now matches again but the size (5 against 5000) does not, so the file is fetched.
    // That makes four GETs: fresh, forced, changed time and changed size.
    EXPECT_EQ(Run(url, path, false), drDownloaded) << "another size";
    EXPECT_EQ(ReadFileBytes(path), BodyOf(5000));
    EXPECT_EQ(gets(), 4);
}

TEST_P(HttpFileOperation, FromPythonsFolderServer)
{
    TempDir served;
    WriteFileBytes(served / "data.zip", BodyOf(70000));
    // The folder server takes Last-Modified from the served file's time, so this value must come
    // back as the downloaded file's time.
    SetFileTimeSeconds(served / "data.zip", 1300000000);
    THttpFolder web(served.Path());
    ASSERT_TRUE(web.Started());
    EXPECT_EQ(Run(web.Url("data.zip"), Target(), false), drDownloaded);
    EXPECT_EQ(ReadFileBytes(Target()), BodyOf(70000));
    EXPECT_EQ(FileTimeSeconds(Target()), 1300000000);
    EXPECT_EQ(Run(web.Url("data.zip"), Target(), false), drUpToDate);
    // The failing forced download also removes the copy written by the earlier runs at the same
    // path.
    EXPECT_EQ(Run(web.Url("missing.zip"), Target(), true), drFailed);
    EXPECT_FALSE(FileExists(Target())) << "a failed download leaves nothing at the path";
}

TEST_P(HttpFileOperation, CompressedBodiesAreInflated)
{
    EXPECT_EQ(Run(Peer().Url("/gzip?size=40000"), Target("a"), true), drDownloaded);
    EXPECT_EQ(ReadFileBytes(Target("a")), BodyOf(40000));
    EXPECT_EQ(Run(Peer().Url("/deflate?size=30000"), Target("b"), true), drDownloaded);
    EXPECT_EQ(ReadFileBytes(Target("b")), BodyOf(30000));
}

// A Last-Modified nobody can read: the body is still good, but without a
// time the copy can never be found up to date.
TEST_P(HttpFileOperation, UnreadableLastModified)
{
    // "yesterday noon" is not a date the downloader can read.
    const std::string url = Peer().Url("/dated?size=300&lm=yesterday%20noon");
    const long long before = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(Run(url, Target(), false), drDownloaded);
    EXPECT_EQ(ReadFileBytes(Target()), BodyOf(300));
    // Allowing one second below the start time covers truncation to whole seconds.
    EXPECT_GE(FileTimeSeconds(Target()), before - 1) << "the time of writing stays";
    // With no time from the server to compare, the second unforced run downloads again.
    EXPECT_EQ(Run(url, Target(), false), drDownloaded);
}

// The server's file name never matters: only the caller's path is written.
TEST_P(HttpFileOperation, NamesFromTheServerAreIgnored)
{
    EXPECT_EQ(Run(Peer().Url("/named?size=100"), Target(), true), drDownloaded);
    // The redirect target tries to climb above the server root. The file is still written only to
    // the caller's path.
    EXPECT_EQ(Run(Peer().Url("/redirect?to=/x/../../../named"), Target("second"), true),
              drDownloaded);
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir_.Path()))
        found.push_back(entry.path().lexically_relative(dir_.Path()).string());
    std::sort(found.begin(), found.end());
    // The sorted list of every entry under the test folder shows that nothing was written outside
    // down/ apart from the two entries listed before it.
    EXPECT_EQ(found, (std::vector<std::string>{"Data", "Data/eng", "down", "down/pkg.bin", "down/second"}));
    EXPECT_EQ(ReadFileBytes(Target()), BodyOf(100));
}

TEST_P(HttpFileOperation, RefusedHeadFailsUnforcedOnly)
{
    // Unforced, the up-to-date check needs the refused request, so the operation fails without
    // writing. Forced skips that check and succeeds.
    EXPECT_EQ(Run(Peer().Url("/nohead?size=10"), Target(), false), drFailed);
    EXPECT_FALSE(FileExists(Target()));
    EXPECT_EQ(Run(Peer().Url("/nohead?size=10"), Target(), true), drDownloaded);
}

INSTANTIATE_TEST_SUITE_P(Operations, HttpFileOperation,
                         ::testing::Values(&THttpDownloader::DownLoad2, &THttpDownloader::DownLoadM),
                         [](const auto &info) { return info.index == 0 ? "DownLoad2" : "DownLoadM"; });

struct TBadAnswer {
    const char *Name;
    std::string PathAndQuery;
    // Passed as the first size limit; only the limit case sets it, and the others leave it at 0.
    std::size_t Limit = 0;
};

class HttpBadAnswer : public HttpDownloader, public ::testing::WithParamInterface<TBadAnswer> {};

// Each failure leaves nothing at the path (an older copy included), no
// temporary file beside it, and a line in the error log.
TEST_P(HttpBadAnswer, FailsAndLeavesNoFile)
{
    const TBadAnswer &c = GetParam();
    http.SetLimits({c.Limit, 0});
    // rfind at position 0 is a starts-with test. Cases that bring a full address (refused port,
    // file scheme) are used as they stand; the others are paths on the peer.
    const std::string url = c.PathAndQuery.rfind("http", 0) == 0 ? c.PathAndQuery : Peer().Url(c.PathAndQuery);
    std::filesystem::create_directories(dir_ / "down");
    // Both operations run forced against a fresh older copy each time, so the check covers
    // deleting an existing file as well as writing a new one.
    for (auto operation : {&THttpDownloader::DownLoad2, &THttpDownloader::DownLoadM}) {
        WriteFileBytes(Target(), "an older copy");
        EXPECT_EQ((http.*operation)(url, Target(), true), drFailed) << c.Name;
        // Zero entries means the older copy is gone and no temporary file was left beside it.
        EXPECT_EQ(EntryCount(dir_ / "down"), 0u) << c.Name;
    }
    std::string text = "before";
    EXPECT_FALSE(http.DownLoad(url, false, text));
    // A failed text download clears the caller's string instead of leaving "before" in it.
    EXPECT_EQ(text, "");
    const std::string log = ErrorLog(dir_.Path());
    // The expected log line holds the operation name, the address and the error type; changing
    // that format breaks this test.
    EXPECT_NE(log.find("!!!Exception : THttpDownloader.DownLoad2(" + url + "), Reset!!! (EDownloadError: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("!!!Exception : THttpDownloader.DownLoad(" + url + ", TextList), Reset!!!"),
              std::string::npos);
    // The downloader goes on working after its reset.
    EXPECT_EQ(http.DownLoad2(Peer().Url("/big?size=10"), Target(), true), drDownloaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpBadAnswer,
    ::testing::Values(TBadAnswer{"NotFound", "/missing"}, TBadAnswer{"RedirectLoop", "/loop"},
                      TBadAnswer{"BodyShorterThanItsLength", "/lie?declared=5000&actual=2000"},
                      TBadAnswer{"BodyLongerThanItsLength", "/lie?declared=2000&actual=5000"},
                      TBadAnswer{"LargerThanTheLimit", "/big?size=5000", 4999},
                      TBadAnswer{"UnknownEncoding", "/compress?size=100"},
                      TBadAnswer{"RedirectToAFile", "/redirect?to=file:///etc/passwd"},
                      TBadAnswer{"Refused", "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x"},
                      TBadAnswer{"NoNetworkScheme", "file:///etc/passwd"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(HttpDownloader, ALimitAsLargeAsTheBodyIsEnough)
{
    http.SetLimits({5000, 0});
    // The limit equals the body size here and the download succeeds, while the case with 4999
    // fails, so a body exactly at the limit is accepted.
    EXPECT_EQ(http.DownLoad2(Peer().Url("/big?size=5000"), Target(), true), drDownloaded);
    EXPECT_EQ(ReadFileBytes(Target()).size(), 5000u);
}

TEST_F(HttpDownloader, AFolderAtThePathIsNeverDeleted)
{
    // A folder is made at the target path itself; both operations must fail rather than replace
    // it.
    std::filesystem::create_directories(Target());
    EXPECT_EQ(http.DownLoad2(Peer().Url("/big?size=10"), Target(), true), drFailed);
    EXPECT_EQ(http.DownLoadM(Peer().Url("/big?size=10"), Target(), true), drFailed);
    EXPECT_TRUE(std::filesystem::is_directory(Target()));
}

TEST_F(HttpDownloader, IntoAStream)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The old content is longer than the body. The later check shows the buffer ends up holding
    // only the body, cut to its length and rewound to position 0.
    buffer.write("left over from before, longer than the body");
    ASSERT_TRUE(http.DownLoad(Peer().Url("/gzip?size=20"), buffer));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(buffer.buffer().toStdString(), BodyOf(20));

    QFile file(QString::fromStdString(dir_ / "stream.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 50000 bytes before a 300-byte body: readAll from position 0 returning just the body shows
    // the file was truncated as well as rewound.
    file.write(QByteArray(50000, 'x'));
    ASSERT_TRUE(http.DownLoad(Peer().Url("/big?size=300"), file));
    EXPECT_EQ(file.pos(), 0);
    EXPECT_EQ(file.readAll().toStdString(), BodyOf(300));

    EXPECT_FALSE(http.DownLoad(Peer().Url("/missing"), buffer));
    // An empty address fails without a request.
    EXPECT_FALSE(http.DownLoad("", buffer));
}

TEST_F(HttpDownloader, RequestHeaders)
{
    std::string text;
    // With false as the second argument no Referer is sent, as the last check of this block shows.
    ASSERT_TRUE(http.DownLoad(Peer().Url("/echo"), false, text));
    EXPECT_NE(text.find("User-Agent: Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                        "Chrome/42.0.2311.135 Safari/537.36\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8\n"),
              std::string::npos);
    EXPECT_NE(text.find("Accept-Encoding: gzip,deflate,sdch\n"), std::string::npos);
    EXPECT_NE(text.find("Accept-Language: en-us,en;q=0.8\n"), std::string::npos);
    EXPECT_EQ(text.find("Referer:"), std::string::npos);

    // The default Referer: the address's scheme and host.
    ASSERT_TRUE(http.DownLoad(Peer().Url("/echo?x=1"), true, text));
    // Url("/") gives scheme, host and port with a trailing slash, matching what RefererOf builds.
    EXPECT_NE(text.find("Referer: " + Peer().Url("/") + "\n"), std::string::npos) << text;

    // Headers from the options replace it and stay for later requests.
    THttpDownloader other;
    // The backslash pairs reach the option parser as text and separate the header lines. The
    // Cookie line is dropped because only known header names are taken.
    ASSERT_TRUE(other.DownLoad(Peer().Url("/echo") + " -headers \"Referer: http://from.example/page\\r\\n"
                                                     "User-Agent: Orvane test\\r\\nCookie: no\"",
                               true, text));
    EXPECT_NE(text.find("Referer: http://from.example/page\n"), std::string::npos) << text;
    EXPECT_NE(text.find("User-Agent: Orvane test\n"), std::string::npos);
    EXPECT_EQ(text.find("Cookie"), std::string::npos);
    // A plain address on the same downloader still carries the headers given earlier.
    ASSERT_TRUE(other.DownLoad(Peer().Url("/echo"), true, text));
    EXPECT_NE(text.find("Referer: http://from.example/page\n"), std::string::npos) << text;
    EXPECT_NE(text.find("User-Agent: Orvane test\n"), std::string::npos);
}

// No byte for five seconds ends a transfer: an answer that never comes and a
// body that stops half-way.
TEST_F(HttpDownloader, StalledAnswersTimeOut)
{
    for (const char *path : {"/stall-answer", "/stall-body?size=100000&first=1000"}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(http.DownLoad2(Peer().Url(path), Target(), true), drFailed) << path;
        // A window of 4.5 to 9 seconds around the five-second time-out allows for timer slack and
        // a loaded machine.
        EXPECT_GE(clock.elapsed(), 4500) << path;
        EXPECT_LT(clock.elapsed(), 9000) << path;
        EXPECT_FALSE(FileExists(Target())) << path;
    }
}

TEST_F(HttpDownloader, StopFromAnotherThread)
{
    // The peer sends the first 20000 bytes and then stalls, so only Stop or the time-out can end
    // the transfer.
    const std::string url = Peer().Url("/stall-body?size=100000&first=20000&stop=1");
    auto transfer = std::async(std::launch::async, [&] {
        const int result = http.DownLoad2(url, Target(), true);
        return std::make_pair(result, std::chrono::steady_clock::now());
    });
    // Under way: the request arrived and the first bytes have had time to land.
    ASSERT_TRUE(WaitUntil([&] { return Peer().Requests().find("GET /stall-body?size=100000&first=20000&stop=1") !=
                                       std::string::npos; },
                          5000));
    // The wait gives the first bytes time to arrive, so Stop interrupts a transfer that is reading
    // a body rather than one still connecting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stop below must not count if the transfer had already ended.
    ASSERT_EQ(transfer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    const auto stopped = std::chrono::steady_clock::now();
    http.Stop();
    ASSERT_EQ(transfer.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    const auto [result, ended] = transfer.get();
    // Time from the Stop call to the end of the transfer, measured in the worker thread.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - stopped).count();
    EXPECT_EQ(result, drFailed);
    // The bound is 200 ms; the margin is for a loaded machine. Without the
    // wake-up the transfer would wait for its five-second time-out.
    EXPECT_LT(ms, 500);
    EXPECT_FALSE(FileExists(Target()));
    EXPECT_EQ(EntryCount(dir_ / "down"), 0u) << "no partial file beside it either";

    // Stopped for good: later calls fail at once, without a request.
    const std::string before = Peer().Requests();
    EXPECT_EQ(http.DownLoad2(Peer().Url("/big?size=1"), Target(), true), drFailed);
    std::string text;
    EXPECT_FALSE(http.DownLoad(Peer().Url("/big?size=1"), false, text));
    // An unchanged log shows that neither call sent a request.
    EXPECT_EQ(Peer().Requests(), before);
}

TEST_F(HttpDownloader, DownloaderStoppedBeforeFirstUse)
{
    // The downloader that chooses by address; once stopped it refuses HTTP and FTP addresses
    // alike.
    TDownloader downloader;
    downloader.Stop();
    const std::string before = Peer().Requests();
    EXPECT_EQ(downloader.DownLoad2(Peer().Url("/big?size=1"), Target(), true), drFailed);
    EXPECT_EQ(downloader.DownLoadM(Peer().Url("/big?size=1"), Target(), true), drFailed);
    std::string text;
    EXPECT_FALSE(downloader.DownLoad("ftp://127.0.0.1:1/x", false, text));
    EXPECT_EQ(Peer().Requests(), before);
}

TEST(DownloadText, BodiesFailuresAndBounds)
{
    ASSERT_TRUE(Peer().Started());
    TempDir dir;
    WriteFileBytes(dir / "page.htm", "hello\r\npage");
    // 1100000 bytes is over the one-megabyte cap of DownloadText.
    WriteFileBytes(dir / "big.bin", std::string(1100000, 'b'));
    THttpFolder web(dir.Path());
    ASSERT_TRUE(web.Started());

    EXPECT_EQ(DownloadText(web.Url("page.htm")), "hello\r\npage");
    // The options are removed from the address before the request, so the same page comes back.
    EXPECT_EQ(DownloadText(web.Url("page.htm") + " -headers \"Referer: x\""), "hello\r\npage");
    EXPECT_EQ(DownloadText(web.Url("missing.htm")), "");
    EXPECT_EQ(DownloadText(web.Url("big.bin")), "") << "over the one-megabyte cap";
    TTextLimits small;
    small.MaxBytes = 10;
    // The page is 11 bytes, one over the limit of 10, so the result is empty rather than cut
    // short.
    EXPECT_EQ(DownloadText(web.Url("page.htm"), false, small), "") << "over the caller's limit";
    EXPECT_EQ(DownloadText(Peer().Url("/gzip?size=1000")), BodyOf(1000));
    EXPECT_EQ(DownloadText("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/"), "");
    // The file address is built from the temporary folder; only network schemes are fetched.
    EXPECT_EQ(DownloadText("file://" + dir / "page.htm"), "") << "only network schemes";
    EXPECT_EQ(DownloadText(""), "");
    EXPECT_EQ(DownloadText("not an address"), "");

    // Accepted by the kernel, never answered: the total limit ends it before
    // the read time-out would.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TTextLimits quick;
    quick.TotalTimeoutMs = 1500;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(DownloadText("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/", false, quick), "");
    // Well under the five-second read time-out, so the 1500 ms total limit is what ended the call.
    EXPECT_LT(clock.elapsed(), 4000);
}

} // namespace
