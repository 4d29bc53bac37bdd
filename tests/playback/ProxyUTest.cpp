// The players' proxy and buffer preferences in their own file, and what of
// them reaches the engines.
#include "playback/ProxyU.h"

#include "ProgramFolderTest.h"
#include "core/IniFile.h"
#include "platform/WMPControl.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every test starts with http_proxy and HTTP_PROXY removed, so the Real player's system-proxy
// lookup finds nothing unless a test sets the variable itself.
class ProxyPreferences : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
    }
    // Reopens the preferences file on each call, so every check sees what the last write left on
    // disk.
    IniFile Store() const { return IniFile(PlayerPreferencesFileName()); }
};

} // namespace

TEST_F(ProxyPreferences, BufferTimeIsLimitedPerPlayer)
{
    struct TCase {
        bool Checked;
        const char *Text;
        int WmpMs, UseDefault;
        const char *Real;
    };
    // Worked cases: "400" is stored as 60000 ms for WindowsMedia but "300" for Real, so the two
    // players have different ceilings. "-3" is raised to 1000 ms and "0". "abc" gives 15000 ms but
    // "5" for Real. An unchecked "30" stores 5000 ms with UseDefaultBufferTime 1.
    const TCase cases[] = {
        {true, "90", 60000, 0, "90"}, {true, "0", 1000, 0, "0"},    {false, "30", 5000, 1, "5"},
        {true, "abc", 15000, 0, "5"}, {true, "400", 60000, 0, "300"}, {true, "-3", 1000, 0, "0"},
    };
    for (const TCase &c : cases) {
        WriteBufferTime(c.Checked, c.Text);
        const IniFile store = Store();
        EXPECT_EQ(store.ReadInteger("WindowsMedia", "CustomBufferTime", -1), c.WmpMs) << c.Text;
        EXPECT_EQ(store.ReadInteger("WindowsMedia", "UseDefaultBufferTime", -1), c.UseDefault) << c.Text;
        EXPECT_EQ(store.ReadString("Real", "BufferedPlayTime", ""), c.Real) << c.Text;
        // Both values start as the wrong answer, so the later checks prove that ReadBufferTime
        // wrote them.
        bool checked = !c.Checked;
        int seconds = -1;
        ReadBufferTime(checked, seconds);
        EXPECT_EQ(checked, c.Checked);
        // Reading back yields whole seconds from the WindowsMedia milliseconds. For example, "90"
        // was stored as 60000, so it reads back as 60 seconds.
        EXPECT_EQ(seconds, c.WmpMs / 1000);
    }
}

TEST_F(ProxyPreferences, SimpleProxyGoesToBothPlayersAndAPortThatIsNoNumberIs80ForWindowsMedia)
{
    // The port "abc" is kept as text for Real, while WindowsMedia, which stores a number, gets 80.
    SetSimpleProxy("proxy.example", "abc");
    TRealProxySettings r;
    ReadRealProxy(r);
    EXPECT_EQ(r.HTTPProxyHost, "proxy.example");
    EXPECT_EQ(r.RTSPProxyPort, "abc");
    EXPECT_EQ(r.PNAProxySupport, "1");
    EXPECT_EQ(r.UseSystemProxySettings, "0");
    TWmpProxySettings w;
    ReadWmpProxy(w);
    for (const TWmpProtocolProxy *p : {&w.HTTP, &w.MMS, &w.RTSP}) {
        EXPECT_EQ(p->ProxyStyle, 2);
        EXPECT_EQ(p->ProxyName, "proxy.example");
        EXPECT_EQ(p->ProxyPort, 80);
    }
    EXPECT_EQ(EffectiveWmpProxy().Text, "proxy.example:80");
    EXPECT_EQ(EffectiveRealProxy().Text, "proxy.example:abc");

    // An empty host switches off both players' proxies whatever the port is, and Real then reports
    // no proxy text.
    SetSimpleProxy("", "8080");
    EXPECT_FALSE(EffectiveWmpProxy().On);
    EXPECT_FALSE(EffectiveRealProxy().On);
    EXPECT_EQ(EffectiveRealProxy().Text, "");
}

