// The update worker against update servers on loopback (HTTP and FTP): the
// description from the first server that answers, packages checked by their
// MD5 digests and unpacked, installed versions recorded, bulletin and
// advertisements, and a station data package from a file or an address.

#include "NetworkPeers.h"
#include "ZipFixtures.h"

#include "core/CommonU.h"
#include "core/Funs.h"
#include "core/IniFile.h"
#include "core/TextLines.h"
#include "network/DownloaderU.h"
#include "network/UpdateDescription.h"
#include "network/UpdateThreadUnit.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One report taken from the threads manager's handler: the report kind (urData, urProgram,
// urBulletin, urAds, urPackage), the file record it carried, and its result code (drDownloaded,
// drUpToDate or drFailed).
struct TReport {
    int Kind;
    TUpdateFileRec Info;
    int Result;
};

// A folder served over HTTP: <root>/eng/ is the base address of the language.
class TUpdateServer {
public:
    // root_ is declared before http_, so it is built first and its path is valid when the HTTP
    // folder is set up on it; the eng/ folder is made before any test writes a description or
    // package into it.
    TUpdateServer() : http_(root_.Path()) { fs::create_directories(root_ / "eng"); }
    bool Started() const { return http_.Started(); }
    // Base is the server root, which TProgram::Settings extends with "eng/"; LngBase is that same
    // language folder, used where a description needs an absolute address or a test compares a
    // resolved one.
    std::string Base() const { return http_.Url(""); }
    std::string LngBase() const { return http_.Url("eng/"); }
    // Writes eng/index.html, the page these tests rely on the server returning for the bare
    // language address that the worker is given as its base.
    void Describe(const std::string &text) const { WriteFileBytes(root_ / "eng/index.html", text); }
    // A package under eng/ and its digest.
    std::string Package(const std::string &name, const std::vector<TZipEntry> &entries) const
    {
        const std::string path = root_ / ("eng/" + name);
        EXPECT_TRUE(MakeZip(path, entries));
        // The digest is taken from the bytes on disk, so a test can put it into the description as
        // the right MD5, or put a different one to force a mismatch.
        return FileMD5(path);
    }
    std::string File(const std::string &name) const { return root_ / ("eng/" + name); }

private:
    TempDir root_;
    THttpFolder http_;
};

// A base on a port FreeLoopbackPort reports as free; the tests place it before a working server so
// the worker has to get past a failed connection to reach the next one.
std::string DeadBase() { return "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/"; }

// A program folder of its own inside a box, so that anything written beside
// it shows.
class TProgram {
public:
    // Data/eng is created up front because data packages are unpacked there; prog/ sits one level
    // inside box_, so EntryCount(Box()) == 1 shows that nothing was written beside the program
    // folder.
    TProgram() { fs::create_directories(Folder() + "Data/eng"); }
    std::string Folder() const { return box_ / "prog/"; }
    std::string Box() const { return box_.Path(); }
    // Each call opens a new IniFile on the same User.ini that Settings gives the worker, so the
    // test and the worker share one file.
    IniFile Ini() const { return IniFile(Folder() + "User.ini"); }
    // bases is taken by value so each entry can have the language folder appended in place; a base
    // ending in "/" becomes that base plus "eng/", as the worker expects one address per server.
    TUpdateSettings Settings(std::vector<std::string> bases) const
    {
        TUpdateSettings s;
        s.ProgramFolder = Folder();
        s.DataFolder = Folder() + "Data/eng/";
        // Ad pictures are expected to land here under their ad number, for example temp/cache/1
        // for the first ad.
        s.CacheFolder = Folder() + "temp/cache/";
        s.IniFileName = Folder() + "User.ini";
        s.Lng = "eng";
        for (std::string &base : bases)
            s.BaseAddresses.push_back(base + "eng/");
        s.ProgramVersion = "1.0.0.0";
        // Every good package here is tiny; a bomb shows at once.
        s.UnZipLimits.MaxUnpackedBytes = 1 << 20;
        return s;
    }

private:
    TempDir box_;
};

