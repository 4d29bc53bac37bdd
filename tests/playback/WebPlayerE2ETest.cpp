// The web page player for real: pages served on loopback and the shipped
// templates in Qt WebEngine on an X server of its own, their objects
// playing a local icecast stream; pages that never complete, throw,
// redirect for ever or hold no usable object; and an unrecognised icecast
// address that plays in the Windows Media player instead of a page.

#include "Peers.h"
#include "PlayerTestHost.h"
#include "ProgramFolderTest.h"

#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "platform/WMPControl.h"
#include "platform/WebBrowser.h"
#include "playback/WMPlayerU.h"
#include "playback/WebPlayerU.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kNetworkTimeout = 5; // seconds
constexpr const char *kWmp7 = "clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6";
constexpr const char *kWmp64 = "clsid:22D6F312-B0F6-11D0-94AB-0080C74C7E95";
constexpr const char *kReal = "clsid:CFCDAA03-8BE4-11CF-B84B-0020AFBBCCFA";

// A page server: the folder's files, "/hang.htm" that sends half a page and
// then nothing, and "/loop/<n>" that redirects to "/loop/<n+1>" for ever.
class TPageServer {
public:
    explicit TPageServer(const std::string &folder) : port_(FreeLoopbackPort())
    {
        static const char *const script = R"(
import functools, http.server, sys, time
class Pages(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path == '/hang.htm':
            self.send_response(200)
            self.send_header('Content-Type', 'text/html')
            self.end_headers()
            self.wfile.write(b'<html><body><p>half a page')
            self.wfile.flush()
            time.sleep(600)
        elif self.path.startswith('/loop/'):
            self.send_response(302)
            self.send_header('Location', '/loop/%d' % (int(self.path[6:] or 0) + 1))
            self.send_header('Content-Length', '0')
            self.end_headers()
        else:
            super().do_GET()
    def log_message(self, *args):
        pass
handler = functools.partial(Pages, directory=sys.argv[2])
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), handler).serve_forever()
)";
        server_ = std::make_unique<TChild>(
            std::vector<std::string>{"/usr/bin/python3", "-c", script, std::to_string(port_), folder});
        started_ = WaitForPort(port_, 10000);
    }
    bool Started() const { return started_; }
    std::string Url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + path; }

private:
    int port_;
    bool started_ = false;
    std::unique_ptr<TChild> server_;
};

std::string ObjectTag(const char *classId, const std::string &params)
{
    return std::string("<object classid=\"") + classId + "\" width=\"1\" height=\"1\">" + params + "</object>";
}

std::string Param(const std::string &name, const std::string &value)
{
    return "<param name=\"" + name + "\" value=\"" + value + "\">";
}

std::string Page(const std::string &body) { return "<!DOCTYPE html><html><body>" + body + "</body></html>"; }

class WebPlayerE2E : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        if (!OnOwnXServer())
            GTEST_SKIP() << "runs on an X server of its own inside WebPlayerOnXServer.AllPass";
        ProgramFolderTest::SetUp();
        std::filesystem::create_directories(dir_ / "Script");
        for (const char *kind : {"4", "5", "6"})
            std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR) + "/data/Script/ovsf" + kind + ".dat",
                                       dir_ / (std::string("Script/ovsf") + kind + ".dat"));
        WMPControl::SetDefaultOptions({"null", kNetworkTimeout});
        if (!HaveProgram("icecast2"))
            GTEST_SKIP() << "icecast2 is not installed";
    }
    void Play(const std::string &address, char kind)
    {
        host.Address = address;
        host.CurKind = kind;
        host.PlayCurURL();
    }
    TWebPlayer *Web() const { return host.PlayerAs<TWebPlayer>(); }
    bool WaitCode(int code, int timeoutMs) { return RunUntil([&] { return host.Saw(code); }, timeoutMs); }
    // Runs the event loop for the time given.
    void Pump(int milliseconds) { RunUntil([] { return false; }, milliseconds); }
    // How long the host takes to let its player go.
    long long FreeTime()
    {
        QElapsedTimer clock;
        clock.start();
        host.FreePlayer();
        return clock.elapsed();
    }

    TTestHost host;
    const TempDir &dir = dir_;
};

struct TPageCase {
    const char *Name;
    std::string Body; // "%S" stands for the stream's address
    TPageObjectClass Bound;
};

std::string WithStream(std::string body, const std::string &stream)
{
    for (auto at = body.find("%S"); at != std::string::npos; at = body.find("%S", at + stream.size()))
        body.replace(at, 2, stream);
    return body;
}

