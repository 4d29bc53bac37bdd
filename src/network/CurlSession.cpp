/*
 * Runs one transfer at a time on a libcurl easy handle driven through a multi handle, so Stop can
 * wake a Perform that is waiting. Perform loops curl_multi_perform and curl_multi_poll and tracks
 * read idleness through progress callbacks. It turns any failure into EDownloadError, taking first
 * the sink's own text, then curl's error buffer, then curl's generic message. Stop and Disconnect
 * both touch the multi handle under multiMutex_. WriteBody enforces a sink's byte limit and counts
 * the bytes received.
 */
#include "network/CurlSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <chrono>

namespace {

void InitCurlOnce()
{
    // call_once makes the global init run once, however many sessions are built and from whichever
    // thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<TBodySink *>(user);
    const size_t n = size * count;
    // Example: MaxBytes 1000, Received 900 and a 200-byte chunk give 1100 > 1000, so nothing is
    // written. MaxBytes 0 skips the check.
    if (sink->MaxBytes > 0 && sink->Received + n > sink->MaxBytes) {
        sink->Failure = "The body is larger than " + std::to_string(sink->MaxBytes) + " bytes";
        return 0; // curl fails the transfer with a write error
    }
    if (sink->Write && !sink->Write(data, n)) {
        sink->Failure = "The body could not be stored";
        return 0;
    }
    // Received grows only after a successful write.
    sink->Received += n;
    return n;
}

using TClock = std::chrono::steady_clock;

// When the transfer last received a byte.
struct TActivity {
    // -1 makes the first callback count as a change, even one reporting 0 bytes.
    curl_off_t Bytes = -1;
    TClock::time_point At = TClock::now();
};

int OnProgress(void *user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *activity = static_cast<TActivity *>(user);
    // Only a new byte count resets the clock; callbacks that bring no bytes let the idle time
    // grow.
    if (received != activity->Bytes) {
        activity->Bytes = received;
        activity->At = TClock::now();
    }
    return 0;
}

// The result of the one transfer on the multi handle.
CURLcode TransferResult(CURLM *multi)
{
    int left = 0;
    // Reads queued messages until a DONE one appears; with none, the result is CURLE_OK.
    while (CURLMsg *message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE)
            return message->data.result;
    return CURLE_OK;
}

} // namespace

TCurlSession::TCurlSession()
{
    InitCurlOnce();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_)
        throw EDownloadError("libcurl could not make a handle");
}

TCurlSession::~TCurlSession()
{
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
}

void TCurlSession::Perform(const TBodySink *sink)
{
    if (stopped_)
        throw EDownloadError("The download was stopped");
    // The buffer is local, so it is taken off the handle before Perform returns and curl never
    // writes into it afterwards.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error);
    // curl's own low-speed limit averages over its window, so a burst
    // followed by silence would be let run for twice the time-out.
    TActivity activity;
    bool connected = false;
    // Progress callbacks run only when a read time-out is set.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, readTimeoutMs_ > 0 ? 0L : 1L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, &activity);
    curl_multi_add_handle(multi_, easy_);
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running) {
        if (stopped_) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            result = TransferResult(multi_);
            break;
        }
        int waitMs = 1000;
        if (readTimeoutMs_ > 0) {
            if (!connected) {
                curl_off_t connectTime = 0;
                curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connectTime);
                connected = connectTime > 0;
                // Idle time starts counting at connect, so a slow connection is not taken as a
                // read stall.
                if (connected)
                    activity.At = TClock::now();
            }
            if (connected) {
                const auto idle =
                    std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - activity.At).count();
                // Example: with a 30000 ms time-out, 30000 ms without a byte ends the transfer,
                // and the message in the buffer becomes the thrown text.
                if (idle >= readTimeoutMs_) {
                    result = CURLE_OPERATION_TIMEDOUT;
                    snprintf(error, sizeof error, "Read timed out: no data for %ld ms", readTimeoutMs_);
                    break;
                }
                // Example: time-out 30000 and idle 29500 give a 500 ms wait instead of 1000, so
                // the time-out is checked on time.
                waitMs = static_cast<int>(std::min<long long>(waitMs, readTimeoutMs_ - idle));
            }
        }
        // curl shortens the wait to its own next time-out; Stop's wake-up
        // ends it at once.
        curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    }
    // Taking the handle off in mid-transfer closes its connection.
    curl_multi_remove_handle(multi_, easy_);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);
    // Checked after removal, so a stopped transfer reports the stop even when curl ended in some
    // other way.
    if (stopped_)
        throw EDownloadError("The download was stopped");
    if (result == CURLE_OK)
        return;
    // The sink's text comes first because a refused write only yields curl's generic write error.
    if (sink && !sink->Failure.empty())
        throw EDownloadError(sink->Failure);
    throw EDownloadError(error[0] ? std::string(error) : std::string(curl_easy_strerror(result)));
}

void TCurlSession::Stop()
{
    stopped_ = true;
    // The lock keeps Disconnect from swapping the handle while it is being woken.
    const std::lock_guard lock(multiMutex_);
    curl_multi_wakeup(multi_);
}

void TCurlSession::Disconnect()
{
    // When no new handle can be made, the old one and its connections stay.
    CURLM *fresh = curl_multi_init();
    if (!fresh)
        return;
    CURLM *old = nullptr;
    {
        const std::lock_guard lock(multiMutex_);
        old = multi_;
        multi_ = fresh;
    }
    curl_multi_cleanup(old); // closes the connections it kept
}

void TSlistFree::operator()(curl_slist *list) const { curl_slist_free_all(list); }

// curl keeps the sink's address, so the sink must live through the transfer.
void SetBodySink(CURL *easy, TBodySink &sink)
{
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
}

// 0 means no limit. Example: caller 0 with cap 500 gives 500; 800 with cap 0 gives 800; 800 with
// cap 500 gives 500.
std::size_t EffectiveLimit(std::size_t callerLimit, std::size_t cap)
{
    if (callerLimit == 0)
        return cap;
    return cap == 0 ? callerLimit : std::min(callerLimit, cap);
}