// Runs one request to its end; `whileRunning` is called on the GUI thread
// meanwhile, between events.
std::vector<TReport> RunUpdate(TUpdateThread *thread, const std::function<void()> &whileRunning = {})
{
    // A manager per run keeps the reports of one request apart from every other request.
    TThreadsManager manager;
    std::vector<TReport> reports;
    // Reports are appended in the order they arrive, and the tests compare that order through
    // Kinds.
    manager.SetReportHandler([&](TBaseThread *, int kind, const TUpdateFileRec &info, int result) {
        reports.push_back({kind, info, result});
    });
    manager.Start(thread);
    // Events are pumped until the manager's thread list is empty, for at most 60 seconds;
    // whileRunning runs before each check, so it overlaps the worker. EXPECT rather than ASSERT
    // lets a timed-out run still return the reports gathered so far.
    EXPECT_TRUE(WaitRunningEvents(
        [&] {
            if (whileRunning)
                whileRunning();
            return manager.Threads().empty();
        },
        60000));
    return reports;
}

// Shortcut for a fresh worker on one request kind and force flag; location is only used by the
// package request.
std::vector<TReport> RunUpdate(int kind, bool force, const TUpdateSettings &settings, const std::string &location = "")
{
    return RunUpdate(new TUpdateThread(kind, force, location, settings));
}

// Reduces the reports to their kinds, so both their order and their count can be checked in a
// single assertion.
std::vector<int> Kinds(const std::vector<TReport> &reports)
{
    std::vector<int> kinds;
    for (const TReport &r : reports)
        kinds.push_back(r.Kind);
    return kinds;
}

// Builds one package section with CRLF line ends: Section("bin", "2.0", "bin.zip", "ab") gives
// "[bin]\r\nVer=2.0\r\nUrl=bin.zip\r\nMD5=ab\r\n".
std::string Section(const std::string &name, const std::string &ver, const std::string &url, const std::string &md5)
{
    return "[" + name + "]\r\nVer=" + ver + "\r\nUrl=" + url + "\r\nMD5=" + md5 + "\r\n";
}