TEST_F(WebPlayerE2E, PageOnLoopbackPlaysTheStreamOfItsFirstAnsweringObject)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    const std::vector<TPageCase> cases = {
        {"Windows Media Player", ObjectTag(kWmp7, Param("URL", "%S")), TPageObjectClass::WindowsMedia},
        {"Windows Media Player 6.4", ObjectTag(kWmp64, Param("FileName", "%S") + Param("AutoStart", "1")),
         TPageObjectClass::WindowsMedia},
        {"autoStart off, started by the poll",
         ObjectTag(kWmp7, Param("autoStart", "false") + Param("URL", "%S")), TPageObjectClass::WindowsMedia},
        {"RealPlayer", ObjectTag(kReal, Param("SRC", "%S") + Param("AUTOSTART", "true")), TPageObjectClass::Real},
        {"RealPlayer with autostart off", ObjectTag(kReal, Param("SRC", "%S") + Param("AUTOSTART", "false")),
         TPageObjectClass::Real},
        {"scripts that throw, a Flash object and one without a stream first",
         "<script>throw new Error('before');</script>"
         "<script>window.onload = function () { null.x(); };</script>" +
             ObjectTag("clsid:D27CDB6E-AE6D-11CF-96B8-444553540000", Param("movie", "x.swf")) +
             ObjectTag(kWmp7, Param("uiMode", "none")) + ObjectTag(kReal, Param("SRC", "%S")) +
             "<script>document.getElementsByTagName = null; throw 'after';</script>",
         TPageObjectClass::Real},
    };
    TPageServer pages(dir.Path());
    ASSERT_TRUE(pages.Started());
    int n = 0;
    for (const TPageCase &c : cases) {
        const std::string name = "page" + std::to_string(++n) + ".htm";
        WriteFileBytes(dir / name, Page(WithStream(c.Body, radio.Url())));
        Play(pages.Url(name), '0');
        EXPECT_EQ(host.CurKind, '6') << c.Name;
        ASSERT_TRUE(WaitCode(psPlaying, 30000)) << c.Name << ": " << Show(host.Codes);
        TWebPlayer *player = Web();
        ASSERT_NE(player, nullptr) << c.Name;
        EXPECT_EQ(player->PageUrl(), pages.Url(name)) << c.Name;
        EXPECT_EQ(player->BoundObject(), c.Bound) << c.Name;
        EXPECT_EQ(player->BoundStream(), radio.Url()) << c.Name;
        EXPECT_FALSE(host.Saw(psFailed)) << c.Name << ": " << Show(host.Codes);
        EXPECT_TRUE(RunUntil([&] { return player->BitRate() > 0; }, 8000)) << c.Name;
        EXPECT_FALSE(player->HasVideo());
        EXPECT_FALSE(player->CanPause());
    }
    EXPECT_TRUE(WebBrowserLoaded());

    // Stop lets the page go: a blank page completes, nothing more is posted.
    TWebPlayer &player = *Web();
    const int pages_before = player.PagesCompleted();
    host.Codes.clear();
    player.Stop();
    EXPECT_EQ(player.BoundObject(), TPageObjectClass::Other);
    EXPECT_TRUE(RunUntil([&] { return player.PagesCompleted() > pages_before; }, 5000));
    Pump(500);
    EXPECT_TRUE(host.Codes.empty()) << Show(host.Codes);
    std::printf("  the player let its page go in %lld ms\n", FreeTime());
}

TEST_F(WebPlayerE2E, TemplatesOfTheThreeKindsPlayTheStream)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    struct TCase {
        std::string Address;
        char Kind, Want;
        TPageObjectClass Bound;
    };
    const TCase cases[] = {
        {radio.Url() + "->", '0', '5', TPageObjectClass::WindowsMedia},
        {radio.Url() + "->", '1', '4', TPageObjectClass::Real},
        {radio.Url(), '6', '6', TPageObjectClass::WindowsMedia},
    };
    for (const TCase &c : cases) {
        Play(c.Address, c.Kind);
        EXPECT_EQ(host.CurKind, c.Want);
        ASSERT_NE(Web(), nullptr) << c.Want;
        EXPECT_EQ(Web()->Kind(), c.Want);
        EXPECT_EQ(Web()->PageUrl(), "");
        ASSERT_TRUE(WaitCode(psPlaying, 30000)) << c.Want << ": " << Show(host.Codes);
        EXPECT_EQ(Web()->BoundObject(), c.Bound) << c.Want;
        EXPECT_EQ(Web()->BoundStream(), radio.Url()) << c.Want;
    }
}

