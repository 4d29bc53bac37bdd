/*
 * Decides from HTTP answers whether an address is playable media and which address to play.
 * AskWith configures one curl transfer. OnHeader tracks each answer's status and content type and
 * aborts once a final non-playlist answer's headers are in; the body sink keeps up to 64 KiB of a
 * playlist and aborts anything else at its first bytes. The outcome is classified, and a
 * playlist's first stream address is pulled out. TMediaTypeProbe runs this either blocking (Ask)
 * or on a worker thread that hands the result to the probe's own thread; the destructor stops the
 * session and joins the worker.
 */
#include "playback/MediaTypeProbe.h"

#include "core/CommonU.h"
#include "core/LogU.h"
#include "network/CurlSession.h"
#include "platform/RealControl.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

constexpr long kConnectTimeoutMs = 5000;
// Caps the whole request, including a playlist read, not only the connection.
constexpr long kTotalTimeoutMs = 8000;
// Once the stored body reaches 65536 bytes, the sink returns false and the transfer ends with what
// was read.
constexpr size_t kPlaylistLimit = 65536;

std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool StartsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

struct TAnswer {
    std::string ContentType;
    int Status = 0;
    // Set when OnHeader aborts on purpose, so the error that follows is ignored.
    bool HeadersDone = false; // a final answer's headers said all there is to know
    // Decided from the content type when the first body bytes arrive.
    bool Playlist = false;
    // Set when the sink first runs; once set, a later transfer error is treated as an abort made
    // on purpose.
    bool BodyStarted = false;
    std::string Body;
};

// Header lines of every answer on the way (redirects included); a status
// line starts a new answer, so the last one's type counts. The end of a
// final answer's headers ends the request unless a playlist's text is
// wanted: a stream's first bytes can be a good part of a second away.
size_t OnHeader(char *data, size_t size, size_t count, void *user)
{
    auto *answer = static_cast<TAnswer *>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const std::string lower = Lower(line);
    // A status line starts a new answer: "HTTP/1.1 302 Found" gives 302 and "ICY 200 OK" gives
    // 200. Clearing the type keeps a redirect's type from carrying over.
    if (StartsWith(lower, "http/") || StartsWith(lower, "icy ")) {
        answer->ContentType.clear();
        const auto space = lower.find(' ');
        answer->Status = std::atoi(lower.c_str() + space + 1);
    } else if (Trim(line).empty()) {
        // 1xx and 3xx answers are followed by another answer, so only 2xx and 400 or above count
        // as final. Returning 0, less than n, makes curl abort the transfer.
        const bool final = answer->Status >= 200 && (answer->Status < 300 || answer->Status >= 400);
        if (final && !IsPlaylistContentType(answer->ContentType)) {
            answer->HeadersDone = true;
            return 0;
        }
    } else if (StartsWith(lower, "content-type:")) {
        // 13 is the length of "content-type:". Example: "Content-Type: Audio/MPEG; charset=x"
        // gives "audio/mpeg".
        std::string type = Trim(lower.substr(13));
        if (const auto semicolon = type.find(';'); semicolon != std::string::npos)
            type = Trim(type.substr(0, semicolon));
        answer->ContentType = type;
    }
    return n;
}

} // namespace

// Exact match only, so the type must already be lower-case and without parameters, as OnHeader
// produces it.
bool IsPlaylistContentType(const std::string &type)
{
    static const char *const types[] = {"audio/x-mpegurl", "audio/mpegurl", "application/x-mpegurl",
                                        "application/vnd.apple.mpegurl", "audio/x-scpls", "application/pls+xml",
                                        "audio/x-ms-asx", "video/x-ms-asx", "video/x-ms-asf-plugin",
                                        "application/xspf+xml", "audio/x-pn-realaudio", "application/vnd.ms-wpl"};
    for (const char *t : types)
        if (type == t)
            return true;
    return false;
}

bool IsMediaContentType(const std::string &type)
{
    return StartsWith(type, "audio/") || StartsWith(type, "video/") || type == "application/ogg" ||
           type == "application/x-ogg" || type == "application/vnd.ms-asf" || IsPlaylistContentType(type);
}

