#pragma once
// Servers the network tests talk to, each started on a free loopback port by
// the test and stopped when its object goes away.

#include "Peers.h"

#include <memory>
#include <string>

// The test's own HTTP handler (peers/http_peer.py): compressed bodies,
// chosen Last-Modified texts, slow and stalled answers, redirects, lying
// lengths, refused HEAD requests, a request echo and the list of requests.
class THttpPeer {
public:
    THttpPeer();
    bool Started() const { return started_; }
    std::string Url(const std::string &pathAndQuery) const;
    // "GET /x" / "HEAD /x" lines, one per request so far.
    std::string Requests() const;

private:
    int port_;
    bool started_ = false;
    std::unique_ptr<TChild> server_;
};

// pyftpdlib serving a folder (peers/ftp_peer.py): user "orvane" with password
// "secret", user "nopass" with an empty one, and anonymous. A slow server
// sends 20000 bytes a second.
class TFtpPeer {
public:
    explicit TFtpPeer(const std::string &folder, bool slow = false);
    bool Started() const { return started_; }
    int Port() const { return port_; }
    // "ftp://<userPart>127.0.0.1:<port>/<path>"
    std::string Url(const std::string &path, const std::string &userPart = "") const;
    // LOGIN, REFUSED, CWD and RETR lines so far.
    std::string Log() const;

private:
    TempDir logDir_;
    int port_;
    bool started_ = false;
    std::unique_ptr<TChild> server_;
};

// A folder served over HTTPS (peers/https_folder.py) with a certificate made
// for 127.0.0.1 that no authority signed: what a server on the network path
// pretending to be ours would show.
class THttpsFolder {
public:
    explicit THttpsFolder(const std::string &folder);
    bool Started() const { return started_; }
    std::string Url(const std::string &name) const;

private:
    TempDir keys_;
    int port_;
    bool started_ = false;
    std::unique_ptr<TChild> server_;
};