TEST(UpdateThread, FullCheckFromTheSecondServerInstallsDataAndProgramAndBringsBulletinAndAds)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    TProgram program;
    // Entry names in the data package start from the program folder, so the entry
    // Data/eng/treesys.dat is expected at Folder() + "Data/eng/treesys.dat".
    const std::string dataMd5 = server.Package("data.zip", {{"file", "Data/eng/treesys.dat", "tree v2"}});
    const std::string dllMd5 = server.Package("dll.zip", {{"file", "libhelper.so", "helper"}});
    // The program package holds an executable and a folder; both are expected to be staged under
    // temp/bin, listed in bin.txt, with the exec bit kept.
    const std::string binMd5 = server.Package("bin.zip", {{"exec", "orvane", "new program"}, {"dir", "Skins/", ""}});
    WriteFileBytes(server.File("ad1.jpg"), "picture one");
    // Website carries spaces around its value that should be trimmed; dll's Url is absolute while
    // Data and bin are relative to the language base; ad 2 is a page with no picture, and ad 3 has
    // a date that cannot be read.
    server.Describe("[set]\r\nWebsite = http://site.example/ \r\nSearchData=\r\n" +
                    Section("Data", "2008.10.1", "data.zip", dataMd5) +
                    Section("dll", "2.0", server.LngBase() + "dll.zip", dllMd5) + Section("bin", "2.0", "bin.zip", binMd5) +
                    "[Info]\r\nUrl=bulletin.htm\r\nVer=9.0\r\nMode=2\r\nSize=300,200,5\r\n"
                    "[ad]\r\ncount=3\r\n1=ad1.jpg|2020/05/06 07:08:09|http://link.example/1\r\n"
                    "2=http://page.example/\r\n3=x.jpg|not a date\r\n");
    // 2008.9.1 is below 2008.10.1, so the data package is due; dll and bin have no recorded
    // version and are expected to install too.
    program.Ini().WriteString("Update", "data_eng", "2008.9.1");

    // The dead base comes first, so the description has to come from the second server.
    auto *thread = new TUpdateThread(ukFull, false, "", program.Settings({DeadBase(), server.Base()}));
    TSiteAddresses site;
    thread->SetOnSiteAddresses([&](const TSiteAddresses &a) { site = a; });
    // The GUI thread writes its own sections of User.ini while the worker
    // records versions in [Update].
    int writes = 0;
    // Each event round writes a new Options key while the worker records versions in [Update]; the
    // loop after the assertions shows that none of the GUI thread's keys was lost.
    const auto reports = RunUpdate(thread, [&] { program.Ini().WriteInteger("Options", "K" + std::to_string(writes++), 1); });

    // dll gets no report of its own: its file list is expected as dll.txt beside bin's staged
    // files, under the program report.
    ASSERT_EQ(Kinds(reports), (std::vector<int>{urData, urProgram, urBulletin, urAds}));
    EXPECT_EQ(reports[0].Result, drDownloaded);
    EXPECT_EQ(reports[0].Info.Version, "2008.10.1");
    EXPECT_EQ(ReadFileBytes(program.Folder() + "Data/eng/treesys.dat"), "tree v2");
    EXPECT_EQ(reports[1].Result, drDownloaded);
    EXPECT_EQ(ReadFileBytes(program.Folder() + "temp/bin/orvane"), "new program");
    // access with X_OK passes only if the staged file kept the exec permission from its "exec"
    // entry.
    EXPECT_EQ(access((program.Folder() + "temp/bin/orvane").c_str(), X_OK), 0);
    EXPECT_EQ(TextFileLines(program.Folder() + "temp/bin/bin.txt"), (std::vector<std::string>{"orvane", "Skins/"}));
    EXPECT_EQ(TextFileLines(program.Folder() + "temp/bin/dll.txt"), (std::vector<std::string>{"libhelper.so"}));
    EXPECT_EQ(program.Ini().ReadString("Update", "data_eng", ""), "2008.10.1");
    EXPECT_EQ(program.Ini().ReadString("Update", "dll", ""), "2.0");
    EXPECT_EQ(program.Ini().ReadString("Update", "bin", ""), "2.0");
    for (int i = 0; i < writes; ++i)
        EXPECT_TRUE(program.Ini().ValueExists("Options", "K" + std::to_string(i))) << i;

    // The bulletin report is expected to carry Mode as Number, Size as Version, and Url resolved
    // against the language base.
    EXPECT_EQ(reports[2].Info.Number, 2);
    EXPECT_EQ(reports[2].Info.Version, "300,200,5");
    EXPECT_EQ(reports[2].Info.Address, server.LngBase() + "bulletin.htm");
    // Number is the ad count from count=3.
    EXPECT_EQ(reports[3].Info.Number, 3);
    // Each ad is expected as one tab-terminated field: F plus the link for a picture ad, U plus
    // the address for a page ad, and a bare F for ad 3, whose date could not be read.
    EXPECT_EQ(reports[3].Info.Address, "Fhttp://link.example/1\tUhttp://page.example/\tF\t");
    EXPECT_EQ(ReadFileBytes(program.Folder() + "temp/cache/1"), "picture one");
    // The cached picture's modification time should be the ad's date, within one second, which is
    // 1/86400 of the day unit that EncodeDateTime values use.
    EXPECT_NEAR(GetFileDateTime(program.Folder() + "temp/cache/1", ftLastWrite), EncodeDateTime(2020, 5, 6, 7, 8, 9),
                1.0 / 86400);
    // Ad 3, with its unreadable date, is expected not to be fetched at all.
    EXPECT_FALSE(FileExists(program.Folder() + "temp/cache/3"));
    EXPECT_EQ(site.Website, "http://site.example/");
    EXPECT_EQ(site.SearchData, "");
}

// One station data update (kind 2, not forced) over a version 2008.9.1.
struct TDataCase {
    // Name becomes the suffix of the test id through the instantiation's name generator.
    const char *Name;
    // Version the description advertises, compared with the recorded 2008.9.1.
    std::string Ver;
    std::vector<TZipEntry> Entries;
    // How the MD5 line is filled: the package's own digest, the digest of other text, or left
    // empty.
    enum { RightDigest, WrongDigest, NoDigest } Digest;
    // When true, Url is left empty, so the section has a version but nothing to download.
    bool NoUrl;
    // Result the single urData report is expected to carry.
    int Result;
    // Whether treesys.dat should exist afterwards and the advertised version be recorded.
    bool Installed;
};

