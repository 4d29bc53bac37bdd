/*
 * Reads and writes the proxy and buffer preferences of the Windows Media and Real players in the
 * player preferences file, then hands them to the media engine. Real values are stored as text in
 * one section. Reading and writing both walk one table of key names paired with member pointers,
 * so they stay in step. Windows Media values sit in one section per protocol. The Effective
 * functions pick the single proxy that counts for each family. ApplyPlayerPreferences validates
 * those proxies and passes them, with buffer times, to WMPControl::SetNetwork.
 */
#include "playback/ProxyU.h"

#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/LogU.h"
#include "platform/WMPControl.h"

#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

const char *const Real = "Real";
const char *const Wmp = "WindowsMedia";

IniFile Store() { return IniFile(PlayerPreferencesFileName()); }

std::string WmpSection(const char *protocol) { return std::string("WindowsMedia.") + protocol; }

// Each Real key name paired with the member it fills; adding a pair here adds the field to both
// reading and writing.
std::vector<std::pair<const char *, std::string TRealProxySettings::*>> RealFields()
{
    using R = TRealProxySettings;
    return {{"HTTPProxyHost", &R::HTTPProxyHost},
            {"HTTPProxyPort", &R::HTTPProxyPort},
            {"HTTPProxySupport", &R::HTTPProxySupport},
            {"HTTPProxyAutoConfig", &R::HTTPProxyAutoConfig},
            {"UseSystemProxySettings", &R::UseSystemProxySettings},
            {"PNAProxyHost", &R::PNAProxyHost},
            {"PNAProxyPort", &R::PNAProxyPort},
            {"PNAProxySupport", &R::PNAProxySupport},
            {"RTSPProxyHost", &R::RTSPProxyHost},
            {"RTSPProxyPort", &R::RTSPProxyPort},
            {"RTSPProxySupport", &R::RTSPProxySupport},
            {"RTSPPNMProxyAutoConfig", &R::RTSPPNMProxyAutoConfig}};
}

// Each Windows Media protocol paired with its member; WmpSection turns "MMS" into the section
// "WindowsMedia.MMS".
std::vector<std::pair<const char *, TWmpProtocolProxy TWmpProxySettings::*>> WmpProtocols()
{
    return {{"HTTP", &TWmpProxySettings::HTTP}, {"MMS", &TWmpProxySettings::MMS}, {"RTSP", &TWmpProxySettings::RTSP}};
}

// Falls back to def whenever ParseInt rejects the text, e.g. "abc" with def 80 gives 80.
int PortNumber(const std::string &text, int def)
{
    int n = 0;
    return ParseInt(text, n) ? n : def;
}

// An empty host yields an empty string rather than a lone ":port", so callers read it as no proxy.
std::string Joined(const std::string &host, const std::string &port)
{
    return host.empty() ? std::string() : host + ":" + port;
}

} // namespace

std::string PlayerPreferencesFileName() { return UserPath() + "Players.ini"; }

void BrowserProxy(std::string &host, std::string &port)
{
    host.clear();
    port.clear();
    // The lowercase variable wins; an empty value counts as unset.
    const char *env = std::getenv("http_proxy");
    if (!env || !*env)
        env = std::getenv("HTTP_PROXY");
    if (!env || !*env)
        return;
    std::string text = env;
    // QUrl needs a scheme to split "proxy:8080" into host "proxy" and port 8080; port() is -1 when
    // absent, which leaves port empty.
    if (text.find("://") == std::string::npos)
        text = "http://" + text;
    const QUrl url(QString::fromStdString(text));
    host = url.host().toStdString();
    if (url.port() > 0)
        port = std::to_string(url.port());
}

void ReadRealProxy(TRealProxySettings &settings)
{
    const IniFile store = Store();
    // Only keys present in the file overwrite settings, so the caller's values survive for missing
    // keys.
    for (const auto &[name, field] : RealFields())
        if (store.ValueExists(Real, name))
            settings.*field = store.ReadString(Real, name, "");
}

