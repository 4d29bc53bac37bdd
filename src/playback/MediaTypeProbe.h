#pragma once
// What a web address answers before it is opened as a page: most addresses
// users paste without an extension (http://host:8000/, /stream, /live) are
// plain streams, which play far better, and for a fraction of the memory,
// through the Windows Media player than through a browser page.

#include <QObject>

#include <functional>
#include <memory>
#include <string>

struct TMediaProbeResult {
    bool Media = false;       // an audio or video stream, or a playlist of one
    std::string ContentType;  // as the last answer gave it, lower-cased, without parameters
    std::string PlayAddress;  // what to play: the address, or a playlist's first entry
    std::string Error;        // why nothing was learnt (the page is opened then)
    bool Unreachable = false; // no connection could be made: there is no page either
};

// Audio and video types (and Ogg); playlists are told apart below.
bool IsMediaContentType(const std::string &type);
// M3U, PLS, ASX and the like: their text names the stream.
bool IsPlaylistContentType(const std::string &type);
// The stream a playlist names: HLS is a stream itself (the address plays),
// otherwise its first entry; empty when it names none.
std::string PlaylistStream(const std::string &address, const std::string &text);

// Asks the address on a worker thread and reports on the GUI thread; the
// report never comes after the probe is destroyed, and destroying it breaks
// the request off at once. Bounded: 5 s to connect, 8 s in all, 10 redirects.
class TMediaTypeProbe : public QObject {
    Q_OBJECT
public:
    TMediaTypeProbe(const std::string &address, std::function<void(const TMediaProbeResult &)> done);
    ~TMediaTypeProbe() override;

    // The same on the calling thread, for tests.
    static TMediaProbeResult Ask(const std::string &address);

private:
    struct TState;
    std::shared_ptr<TState> state_;
};

// Whether an address is asked before it is opened as a page: http and https only.
bool IsProbedAddress(const std::string &address);