class UpdateThreadData : public ::testing::TestWithParam<TDataCase> {};

TEST_P(UpdateThreadData, InstallsOnlyAPackageThatIsDueAndMatchesItsDigest)
{
    const TDataCase &c = GetParam();
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    TProgram program;
    const std::string md5 = server.Package("data.zip", c.Entries);
    // WrongDigest is a well-formed digest that does not match the package; NoDigest leaves the
    // value empty.
    const std::string given = c.Digest == TDataCase::RightDigest ? md5
                              : c.Digest == TDataCase::WrongDigest ? TextMD5("something else")
                                                                   : "";
    // "[bin]" is appended because text without a [bin] section is not accepted as a description,
    // as the test with no description shows.
    server.Describe(Section("Data", c.Ver, c.NoUrl ? "" : "data.zip", given) + "[bin]\r\n");
    program.Ini().WriteString("Update", "data_eng", "2008.9.1");

    // Not forced, so the version comparison decides whether anything is downloaded.
    const auto reports = RunUpdate(ukData, false, program.Settings({server.Base()}));

    ASSERT_EQ(Kinds(reports), std::vector<int>{urData});
    EXPECT_EQ(reports[0].Result, c.Result);
    EXPECT_EQ(FileExists(program.Folder() + "Data/eng/treesys.dat"), c.Installed);
    // Whenever nothing is installed, the recorded version has to stay at 2008.9.1.
    EXPECT_EQ(program.Ini().ReadString("Update", "data_eng", ""), c.Installed ? c.Ver : "2008.9.1");
    // Only the program folder was written to.
    EXPECT_EQ(EntryCount(program.Box()), 1u);
    // The absolute entry must not be created outside the box either.
    EXPECT_FALSE(FileExists("/tmp/orvane-evil"));
}

// One data file at the program-relative path a full or data update installs to.
const std::vector<TZipEntry> GoodData{{"file", "Data/eng/treesys.dat", "tree"}};

// SameVersion and OlderVersion are up to date; NoAddress also reports up to date even though its
// version is newer. Every bad entry (climbing, link, absolute, device, bomb) fails the whole
// package, so even the good first entry is not installed.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateThreadData,
    ::testing::Values(
        // Numbers compare as numbers: 10 is above 9.
        TDataCase{"NewerByNumber", "2008.10.1", GoodData, TDataCase::RightDigest, false, drDownloaded, true},
        TDataCase{"SameVersion", "2008.9.1", GoodData, TDataCase::RightDigest, false, drUpToDate, false},
        TDataCase{"OlderVersion", "2008.8.30", GoodData, TDataCase::RightDigest, false, drUpToDate, false},
        TDataCase{"NoAddress", "2009.1.1", GoodData, TDataCase::RightDigest, true, drUpToDate, false},
        TDataCase{"WrongDigest", "2009.1.1", GoodData, TDataCase::WrongDigest, false, drFailed, false},
        TDataCase{"NoDigest", "2009.1.1", GoodData, TDataCase::NoDigest, false, drFailed, false},
        TDataCase{"ClimbingEntry", "2009.1.1", {{"file", "Data/eng/treesys.dat", "t"}, {"file", "../../evil", "x"}},
                  TDataCase::RightDigest, false, drFailed, false},
        TDataCase{"LinkEntry", "2009.1.1", {{"file", "Data/eng/treesys.dat", "t"}, {"symlink", "Data/up", "../.."}},
                  TDataCase::RightDigest, false, drFailed, false},
        TDataCase{"AbsoluteEntry", "2009.1.1", {{"file", "Data/eng/treesys.dat", "t"}, {"file", "/tmp/orvane-evil", "x"}},
                  TDataCase::RightDigest, false, drFailed, false},
        TDataCase{"DeviceEntry", "2009.1.1", {{"file", "Data/eng/treesys.dat", "t"}, {"chardev", "Data/null", ""}},
                  TDataCase::RightDigest, false, drFailed, false},
        // 16 MiB of zeros in a few kilobytes, over the 1 MiB cap.
        TDataCase{"ZipBomb", "2009.1.1",
                  {{"file", "Data/eng/treesys.dat", "t"}, {"file", "Data/zeros", std::string(1 << 16, '\0'), 256}},
                  TDataCase::RightDigest, false, drFailed, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// Checks that a package which fails its digest check does not stay on disk.
TEST(UpdateThread, WrongDigestLeavesNoPackageBehind)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    TProgram program;
    server.Package("data.zip", GoodData);
    server.Describe(Section("Data", "2", "data.zip", TextMD5("other")) + "[bin]\r\n");

    // Forced, so the version "2" is downloaded whatever is recorded, and only the digest can stop
    // it.
    const auto reports = RunUpdate(ukData, true, program.Settings({server.Base()}));

    ASSERT_EQ(Kinds(reports), std::vector<int>{urData});
    EXPECT_EQ(reports[0].Result, drFailed);
    // The downloaded data package must not remain as temp/data_eng.zip after the mismatch.
    EXPECT_FALSE(FileExists(program.Folder() + "temp/data_eng.zip"));
}

// Checks that a program package with an empty MD5 is refused even when forced.
TEST(UpdateThread, ProgramPackageWithoutDigestNeverInstalls)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    TProgram program;
    server.Package("bin.zip", {{"exec", "orvane", "new"}});
    server.Describe(Section("bin", "2.0", "bin.zip", ""));
    program.Ini().WriteString("Update", "bin", "1.0");

    const auto reports = RunUpdate(ukProgram, true, program.Settings({server.Base()}));

    ASSERT_EQ(Kinds(reports), std::vector<int>{urProgram});
    EXPECT_EQ(reports[0].Result, drFailed);
    EXPECT_FALSE(FileExists(program.Folder() + "temp/bin/orvane"));
    // The recorded program version stays at 1.0, so a later check still sees the update as due.
    EXPECT_EQ(program.Ini().ReadString("Update", "bin", ""), "1.0");
}