void WriteRealProxy(TRealProxySettings settings)
{
    // With the system setting chosen, the browser proxy is copied into the HTTP fields at save
    // time; if none is found, HTTP support is switched off and the stored host and port are kept.
    if (settings.UseSystemProxySettings == "1") {
        std::string host, port;
        BrowserProxy(host, port);
        if (!host.empty() || !port.empty()) {
            settings.HTTPProxyHost = host;
            settings.HTTPProxyPort = port;
            settings.HTTPProxySupport = "1";
        } else {
            settings.HTTPProxySupport = "0";
        }
    }
    IniFile store = Store();
    for (const auto &[name, field] : RealFields())
        store.WriteString(Real, name, settings.*field);
}

void ReadWmpProxy(TWmpProxySettings &settings)
{
    const IniFile store = Store();
    for (const auto &[protocol, field] : WmpProtocols()) {
        const std::string section = WmpSection(protocol);
        TWmpProtocolProxy &p = settings.*field;
        p.ProxyStyle = store.ReadInteger(section, "ProxyStyle", 0);
        p.ProxyName = store.ReadString(section, "ProxyName", "");
        p.ProxyPort = store.ReadInteger(section, "ProxyPort", 0);
    }
}

void WriteWmpProxy(const TWmpProxySettings &settings)
{
    IniFile store = Store();
    for (const auto &[protocol, field] : WmpProtocols()) {
        const std::string section = WmpSection(protocol);
        const TWmpProtocolProxy &p = settings.*field;
        store.WriteInteger(section, "ProxyStyle", p.ProxyStyle);
        store.WriteString(section, "ProxyName", p.ProxyName);
        store.WriteInteger(section, "ProxyPort", p.ProxyPort);
    }
}

void SetSimpleProxy(const std::string &host, const std::string &port)
{
    const std::string on = host.empty() ? "0" : "1";
    TRealProxySettings r;
    // One host and port for all three protocols; support is "1" only when a host is given.
    r.HTTPProxyHost = r.PNAProxyHost = r.RTSPProxyHost = host;
    r.HTTPProxyPort = r.PNAProxyPort = r.RTSPProxyPort = port;
    r.HTTPProxySupport = r.PNAProxySupport = r.RTSPProxySupport = on;
    r.HTTPProxyAutoConfig = r.RTSPPNMProxyAutoConfig = r.UseSystemProxySettings = "0";
    WriteRealProxy(r);
    TWmpProtocolProxy p;
    // Style 2 means the given proxy; an unparsable port becomes 80. {p, p, p} fills HTTP, MMS and
    // RTSP in that order.
    p.ProxyStyle = host.empty() ? 0 : 2;
    p.ProxyName = host;
    p.ProxyPort = PortNumber(port, 80);
    WriteWmpProxy({p, p, p});
}

TEffectiveProxy EffectiveRealProxy()
{
    TRealProxySettings r;
    ReadRealProxy(r);
    // The first protocol with support on wins, in the order HTTP, RTSP, PNA; otherwise the first
    // known host is reported as off, in the order RTSP, PNA, then HTTP, which may be empty.
    if (r.HTTPProxySupport == "1")
        return {Joined(r.HTTPProxyHost, r.HTTPProxyPort), true};
    if (r.RTSPProxySupport == "1")
        return {Joined(r.RTSPProxyHost, r.RTSPProxyPort), true};
    if (r.PNAProxySupport == "1")
        return {Joined(r.PNAProxyHost, r.PNAProxyPort), true};
    if (!r.RTSPProxyHost.empty())
        return {Joined(r.RTSPProxyHost, r.RTSPProxyPort), false};
    if (!r.PNAProxyHost.empty())
        return {Joined(r.PNAProxyHost, r.PNAProxyPort), false};
    return {Joined(r.HTTPProxyHost, r.HTTPProxyPort), false};
}

TEffectiveProxy EffectiveWmpProxy()
{
    TWmpProxySettings w;
    ReadWmpProxy(w);
    // Style 2 on any protocol, with HTTP checked first, makes that proxy the one in use; otherwise
    // the first named host is reported as off.
    for (const TWmpProtocolProxy *p : {&w.HTTP, &w.MMS, &w.RTSP})
        if (p->ProxyStyle == 2)
            return {Joined(p->ProxyName, std::to_string(p->ProxyPort)), true};
    for (const TWmpProtocolProxy *p : {&w.MMS, &w.RTSP})
        if (!p->ProxyName.empty())
            return {Joined(p->ProxyName, std::to_string(p->ProxyPort)), false};
    return {Joined(w.HTTP.ProxyName, std::to_string(w.HTTP.ProxyPort)), false};
}