TEST_F(WebPlayerE2E, TemplateWithoutTheAddressMarkerPosts11AndLoadsNothing)
{
    struct TCase {
        const char *Name;
        bool Present;
        std::string Bytes;
    };
    const std::string plain = ReadFileBytes(std::string(ORVANE_SOURCE_DIR) + "/tools/playback/templates/ovsf5.html");
    ASSERT_NE(plain.find("%URL%"), std::string::npos);
    const TCase cases[] = {
        {"missing", false, ""},
        {"not scrambled", true, plain},
        {"scrambled without the marker", true, ScrambleTemplate(ReplaceAll(plain, "%URL%", "http://h/x"))},
        {"empty", true, ""},
    };
    for (const TCase &c : cases) {
        std::filesystem::remove(dir / "Script/ovsf5.dat");
        if (c.Present)
            WriteFileBytes(dir / "Script/ovsf5.dat", c.Bytes);
        Play("http://127.0.0.1:9/x.asf->", '0');
        ASSERT_NE(Web(), nullptr) << c.Name;
        const int pages_before = Web()->PagesCompleted();
        EXPECT_TRUE(WaitCode(psHalted, 3000)) << c.Name << ": " << Show(host.Codes);
        Pump(1500);
        EXPECT_EQ(Web()->PagesCompleted(), pages_before) << c.Name << ": a page was loaded";
        EXPECT_EQ(host.Codes, std::vector<int>{psHalted}) << c.Name;
    }
}

// Pages in which no object answers leave the player silent (the host's own
// timers decide); none of them holds the program up, while it plays or when
// the player goes.
TEST_F(WebPlayerE2E, PagesWithoutAnAnsweringObjectStaySilentAndNeverHang)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    WriteFileBytes(dir / "nostream.htm", Page(ObjectTag(kWmp7, Param("autoStart", "true") + Param("volume", "50"))));
    WriteFileBytes(dir / "unknown.htm", Page(ObjectTag("clsid:00000000-0000-0000-0000-000000000000",
                                                       Param("URL", radio.Url()))));
    // Were a frame searched, its object would post 99 for its dead stream.
    const std::string dead = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x.mp3";
    const std::string inner = ReplaceAll(Page(ObjectTag(kWmp7, Param("URL", dead))), "\"", "&quot;");
    WriteFileBytes(dir / "frame.htm", Page("<iframe srcdoc=\"" + inner + "\"></iframe><iframe srcdoc=\"" + inner + "\"></iframe>"));
    TPageServer pages(dir.Path());
    ASSERT_TRUE(pages.Started());
    struct TCase {
        const char *Name, *Path;
        bool Completes; // the top-level page completes (once)
    };
    const TCase cases[] = {
        {"object without a stream", "nostream.htm", true},
        {"object of another class", "unknown.htm", true},
        {"objects only in frames", "frame.htm", true},
        {"page that redirects for ever", "loop/0", true},
        {"page that never completes", "hang.htm", false},
    };
    for (const TCase &c : cases) {
        Play(pages.Url(c.Path), '0');
        ASSERT_TRUE(RunUntil([&] { return Web() != nullptr; }, 15000)) << c.Name;
        EXPECT_EQ(host.CurKind, '6') << c.Name;
        TWebPlayer &player = *Web();
        if (c.Completes) {
            EXPECT_TRUE(RunUntil([&] { return player.PagesCompleted() == 1; }, 15000)) << c.Name;
        }
        Pump(3000);
        EXPECT_EQ(player.PagesCompleted(), c.Completes ? 1 : 0) << c.Name;
        EXPECT_EQ(player.BoundObject(), TPageObjectClass::Other) << c.Name;
        EXPECT_TRUE(host.Codes.empty()) << c.Name << ": " << Show(host.Codes);
        std::printf("  %-28s the player went in %lld ms\n", c.Name, FreeTime());
    }
}

// A stream that fails inside a page is reported, so the host fails over
// as for any other player instead of waiting for ever.
TEST_F(WebPlayerE2E, DeadStreamInsideAPageFailsWithItsReason)
{
    const std::string dead = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/live.mp3";
    WriteFileBytes(dir / "dead.htm", Page(ObjectTag(kWmp7, Param("URL", dead))));
    TPageServer pages(dir.Path());
    ASSERT_TRUE(pages.Started());
    Play(pages.Url("dead.htm"), '0');
    ASSERT_TRUE(WaitCode(psFailed, (kNetworkTimeout + 20) * 1000)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psPlaying));
    EXPECT_EQ(Web()->FailReason, TMediaFailure::Refused) << Web()->FailDetail;
    Pump(500);
    EXPECT_EQ(Web()->BoundObject(), TPageObjectClass::Other);
}