// The check of every kind says nothing; a data update or an upgrade check
// (whose menu entry waits for its report) reports a failure.
TEST(UpdateThread, WithoutADescriptionOnlyDataAndProgramRequestsReportAFailure)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    TProgram program;
    server.Describe("[Data]\r\nVer=2\r\nUrl=data.zip\r\n"); // no [bin]: not a description

    struct TCase {
        int Kind;
        std::vector<int> Reported;
    };
    // Full and bulletin requests report nothing; data and program requests each report exactly one
    // failure.
    for (const TCase &c : {TCase{ukFull, {}}, TCase{ukBulletin, {}}, TCase{ukData, {urData}},
                           TCase{ukProgram, {urProgram}}}) {
        SCOPED_TRACE(c.Kind);
        // Every request starts at a new dead base, so each one has to fall through to the server
        // with the rejected description.
        const std::vector<TReport> reports = RunUpdate(c.Kind, true, program.Settings({DeadBase(), server.Base()}));
        EXPECT_EQ(Kinds(reports), c.Reported);
        for (const TReport &r : reports)
            EXPECT_EQ(r.Result, drFailed);
    }
    // A rejected description leaves not even the temp folder behind.
    EXPECT_FALSE(fs::exists(program.Folder() + "temp"));
}

TEST(UpdateThread, AServerThatStallsIsLeftForTheNext)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    TProgram program;
    // The Data section has a version but no Url, so the expected result is up to date with version
    // 2, as in the NoAddress case.
    server.Describe("[bin]\r\n[Data]\r\nVer=2\r\n");
    // Accepts connections (the kernel does) and never answers.
    QTcpServer stalled;
    ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost));
    const std::string stalledBase = "http://127.0.0.1:" + std::to_string(stalled.serverPort()) + "/";

    // The stalled server is listed first; the worker has to give up on it and reach the second
    // server within RunUpdate's 60 seconds.
    const auto reports = RunUpdate(ukData, false, program.Settings({stalledBase, server.Base()}));

    ASSERT_EQ(Kinds(reports), std::vector<int>{urData});
    EXPECT_EQ(reports[0].Result, drUpToDate);
    // The reported version comes from the server that did answer.
    EXPECT_EQ(reports[0].Info.Version, "2");
}