void SwitchProxies(bool on)
{
    IniFile store = Store();
    // Only the support flags and styles change; switching on sets style 2 even where the style was
    // 1 or 3.
    for (const char *name : {"HTTPProxySupport", "PNAProxySupport", "RTSPProxySupport"})
        store.WriteString(Real, name, on ? "1" : "0");
    for (const auto &[protocol, field] : WmpProtocols())
        store.WriteInteger(WmpSection(protocol), "ProxyStyle", on ? 2 : 0);
}

void WriteBufferTime(bool checked, const std::string &seconds)
{
    IniFile store = Store();
    // Windows Media clamps to 1–60 seconds (15 when unparsable) and stores milliseconds; Real
    // clamps to 0–300 (5 when unparsable). With "90", that gives 60000 and "90"; unchecked writes
    // 5 for both.
    const int wmp = checked ? std::clamp(PortNumber(seconds, 15), 1, 60) : 5;
    store.WriteInteger(Wmp, "CustomBufferTime", wmp * 1000);
    store.WriteInteger(Wmp, "UseDefaultBufferTime", checked ? 0 : 1);
    const int real = checked ? std::clamp(PortNumber(seconds, 5), 0, 300) : 5;
    store.WriteString(Real, "BufferedPlayTime", std::to_string(real));
}

void ReadBufferTime(bool &checked, int &seconds)
{
    const IniFile store = Store();
    // Checked means a custom time; seconds come from milliseconds by integer division, so 2500
    // reads back as 2.
    checked = store.ReadInteger(Wmp, "UseDefaultBufferTime", 1) == 0;
    seconds = store.ReadInteger(Wmp, "CustomBufferTime", 0) / 1000;
}

bool ValidProxyAddress(const std::string &hostAndPort)
{
    // Spaces, paths, credentials, queries and fragments are refused before parsing. The port is
    // the text after the last colon and must parse within 1–65535, so "proxy" alone, with no
    // colon, fails.
    if (hostAndPort.empty() || hostAndPort.find_first_of(" \t/@?#") != std::string::npos)
        return false;
    const QUrl url(QString::fromStdString("http://" + hostAndPort), QUrl::StrictMode);
    const size_t colon = hostAndPort.rfind(':');
    const std::string port = colon == std::string::npos ? std::string() : hostAndPort.substr(colon + 1);
    int n = 0;
    return url.isValid() && !url.host().isEmpty() && ParseInt(port, n) && n > 0 && n < 65536;
}

std::string ApplyPlayerPreferences()
{
    std::string problems;
    // Gives the address only when it is on, non-empty and valid. An invalid one adds a line to
    // problems and leaves that family with no proxy.
    auto proxyOf = [&problems](const TEffectiveProxy &p, const char *player) {
        if (!p.On || p.Text.empty())
            return std::string();
        if (ValidProxyAddress(p.Text))
            return p.Text;
        problems += std::string("The ") + player + " proxy \"" + p.Text +
                    "\" is no address and port; that player connects without a proxy.\n";
        return std::string();
    };
    bool checked = false;
    int seconds = 0;
    ReadBufferTime(checked, seconds);
    // The Windows Media buffer is 0 while default buffering is chosen; Real's stored text becomes
    // 0 when it is missing or unparsable.
    WMPControl::SetNetwork(TPlayerFamily::WindowsMedia,
                           {proxyOf(EffectiveWmpProxy(), "Windows Media"), checked ? seconds : 0});
    const int realBuffer = PortNumber(Store().ReadString(Real, "BufferedPlayTime", ""), 0);
    WMPControl::SetNetwork(TPlayerFamily::Real, {proxyOf(EffectiveRealProxy(), "Real"), realBuffer});
    if (!problems.empty())
        WriteLog("ApplyPlayerPreferences: " + problems, true);
    return problems;
}