TEST_F(ProxyPreferences, EffectiveProxyTakesTheFirstSwitchedOnProtocol)
{
    TRealProxySettings r;
    r.HTTPProxyHost = "h";
    r.HTTPProxyPort = "1";
    r.PNAProxyHost = "p";
    r.PNAProxyPort = "2";
    r.RTSPProxyHost = "r";
    r.RTSPProxyPort = "3";
    // With PNA support on, the PNA host wins over HTTP's. Once proxies are switched off, the text
    // falls back to RTSP's host. Once switched back on, HTTP's host is taken.
    r.PNAProxySupport = "1";
    WriteRealProxy(r);
    EXPECT_EQ(EffectiveRealProxy().Text, "p:2");
    EXPECT_TRUE(EffectiveRealProxy().On);
    SwitchProxies(false);
    EXPECT_FALSE(EffectiveRealProxy().On);
    EXPECT_EQ(EffectiveRealProxy().Text, "r:3"); // off: RTSP's host first
    SwitchProxies(true);
    EXPECT_EQ(EffectiveRealProxy().Text, "h:1");

    TWmpProxySettings w;
    // MMS at style 0 and RTSP at style 2 give RTSP's proxy. With RTSP at style 1 no protocol
    // counts as on, yet the text still names MMS's host.
    w.MMS = {0, "m", 5};
    w.RTSP = {2, "s", 6};
    WriteWmpProxy(w);
    EXPECT_EQ(EffectiveWmpProxy().Text, "s:6");
    w.RTSP.ProxyStyle = 1;
    WriteWmpProxy(w);
    EXPECT_FALSE(EffectiveWmpProxy().On);
    EXPECT_EQ(EffectiveWmpProxy().Text, "m:5");
}

TEST_F(ProxyPreferences, RealUsesTheBrowsersProxyFromTheEnvironment)
{
    // The variable is given as an address with a scheme and a trailing slash; the effective text
    // keeps only host:port.
    setenv("http_proxy", "http://10.1.2.3:3128/", 1);
    TRealProxySettings r;
    r.UseSystemProxySettings = "1";
    WriteRealProxy(r);
    EXPECT_EQ(EffectiveRealProxy().Text, "10.1.2.3:3128");
    unsetenv("http_proxy");
    // Written again with the variable gone, the same settings yield no proxy.
    WriteRealProxy(r);
    EXPECT_FALSE(EffectiveRealProxy().On);
}

TEST_F(ProxyPreferences, EnginesGetTheProxiesThatParseAndAreToldOfTheOthers)
{
    SetSimpleProxy("127.0.0.1", "3128");
    WriteBufferTime(true, "8");
    EXPECT_EQ(ApplyPlayerPreferences(), "");
    // Both engines get the host:port and the 8-second buffer.
    EXPECT_EQ(WMPControl::Network(TPlayerFamily::WindowsMedia), (TPlayerNetwork{"127.0.0.1:3128", 8}));
    EXPECT_EQ(WMPControl::Network(TPlayerFamily::Real), (TPlayerNetwork{"127.0.0.1:3128", 8}));

    // Hosts that cannot be parsed reach no engine, and the returned message names each one.
    for (const char *host : {"bad host", "http://x", "a/b", "[::1"}) {
        SetSimpleProxy(host, "3128");
        const std::string said = ApplyPlayerPreferences();
        EXPECT_NE(said.find(host), std::string::npos) << host;
        EXPECT_EQ(WMPControl::Network(TPlayerFamily::WindowsMedia).HttpProxy, "") << host;
    }
    // A port that is not a number still works for WindowsMedia, as port 80. Real cannot use it, so
    // Real gets no proxy and the message names Real.
    SetSimpleProxy("proxy.example", "port");
    EXPECT_NE(ApplyPlayerPreferences().find("Real"), std::string::npos);
    EXPECT_EQ(WMPControl::Network(TPlayerFamily::WindowsMedia).HttpProxy, "proxy.example:80");
    EXPECT_EQ(WMPControl::Network(TPlayerFamily::Real).HttpProxy, "");

    SetSimpleProxy("", "");
    WriteBufferTime(false, "");
    EXPECT_EQ(ApplyPlayerPreferences(), "");
    EXPECT_EQ(WMPControl::Network(TPlayerFamily::WindowsMedia), (TPlayerNetwork{"", 0}));
    // With everything cleared, WindowsMedia gets a buffer of 0, while Real gets 5, the same "5"
    // that Real stores when the default is used.
    EXPECT_EQ(WMPControl::Network(TPlayerFamily::Real), (TPlayerNetwork{"", 5}));
}
