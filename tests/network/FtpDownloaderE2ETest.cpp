// The FTP downloader against pyftpdlib on loopback (peers/ftp_peer.py).

#include "NetworkPeers.h"
#include "ProgramFolderTest.h"

#include "core/CommonU.h"
#include "core/Funs.h"
#include "network/DownloaderU.h"
#include "network/DownloaderUnit.h"
#include "network/FtpDownloaderU.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace {

// The seconds since the epoch stamped on every served file; downloads are expected to carry this
// time and are compared against it.
constexpr long long ServerFileTime = 1300000000;

// The content is fixed, so expected bytes can be rebuilt at any time. Because 7 is odd, i * 7
// alone covers all 256 byte values, zero included, every 256 bytes, and the i / 251 term adds one
// every 251 bytes so the run does not repeat with period 256. For example, i = 1 gives 7, and i =
// 251 gives 1758 & 0xff = 222.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff); // binary: every byte value
    return bytes;
}

// An ASSERT inside a void helper returns only from the helper, so the calling test goes on after a
// failure, with the failure recorded.
void SetTime(const std::string &path, long long seconds)
{
    const TDateTime local = DateTimeFromTimeT(static_cast<std::time_t>(seconds));
    ASSERT_TRUE(SetFileDateTimes(path, local, local, local));
}

// This reads the modification time back as seconds since the epoch, so it compares directly with
// ServerFileTime whatever the local time zone.
long long FileTimeSeconds(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).lastModified().toSecsSinceEpoch();
}

// Each search starts one character past the last match, so overlapping matches count too. For
// example, Count("RETR a\nRETR b\n", "RETR ") is 2. The tests use it to count transfers in the
// shared server log.
int Count(const std::string &text, const std::string &part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The served folder and its server, shared by every test of the program.
struct TServed {
    TempDir root;
    // This is a pointer so the server can be started in the constructor body, after the served
    // files exist.
    std::unique_ptr<TFtpPeer> peer;
    TServed()
    {
        // The files are written before the server starts, so no test can see a partly filled
        // folder.
        std::filesystem::create_directories(root / "pub/data");
        WriteFileBytes(root / "pub/data/pkg.zip", Pattern(300000));
        WriteFileBytes(root / "pub/two.bin", Pattern(1000));
        WriteFileBytes(root / "top.txt", "hello ftp\r\nsecond line\r\n");
        // The file is one byte over MaxTextBytes, so a download into memory must refuse it.
        WriteFileBytes(root / "big.txt", std::string(MaxTextBytes + 1, 't'));
        // The times are set after all writing because each write moves the modification time. Here
        // the result of SetFileDateTimes goes unchecked.
        for (const char *name : {"pub/data/pkg.zip", "pub/two.bin", "top.txt", "big.txt"}) {
            const TDateTime local = DateTimeFromTimeT(ServerFileTime);
            SetFileDateTimes(root / name, local, local, local);
        }
        peer = std::make_unique<TFtpPeer>(root.Path());
    }
};

// A function-local static is built once, on first use (the first SetUp), so every test in the
// program shares one folder and one server until the program exits.
TServed &Served()
{
    static TServed served;
    return served;
}

class FtpDownloader : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // If the shared server never opened its port, every test stops here instead of failing on
        // the network.
        ASSERT_TRUE(Served().peer->Started());
    }
    static TFtpPeer &Peer() { return *Served().peer; }
    // Every target lies under dir_/down, so tests can count what is left in that folder. For
    // example, Target("a/b/pkg.zip") is dir_/down/a/b/pkg.zip.
    std::string Target(const std::string &name = "pkg.zip") const { return dir_ / ("down/" + name); }
    // Each test gets a new downloader, while the server is shared.
    TFtpDownloader ftp;
};

// UserPart is put in front of the host as it stands, including its "@", and Login is the user name
// the server is expected to log.
struct TLoginCase {
    const char *UserPart;
    const char *Path;
    const char *Login;
    const char *Cwd; // the directory changed to, "" for none
};

