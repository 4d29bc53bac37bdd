#pragma once
// The Windows Media and Real players' proxy and buffer preferences, kept in
// a preferences file of our own ("Players.ini" in the program folder) under
// the names those players use, and handed to the media engine, so that
// every player fetches its streams as the user set it.

#include <string>

// The Real player's twelve proxy values, as text.
struct TRealProxySettings {
    std::string HTTPProxyHost, HTTPProxyPort, HTTPProxySupport, HTTPProxyAutoConfig, UseSystemProxySettings;
    std::string PNAProxyHost, PNAProxyPort, PNAProxySupport;
    std::string RTSPProxyHost, RTSPProxyPort, RTSPProxySupport, RTSPPNMProxyAutoConfig;
};

// One protocol of the Windows Media player: style 0 no proxy, 1 the web
// browser's, 2 the given proxy, 3 detect automatically.
struct TWmpProtocolProxy {
    int ProxyStyle = 0;
    std::string ProxyName;
    int ProxyPort = 0;
};
struct TWmpProxySettings {
    TWmpProtocolProxy HTTP, MMS, RTSP;
};

// The proxy in use: "host:port" (empty when no host is known) and whether it is on.
struct TEffectiveProxy {
    std::string Text;
    bool On = false;
};

std::string PlayerPreferencesFileName();

void ReadRealProxy(TRealProxySettings &settings);
void WriteRealProxy(TRealProxySettings settings);
void ReadWmpProxy(TWmpProxySettings &settings);
void WriteWmpProxy(const TWmpProxySettings &settings);
// One proxy for everything; none when the host is empty.
void SetSimpleProxy(const std::string &host, const std::string &port);
TEffectiveProxy EffectiveRealProxy();
TEffectiveProxy EffectiveWmpProxy();
// The configured proxies on or off, hosts and ports kept.
void SwitchProxies(bool on);
void WriteBufferTime(bool checked, const std::string &seconds);
void ReadBufferTime(bool &checked, int &seconds);

// The web browser's proxy: $http_proxy, as host and port.
void BrowserProxy(std::string &host, std::string &port);

// Whether "host:port" can serve as an HTTP proxy address.
bool ValidProxyAddress(const std::string &hostAndPort);
// Hands both players' preferences to the engines (each player at its next
// address). Returns a message for the user when a preference cannot be
// used (a proxy address that does not parse); empty when all is well.
std::string ApplyPlayerPreferences();
