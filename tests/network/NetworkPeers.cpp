/*
 * Starts the loopback servers the network tests talk to. Each constructor takes a free port from
 * FreeLoopbackPort, launches a Python script from the source tree's tests/network/peers folder as
 * a TChild process, and stores in started_ whether WaitForPort saw that port open within the given
 * bound. The Url builders put that port into every address they make. The FTP peer passes its
 * script a log file in its own temporary folder, and Log reads that file back. The HTTPS folder
 * first makes a key and a certificate with openssl and starts no server if the certificate is
 * missing.
 */
#include "NetworkPeers.h"

#include "network/DownloaderUnit.h"

namespace {

// The root comes from the source-directory macro, so the scripts are read from the source tree,
// not from the build tree.
std::string PeerScript(const std::string &name) { return std::string(ORVANE_SOURCE_DIR) + "/tests/network/peers/" + name; }

} // namespace

// port_ is set in the initializer list, so the port is known before the script that must listen on
// it is launched.
THttpPeer::THttpPeer()
    : port_(FreeLoopbackPort())
{
    server_ = std::make_unique<TChild>(
        std::vector<std::string>{"/usr/bin/python3", PeerScript("http_peer.py"), std::to_string(port_)});
    // Started() reports only this wait: a script that exits after opening the port still counts as
    // started.
    started_ = WaitForPort(port_, 10000);
}

std::string THttpPeer::Url(const std::string &pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

// The list is fetched with the program's own DownloadText, so reading it depends on the HTTP
// download path working.
std::string THttpPeer::Requests() const { return DownloadText(Url("/requests")); }

TFtpPeer::TFtpPeer(const std::string &folder, bool slow)
    : port_(FreeLoopbackPort())
{
    std::vector<std::string> argv{"/usr/bin/python3", PeerScript("ftp_peer.py"), std::to_string(port_), folder,
                                  logDir_ / "ftp.log"};
    // The extra "slow" argument is what makes the script throttle its transfers.
    if (slow)
        argv.push_back("slow");
    server_ = std::make_unique<TChild>(argv, logDir_ / "ftp.out");
    started_ = WaitForPort(port_, 10000);
}

std::string TFtpPeer::Url(const std::string &path, const std::string &userPart) const
{
    return "ftp://" + userPart + "127.0.0.1:" + std::to_string(port_) + "/" + path;
}

// This is empty until the script has written its first line, so a "before" snapshot taken early is
// still a prefix of any later read.
std::string TFtpPeer::Log() const { return FileExists(logDir_ / "ftp.log") ? ReadFileBytes(logDir_ / "ftp.log") : ""; }

THttpsFolder::THttpsFolder(const std::string &folder)
    : port_(FreeLoopbackPort())
{
    RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
               "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
               keys_ / "key.pem" + "' -out '" + keys_ / "cert.pem" + "' 2>/dev/null");
    // Without a certificate there is nothing to serve, so server_ stays empty and Started() stays
    // false.
    if (!FileExists(keys_ / "cert.pem"))
        return;
    server_ = std::make_unique<TChild>(std::vector<std::string>{"/usr/bin/python3", PeerScript("https_folder.py"),
                                                                std::to_string(port_), folder, keys_ / "cert.pem",
                                                                keys_ / "key.pem"});
    started_ = WaitForPort(port_, 10000);
}

std::string THttpsFolder::Url(const std::string &name) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + name;
}