class FtpLogin : public FtpDownloader, public ::testing::WithParamInterface<TLoginCase> {};

TEST_P(FtpLogin, UserPasswordAndPath)
{
    const TLoginCase &c = GetParam();
    // The log only grows and is shared by every test, so only the part after this snapshot belongs
    // to this download.
    const std::string before = Peer().Log();
    ASSERT_EQ(ftp.DownLoad2(Peer().Url(c.Path, c.UserPart), Target(), true), drDownloaded);
    const std::string log = Peer().Log().substr(before.size());
    // The trailing "\n" requires the whole name, so "nopass" cannot match a longer login.
    EXPECT_NE(log.find(std::string("LOGIN ") + c.Login + "\n"), std::string::npos) << log;
    // The server logs CWD and RETR with absolute paths under the served root, so the expected
    // lines are built from the root's path.
    if (*c.Cwd)
        EXPECT_NE(log.find(std::string("CWD ") + Served().root.Path() + c.Cwd + "\n"), std::string::npos) << log;
    else
        EXPECT_EQ(log.find("CWD "), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("RETR ") + Served().root.Path() + c.Path + "\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFileBytes(Target()), ReadFileBytes(Served().root / c.Path));
}

// The name generator uses Login, so every case needs a different login.
INSTANTIATE_TEST_SUITE_P(Cases, FtpLogin,
                         ::testing::Values(TLoginCase{"", "top.txt", "anonymous", ""},
                                           TLoginCase{"nopass@", "pub/two.bin", "nopass", "pub"},
                                           TLoginCase{"orvane:secret@", "pub/data/pkg.zip", "orvane", "pub/data"}),
                         [](const auto &info) { return std::string(info.param.Login); });

using TFileOperation = int (TFtpDownloader::*)(const std::string &, const std::string &, bool);

// The parameter is a member-function pointer, so the same scenario runs once against DownLoad2 and
// once against DownLoadM.
class FtpFileOperation : public FtpDownloader, public ::testing::WithParamInterface<TFileOperation> {
protected:
    int Run(const std::string &address, const std::string &path, bool force)
    {
        return (ftp.*GetParam())(address, path, force);
    }
};

TEST_P(FtpFileOperation, FreshUpToDateForcedAndChanged)
{
    const std::string url = Peer().Url("pub/data/pkg.zip", "orvane:secret@");
    const std::string path = Target("a/b/pkg.zip");
    // The count covers the whole shared log, so the test only compares it with its own starting
    // value.
    const auto retrs = [] { return Count(Peer().Log(), "RETR "); };
    const int start = retrs();

    // The folders a/b do not exist yet, so this first call must create them.
    ASSERT_EQ(Run(url, path, false), drDownloaded);
    EXPECT_EQ(ReadFileBytes(path), Pattern(300000)) << "binary, byte for byte";
    EXPECT_EQ(FileTimeSeconds(path), ServerFileTime) << "the server's time";
    EXPECT_EQ(Run(url, path, false), drUpToDate);
    // A file 59 seconds off still counts as up to date, while 61 seconds off (below) does not: the
    // tolerance is one minute.
    SetTime(path, ServerFileTime + 59);
    EXPECT_EQ(Run(url, path, false), drUpToDate) << "within a minute";
    EXPECT_EQ(retrs(), start + 1) << "nothing transferred while up to date";

    EXPECT_EQ(Run(url, path, true), drDownloaded) << "forced";
    SetTime(path, ServerFileTime + 61);
    EXPECT_EQ(Run(url, path, false), drDownloaded) << "more than a minute off";
    // The size now differs while the time matches again, so the download is triggered by the size
    // alone.
    WriteFileBytes(path, "other");
    SetTime(path, ServerFileTime);
    EXPECT_EQ(Run(url, path, false), drDownloaded) << "another size";
    EXPECT_EQ(ReadFileBytes(path), Pattern(300000));
    // Four transfers: the first download, the forced one, the one for the time and the one for the
    // size.
    EXPECT_EQ(retrs(), start + 4);
    EXPECT_EQ(EntryCount(dir_ / "down/a/b"), 1u) << "no temporary file left beside it";
}

// Limit is the first value handed to SetLimits. In the case that uses it, it is 999 against the
// 1000-byte pub/two.bin, one byte short.
struct TFtpFailure {
    const char *Name;
    const char *UserPart;
    const char *Path;
    std::size_t Limit = 0;
    bool NoServer = false; // a port nothing listens on
};

class FtpFailure : public FtpDownloader, public ::testing::WithParamInterface<TFtpFailure> {
protected:
    // For NoServer, the port comes from FreeLoopbackPort and nothing is started on it, so the
    // connection is refused.
    std::string Address() const
    {
        const TFtpFailure &c = GetParam();
        if (c.NoServer)
            return "ftp://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/" + c.Path;
        return Peer().Url(c.Path, c.UserPart);
    }
};

// A failure deletes the target (an older copy too) and leaves no temporary
// file; the downloader works again afterwards.
TEST_P(FtpFailure, FailsAndLeavesNoFile)
{
    const TFtpFailure &c = GetParam();
    const std::string address = Address();
    ftp.SetLimits({c.Limit, 0});
    std::filesystem::create_directories(dir_ / "down");
    // Both file operations run in turn, and the older copy is written again before each, so each
    // one must delete it itself.
    for (auto operation : {&TFtpDownloader::DownLoad2, &TFtpDownloader::DownLoadM}) {
        WriteFileBytes(Target(), "an older copy");
        // Forcing makes sure a transfer is attempted, so an up-to-date check cannot return early.
        EXPECT_EQ((ftp.*operation)(address, Target(), true), drFailed) << c.Name;
        EXPECT_EQ(EntryCount(dir_ / "down"), 0u) << c.Name;
    }
    // The text starts out non-empty, so the test can check that a failed DownLoad clears it.
    std::string text = "before";
    EXPECT_FALSE(ftp.DownLoad(address, text));
    EXPECT_EQ(text, "");
    // The limits are reset and a plain download follows, showing that a failure leaves the
    // downloader usable.
    ftp.SetLimits({});
    EXPECT_EQ(ftp.DownLoad2(Peer().Url("top.txt"), Target(), true), drDownloaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FtpFailure,
    ::testing::Values(TFtpFailure{"WrongPassword", "orvane:wrong@", "top.txt"},
                      TFtpFailure{"UnknownUser", "nobody:x@", "top.txt"},
                      TFtpFailure{"MissingFile", "", "pub/none.zip"},
                      TFtpFailure{"MissingFolder", "", "none/top.txt"},
                      TFtpFailure{"LargerThanTheLimit", "", "pub/two.bin", 999},
                      TFtpFailure{"NoServer", "", "x", 0, true}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FtpDownloader, RefusedLoginIsLoggedWithoutThePassword)
{
    const std::string address = Peer().Url("top.txt", "orvane:wrong@");
    // The download fails first; the server's log line can come slightly later, hence the wait.
    EXPECT_EQ(ftp.DownLoad2(address, Target(), true), drFailed);
    // The server notes the refusal just after it answers.
    EXPECT_TRUE(WaitUntil([] { return Peer().Log().find("REFUSED orvane") != std::string::npos; }, 3000));
    std::string log;
    // The program's own log is the file in dir_ whose name ends in E.log; if several match, the
    // last one read is checked.
    for (const auto &entry : std::filesystem::directory_iterator(dir_.Path()))
        if (entry.path().string().ends_with("E.log"))
            log = ReadFileBytes(entry.path().string());
    // The logged address must show the password as ***, while the user name stays.
    EXPECT_NE(log.find("!!!Exception : TFtpDownloader.DownLoad2(" + Peer().Url("top.txt", "orvane:***@") +
                       "), Reset!!! (EDownloadError: "),
              std::string::npos)
        << log;
    // The password text must appear nowhere in the program's log.
    EXPECT_EQ(log.find("wrong"), std::string::npos);
}

TEST_F(FtpDownloader, AnAddressWithoutPathNeverConnects)
{
    const std::string before = Peer().Log();
    WriteFileBytes(dir_ / "kept", "x");
    // The address has no path at all, not even the slash after the port.
    EXPECT_EQ(ftp.DownLoad2("ftp://127.0.0.1:" + std::to_string(Peer().Port()), dir_ / "kept", true), drFailed);
    // The server log is unchanged, showing that no connection or login took place.
    EXPECT_EQ(Peer().Log(), before);
    EXPECT_FALSE(FileExists(dir_ / "kept")) << "result 0 deletes the target";
}

TEST_F(FtpDownloader, Texts)
{
    std::string text;
    // Trailing options after the address do not stop the FTP download, and the text arrives
    // unchanged, CRLFs included.
    ASSERT_TRUE(ftp.DownLoad(Peer().Url("top.txt") + " -headers \"Referer: x\"", text));
    EXPECT_EQ(text, "hello ftp\r\nsecond line\r\n");
    EXPECT_FALSE(ftp.DownLoad(Peer().Url("big.txt"), text)) << "over the text cap";
    EXPECT_EQ(DownloadText(Peer().Url("top.txt", "nopass@")), "hello ftp\r\nsecond line\r\n");
    // The general downloader is given ftp addresses too, and must hand them to FTP.
    TDownloader downloader;
    ASSERT_TRUE(downloader.DownLoad(Peer().Url("top.txt"), true, text));
    EXPECT_EQ(text, "hello ftp\r\nsecond line\r\n");
    EXPECT_EQ(downloader.DownLoad2(Peer().Url("pub/two.bin"), Target(), false), drDownloaded);
    // DownLoad2 has just written the file with the server's time and size, so the second operation
    // finds it up to date.
    EXPECT_EQ(downloader.DownLoadM(Peer().Url("pub/two.bin"), Target(), false), drUpToDate);
}

TEST_F(FtpDownloader, StopFromAnotherThread)
{
    // A separate throttled server on the same folder, so a transfer stays in progress long enough
    // to be stopped.
    TFtpPeer slow(Served().root.Path(), true);
    ASSERT_TRUE(slow.Started());
    auto transfer = std::async(std::launch::async, [&] {
        const int result = ftp.DownLoad2(slow.Url("pub/data/pkg.zip"), Target(), true);
        return std::make_pair(result, std::chrono::steady_clock::now());
    });
    // Waiting for RETR makes sure Stop hits a running transfer, not the connection or the login.
    ASSERT_TRUE(WaitUntil([&] { return slow.Log().find("RETR ") != std::string::npos; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // 300000 bytes at 20000 a second: far from done.
    ASSERT_EQ(transfer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // The time is taken just before Stop, so the measured time is only how long the transfer takes
    // to end.
    const auto stopped = std::chrono::steady_clock::now();
    ftp.Stop();
    ASSERT_EQ(transfer.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    const auto [result, ended] = transfer.get();
    EXPECT_EQ(result, drFailed);
    // The bound is 200 ms, with a margin for a loaded machine.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - stopped).count(), 500);
    EXPECT_EQ(EntryCount(dir_ / "down"), 0u) << "no partial file";
    std::string text;
    // Stop keeps working after this transfer: the same downloader refuses a later download.
    EXPECT_FALSE(ftp.DownLoad(Peer().Url("top.txt"), text)) << "stopped for good";
}

// Names are picked by position, so the order must match the Values list.
INSTANTIATE_TEST_SUITE_P(Operations, FtpFileOperation,
                         ::testing::Values(&TFtpDownloader::DownLoad2, &TFtpDownloader::DownLoadM),
                         [](const auto &info) { return info.index == 0 ? "DownLoad2" : "DownLoadM"; });

} // namespace
