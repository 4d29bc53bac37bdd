#pragma once
// One libcurl client for the downloaders: an easy handle driven through a
// multi handle of its own, so that a transfer blocking its owner's thread can
// be woken and broken off from another thread (curl_multi_wakeup), and so that
// the connections it keeps can be dropped on request.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

typedef void CURL;
typedef void CURLM;
struct curl_slist;

struct TSlistFree {
    void operator()(curl_slist *list) const;
};

// A failed transfer: the message says why (curl's text, or ours).
class EDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds a caller puts on a transfer; 0 means none.
struct TDownloadLimits {
    std::size_t MaxBytes = 0;  // body bytes after inflating
    long TotalTimeoutMs = 0;   // the whole transfer, redirects included
};

class TCurlSession {
public:
    TCurlSession();
    ~TCurlSession();
    TCurlSession(const TCurlSession &) = delete;
    TCurlSession &operator=(const TCurlSession &) = delete;

    // The handle to set options on before Perform; options stay between
    // transfers until changed.
    CURL *Easy() const { return easy_; }
    // Runs one transfer on the owner's thread until it ends; throws
    // EDownloadError when it fails or Stop was called. A sink that refused
    // the body gives its own reason.
    void Perform(const struct TBodySink *sink = nullptr);
    // Any thread: the running transfer (and every later one) fails at once.
    void Stop();
    bool Stopped() const { return stopped_; }
    // Owner's thread: closes every connection kept for reuse.
    void Disconnect();
    // Once connected, a transfer that receives no byte for this long fails
    // (0: no such limit).
    void SetReadTimeout(long milliseconds) { readTimeoutMs_ = milliseconds; }

private:
    long readTimeoutMs_ = 0;
    CURLM *multi_ = nullptr;
    CURL *easy_ = nullptr;
    std::mutex multiMutex_; // Stop's wake-up against Disconnect's new multi handle
    std::atomic<bool> stopped_{false};
};

// A body collector for the write callback: hands the bytes on and fails the
// transfer when the body grows past a limit.
struct TBodySink {
    std::function<bool(const char *data, std::size_t size)> Write;
    std::size_t MaxBytes = 0; // 0: no limit
    std::size_t Received = 0;
    std::string Failure; // why the sink refused, empty while it accepts
};
// Points the session's write callback at sink.
void SetBodySink(CURL *easy, TBodySink &sink);

// A body limit of `cap` unless the caller's limit is smaller (0: none).
std::size_t EffectiveLimit(std::size_t callerLimit, std::size_t cap);