std::string PlaylistStream(const std::string &address, const std::string &text)
{
    // Any HLS tag makes the list itself the address to play.
    if (text.find("#EXT-X-") != std::string::npos)
        return address; // HLS: the engine plays the list itself
    const std::vector<std::string> entries = MetafileEntries(text);
    for (const std::string &entry : entries) {
        // An ASX or XSPF line holds the address inside markup.
        std::string stream = Trim(entry);
        if (const auto at = stream.find("://"); at != std::string::npos && stream.find('<') != std::string::npos) {
            auto begin = stream.find_last_of("\"'>", at);
            begin = begin == std::string::npos ? 0 : begin + 1;
            const auto end = stream.find_first_of("\"'<", at);
            stream = stream.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        }
        if (!stream.empty())
            return stream;
    }
    // No usable entry gives an empty address, which AskWith reports as not media.
    return {};
}

bool IsProbedAddress(const std::string &address)
{
    // Only http and https are probed; case and surrounding whitespace are ignored.
    const std::string lower = Lower(Trim(address));
    return StartsWith(lower, "http://") || StartsWith(lower, "https://");
}

namespace {

TMediaProbeResult AskWith(TCurlSession &session, const std::string &address)
{
    TMediaProbeResult result;
    TAnswer answer;
    CURL *easy = session.Easy();
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Orvane");
    // Shoutcast servers answer "ICY 200 OK" in place of an HTTP status line.
    const std::unique_ptr<curl_slist, TSlistFree> icy(curl_slist_append(nullptr, "ICY 200 OK"));
    curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, icy.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer);
    TBodySink sink;
    // The first bytes of the body end the request, unless a playlist's
    // text is wanted.
    sink.Write = [&answer](const char *data, size_t size) {
        if (!answer.BodyStarted) {
            answer.BodyStarted = true;
            answer.Playlist = IsPlaylistContentType(answer.ContentType);
        }
        if (!answer.Playlist)
            return false;
        answer.Body.append(data, size);
        return answer.Body.size() < kPlaylistLimit;
    };
    SetBodySink(easy, sink);
    try {
        session.Perform(&sink);
    } catch (const EDownloadError &e) {
        // Errors after a deliberate abort are ignored. A connect time of 0 means no connection was
        // made, so the address is marked unreachable.
        if (!answer.BodyStarted && !answer.HeadersDone) {
            result.Error = e.what();
            double connectSeconds = 0;
            curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME, &connectSeconds);
            result.Unreachable = connectSeconds <= 0;
        }
    }
    long status = 0;
    // Remains 0 when no answer arrived.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.ContentType = answer.ContentType;
    // An error, a status outside 2xx, or a type that is not media leaves the result marked not
    // media, though the content type is still reported.
    if (!result.Error.empty() || (status != 0 && (status < 200 || status >= 300)) ||
        !IsMediaContentType(answer.ContentType))
        return result;
    // A playlist gives its first stream address; anything else is played at the probed address
    // itself.
    result.PlayAddress = answer.Playlist || IsPlaylistContentType(answer.ContentType)
                             ? PlaylistStream(address, answer.Body)
                             : address;
    result.Media = !result.PlayAddress.empty();
    return result;
}

} // namespace

// Shared by the probe and its worker, so the session and thread outlive whichever finishes first.
struct TMediaTypeProbe::TState {
    TCurlSession Session;
    std::thread Worker;
};

TMediaProbeResult TMediaTypeProbe::Ask(const std::string &address)
{
    // Blocks the calling thread for up to the total timeout, on a session of its own.
    TCurlSession session;
    return AskWith(session, address);
}

TMediaTypeProbe::TMediaTypeProbe(const std::string &address, std::function<void(const TMediaProbeResult &)> done)
    : state_(std::make_shared<TState>())
{
    TMediaTypeProbe *probe = this; // alive while the worker runs: the destructor waits for it
    std::shared_ptr<TState> state = state_;
    // Everything the worker uses is captured by value, except the probe pointer, which is only
    // used as the context of the queued call.
    state_->Worker = std::thread([state, probe, address, done = std::move(done)] {
        TMediaProbeResult result;
        try {
            result = AskWith(state->Session, address);
        } catch (const std::exception &e) {
            result.Error = e.what();
        }
        // A probe being destroyed has stopped the session, so no result is queued for it.
        if (state->Session.Stopped())
            return;
        // Delivered by the probe's thread's loop; a probe destroyed before
        // that takes the call with it.
        QMetaObject::invokeMethod(probe, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

TMediaTypeProbe::~TMediaTypeProbe()
{
    // Stop comes first so the worker's Stopped check sees it; only then does the join wait for the
    // worker to finish.
    state_->Session.Stop();
    if (state_->Worker.joinable())
        state_->Worker.join();
}