TEST(UpdateThread, AnHttpsServerWhoseCertificateNoAuthoritySignedIsPassedOver)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    // The genuine server's description reports version "genuine", and the impostor's reports
    // "forged", so the reported version shows which one was used.
    server.Describe("[bin]\r\n[Data]\r\nVer=genuine\r\n");
    TempDir forged;
    fs::create_directories(forged / "eng");
    WriteFileBytes(forged / "eng/index.html", "[bin]\r\n[Data]\r\nVer=forged\r\n");
    // The impostor's certificate is signed by no authority the client trusts.
    THttpsFolder impostor(forged.Path());
    ASSERT_TRUE(impostor.Started());
    // It serves its description to a client that checks no certificate.
    ASSERT_NE(RunCommand("curl -sk '" + impostor.Url("eng/") + "'").find("Ver=forged"), std::string::npos);
    TProgram program;

    // The impostor comes first; "genuine" in the report shows its description was rejected and the
    // next server used.
    const auto reports = RunUpdate(ukData, false, program.Settings({impostor.Url(""), server.Base()}));

    ASSERT_EQ(Kinds(reports), std::vector<int>{urData});
    EXPECT_EQ(reports[0].Info.Version, "genuine");
}

TEST(UpdateThread, AnFtpServerAfterADeadOneServesTheDescriptionAndThePackages)
{
    TempDir root;
    fs::create_directories(root / "eng");
    TFtpPeer ftp(root.Path());
    ASSERT_TRUE(ftp.Started());
    TProgram program;
    // Entry names start from the program folder, as in the HTTP full check.
    ASSERT_TRUE(MakeZip(root / "eng/data.zip", GoodData));
    ASSERT_TRUE(MakeZip(root / "eng/bin.zip", {{"exec", "orvane", "new program"}}));
    // The description is stored as index.htm, which is what the worker fetches from an FTP base.
    WriteFileBytes(root / "eng/index.htm", Section("Data", "2009.1.1", "data.zip", FileMD5(root / "eng/data.zip")) +
                                               Section("bin", "2.0", "bin.zip", FileMD5(root / "eng/bin.zip")));
    // bin 1.0 is below the advertised 2.0, and no data version is recorded, so both packages are
    // due.
    program.Ini().WriteString("Update", "bin", "1.0");
    // A dead FTP base comes first, so failover has to work for FTP as well.
    const std::string deadFtp = "ftp://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";

    const auto reports = RunUpdate(ukFull, false, program.Settings({deadFtp, ftp.Url("")}));

    ASSERT_EQ(Kinds(reports), (std::vector<int>{urData, urProgram}));
    EXPECT_EQ(reports[0].Result, drDownloaded);
    EXPECT_EQ(reports[1].Result, drDownloaded);
    EXPECT_EQ(ReadFileBytes(program.Folder() + "Data/eng/treesys.dat"), "tree");
    EXPECT_EQ(ReadFileBytes(program.Folder() + "temp/bin/orvane"), "new program");
    EXPECT_EQ(program.Ini().ReadString("Update", "bin", ""), "2.0");
    // An FTP folder has no page of its own: the description is its index.htm,
    // and relative package names are read from the same folder.
    const std::string log = ftp.Log();
    for (const char *file : {"eng/index.htm", "eng/data.zip", "eng/bin.zip"})
        EXPECT_NE(log.find("RETR " + root.Path() + file + "\n"), std::string::npos) << file << "\n" << log;
}

TEST(UpdateThread, APackageWhoseServerStallsInstallsNothing)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    THttpPeer stalling;
    ASSERT_TRUE(stalling.Started());
    TProgram program;
    const std::string md5 = server.Package("data.zip", GoodData);
    // The package address points at a second peer's stall-body path, while the digest is of the
    // real package on the main server.
    server.Describe(Section("Data", "2009.1.1", stalling.Url("/stall-body?size=100000&first=1000"), md5) +
                    "[bin]\r\n");
    program.Ini().WriteString("Update", "data_eng", "2008.9.1");

    const auto reports = RunUpdate(ukData, false, program.Settings({server.Base()}));

    ASSERT_EQ(Kinds(reports), std::vector<int>{urData});
    // A stalled download must fail and change nothing: no data file, the old version kept, and
    // nothing beside the program folder.
    EXPECT_EQ(reports[0].Result, drFailed);
    EXPECT_FALSE(FileExists(program.Folder() + "Data/eng/treesys.dat"));
    EXPECT_EQ(program.Ini().ReadString("Update", "data_eng", ""), "2008.9.1");
    EXPECT_EQ(EntryCount(program.Box()), 1u);
}