// What is not a stream still opens as a page: an address that answers the
// question with a page, and one that answers with an error.
TEST_F(WebPlayerE2E, AddressesThatAreNoStreamOpenAsPages)
{
    THttpFolder web(dir.Path());
    ASSERT_TRUE(web.Started());
    WriteFileBytes(dir / "index.html", "<html><body>a station's page</body></html>");
    for (const std::string &address : {web.Url(""), web.Url("missing")}) {
        host.Address = address;
        host.CurKind = '0';
        host.PlayCurURL();
        ASSERT_TRUE(RunUntil([&] { return !host.Asking(); }, 15000)) << address;
        EXPECT_EQ(host.CurKind, '6') << address;
        EXPECT_NE(Web(), nullptr) << address;
        EXPECT_EQ(host.PageUrl(), address);
        host.FreePlayer();
    }
}

// A host that notes the kind of every player it makes.
class TNotingHost : public TTestHost {
public:
    std::vector<char> Created;

protected:
    TPlayer *CreatePlayer(char kind, QWidget *panel) override
    {
        Created.push_back(kind);
        return TTestHost::CreatePlayer(kind, panel);
    }
};

class PlainStreamAddressE2E : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        WMPControl::SetDefaultOptions({"null", kNetworkTimeout});
        if (!HaveProgram("icecast2"))
            GTEST_SKIP() << "icecast2 is not installed";
    }
    // Milliseconds from PlayCurURL to the first audio (playing) from a
    // fresh player.
    long long FirstAudio(const std::string &address, char kind)
    {
        host.FreePlayer();
        host.Address = address;
        host.CurKind = kind;
        QElapsedTimer clock;
        clock.start();
        host.PlayCurURL();
        if (!RunUntil([&] { return host.Saw(psPlaying); }, 20000))
            return -1;
        return clock.elapsed();
    }
    TNotingHost host;
};

// Where nothing listens there is no page either: the address fails at once
// (so a station moves on to its next address) and no player is made.
TEST_F(PlainStreamAddressE2E, UnrecognisedAddressWhereNothingListensFailsWithoutAPage)
{
    host.Address = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/live";
    host.CurKind = '0';
    host.PlayCurURL();
    ASSERT_TRUE(RunUntil([&] { return host.Saw(psFailed); }, 15000)) << Show(host.Codes);
    EXPECT_FALSE(host.Asking());
    EXPECT_TRUE(host.Created.empty());
    EXPECT_EQ(host.Player(), nullptr);
}

long long Median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// An icecast address without an extension is of kind "0" and would open as
// a page; it answers audio/mpeg, so the Windows Media player plays it and
// the log says so. No web player, no web engine.
TEST_F(PlainStreamAddressE2E, ExtensionlessIcecastAddressPlaysThroughTheMediaPlayer)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    host.Address = radio.PlainUrl();
    host.CurKind = '0';
    host.PlayCurURL();
    EXPECT_EQ(host.CurKind, '6') << "opened as a page unless the answer says otherwise";
    EXPECT_TRUE(host.Asking());
    ASSERT_TRUE(RunUntil([&] { return host.Saw(psPlaying); }, 20000)) << Show(host.Codes);
    EXPECT_EQ(host.CurKind, '2');
    EXPECT_EQ(host.Created, std::vector<char>{'2'});
    ASSERT_NE(host.PlayerAs<TWMPlayer>(), nullptr);
    EXPECT_EQ(host.Player()->Url(), radio.PlainUrl());
    EXPECT_EQ(host.PageUrl(), "");
    std::string log;
    for (const auto &entry : std::filesystem::directory_iterator(dir_.Path()))
        if (entry.path().extension() == ".log")
            log += ReadFileBytes(entry.path());
    EXPECT_NE(log.find("answers audio/mpeg"), std::string::npos) << log;
    EXPECT_NE(log.find(radio.PlainUrl()), std::string::npos) << log;

    // Time to first audio, in turns, against the same stream as a station
    // of kind "2" (no question asked) at the same address and at its
    // address with an extension: measured and reported.
    struct TTimed {
        const char *Name;
        std::string Address;
        char Kind;
        std::vector<long long> Ms;
    };
    TTimed timed[] = {{"kind 2 with an extension", radio.Url(), '2', {}},
                      {"kind 2 at the same address", radio.PlainUrl(), '2', {}},
                      {"kind 0, asked first", radio.PlainUrl(), '0', {}}};
    for (int round = 0; round < 5; ++round)
        for (TTimed &t : timed)
            t.Ms.push_back(FirstAudio(t.Address, t.Kind));
    std::printf("  time to first audio, median of 5:\n");
    for (const TTimed &t : timed) {
        for (long long ms : t.Ms)
            ASSERT_GE(ms, 0) << t.Name << ": a round never played";
        std::printf("    %-28s %5lld ms\n", t.Name, Median(t.Ms));
    }
}

} // namespace

// The tests above on an X server of their own, in a second copy of this
// program.
TEST(WebPlayerOnXServer, AllPass)
{
    if (OnOwnXServer())
        GTEST_SKIP();
    ExpectPassOnOwnXServer("WebPlayerE2E.*");
}