TEST(UpdateThread, StationDataPackageFromAFileOrAnAddress)
{
    TUpdateServer server;
    ASSERT_TRUE(server.Started());
    TProgram program;
    // old.dat must survive: installing a station package only adds and replaces files in the data
    // folder.
    WriteFileBytes(program.Folder() + "Data/eng/old.dat", "old");
    // Entry names here start from the data folder, so treesys.dat lands at Data/eng/treesys.dat
    // and sub/data.dat in a new subfolder.
    server.Package("pack.zip", {{"file", "treesys.dat", "tree"}, {"file", "sub/data.dat", "data"}});
    // A package without treesys.dat is expected to be refused, so other.dat is never installed.
    server.Package("notree.zip", {{"file", "other.dat", "x"}});
    TempDir local;
    ASSERT_TRUE(MakeZip(local / "local.zip", {{"file", "treesys.dat", "local tree"}}));
    ASSERT_TRUE(MakeZip(local / "evil.zip", {{"file", "treesys.dat", "t"}, {"file", "../../../evil", "x"}}));
    // No base addresses: a package request works from its location alone.
    const TUpdateSettings settings = program.Settings({});

    struct TCase {
        std::string Location;
        int Result;
        std::string Tree;
    };
    // The cases run in order on one program folder, so Tree is what earlier cases left: after
    // pack.zip installs "tree", each later failure must leave it as it is.
    const std::vector<TCase> cases{
        {local / "local.zip", drDownloaded, "local tree"},
        {server.LngBase() + "pack.zip", drDownloaded, "tree"},
        {server.LngBase() + "notree.zip", drFailed, "tree"},
        {server.LngBase() + "missing.zip", drFailed, "tree"},
        {local / "evil.zip", drFailed, "tree"},
    };
    for (const TCase &c : cases) {
        // A location may be a local file path or an address on the server; both go through the
        // same package request.
        const auto reports = RunUpdate(ukPackage, false, settings, c.Location);
        ASSERT_EQ(Kinds(reports), std::vector<int>{urPackage}) << c.Location;
        EXPECT_EQ(reports[0].Result, c.Result) << c.Location;
        EXPECT_EQ(ReadFileBytes(program.Folder() + "Data/eng/treesys.dat"), c.Tree) << c.Location;
    }
    EXPECT_EQ(ReadFileBytes(program.Folder() + "Data/eng/sub/data.dat"), "data");
    EXPECT_EQ(ReadFileBytes(program.Folder() + "Data/eng/old.dat"), "old");
    EXPECT_FALSE(FileExists(program.Folder() + "Data/eng/other.dat"));
    // The climbing entries of evil.zip wrote nothing beside the program folder.
    EXPECT_EQ(EntryCount(program.Box()), 1u);
}

// Checks the ordering ComparePackageVersions returns as -1, 0 or 1.
TEST(PackageVersions, CompareNumberByNumber)
{
    struct TCase {
        const char *A, *B;
        int Order;
    };
    // Number parts compare as numbers (9 below 10), hyphens separate parts like dots, missing
    // trailing parts count as zero (1.0 equals 1.0.0), an empty version sorts below any other, and
    // versions with no numbers still compare.
    for (const TCase &c : std::vector<TCase>{{"2008.9.1", "2008.10.1", -1},
                                              {"2008.10.1", "2008.9.1", 1},
                                              {"2011-08-31", "2011-09-01", -1},
                                              {"1.0", "1.0.0", 0},
                                              {"", "1", -1},
                                              {"", "", 0},
                                              {"beta", "alpha", 1}})
        EXPECT_EQ(ComparePackageVersions(c.A, c.B), c.Order) << c.A << " vs " << c.B;
}

} // namespace
