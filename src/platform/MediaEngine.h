#pragma once
// The media engine behind the Windows Media control, as the control drives
// it: load, stop, pause, sound, seeking, and the clip's life as a queue of
// events. An engine lives in a plug-in library of its own (see
// MediaEngineLoader.h), so that nothing of it is in the process before
// something is to play. Only standard types cross the library boundary.

#include <functional>
#include <map>
#include <string>

struct TMediaEngineOptions {
    std::string AudioOutput; // the engine's audio output ("pulse", "null"); empty: its own choice
    int NetworkTimeout = 10; // seconds a connection may stay silent before the clip fails
    bool Video = true;       // false: no display; video is decoded for its size only

    bool operator==(const TMediaEngineOptions &) const = default;
};

// How a clip ended.
struct TClipEnd {
    enum TReason { Eof, Stop, Error } Reason = Eof;
    bool Unsupported = false; // the engine knows no format for the content
    std::string ErrorText;    // the engine's words for its error code; empty when none
};

struct TEngineEvent {
    enum TKind {
        None,
        Opening,          // a load started: connecting
        Opened,           // the clip is open: Clip() holds its length, size and tags
        Started,          // the first audio or video went out (again, after a seek)
        Ended,            // End tells how
        Message,          // the engine's words about what it does; MessageIsError for errors
        PlayStateChanged, // paused changed
        TagsChanged,
    };
    TKind Kind = None;
    TClipEnd End;
    std::string MessageText; // "<part of the engine>: <text>"
    bool MessageIsError = false;
};

// What the engine knows of the current clip; zero while unknown.
struct TClipProperties {
    bool Paused = false;
    int BufferingPercent = 0; // how full the stream's queue is
    bool Seekable = false;
    double Duration = 0;       // seconds
    double AudioBitrate = 0;   // bits per second, as measured
    double VideoBitrate = 0;
    double DeclaredBitrate = 0; // as the container declares it
    int Width = 0;
    int Height = 0;
    std::map<std::string, std::string> Tags; // keys lower-cased; ICY headers as "icy-name", "icy-br", "icy-title"
};

class TMediaEngine {
public:
    virtual ~TMediaEngine() = default;

    // Called on an engine thread whenever events wait; the owner then takes
    // them with NextEvent on its own thread. Set once, before loading.
    virtual void SetWakeup(std::function<void()> wakeup) = 0;
    // The next waiting event; false when none waits. Clip() is up to date
    // with the events taken so far.
    virtual bool NextEvent(TEngineEvent &event) = 0;
    virtual const TClipProperties &Clip() const = 0;
    // Forgets what is known of the clip (not the pause flag).
    virtual void ResetClip() = 0;

    // The native window video goes into; 0 for none.
    virtual void SetVideoWindow(unsigned long long window) = 0;
    virtual void SetUnscaled(bool value) = 0; // video at its own size

    // Replaces the current clip by the address, a URL or a local path.
    virtual void Load(const std::string &address) = 0;
    virtual void Stop() = 0;
    virtual void SetPaused(bool value) = 0;
    virtual void SetMute(bool value) = 0;
    virtual void SetVolume(double amplitude) = 0; // 0 (silence) to 1 (the clip as it is)
    virtual void SetBalance(double balance) = 0;  // -1 (left only) to 1 (right only)
    virtual double Position() const = 0;          // seconds
    virtual void Seek(double seconds) = 0;
    // Whether the clip's playlist has an entry step entries away, and going there.
    virtual bool HasEntry(int step) const = 0;
    virtual void StepEntry(int step) = 0;
    virtual double ArrivalRate() const = 0; // bytes per second arriving from the network
    // Whether the engine has a source for addresses of this scheme ("rtsp").
    virtual bool CanOpen(const std::string &scheme) const = 0;
    // How the next loads fetch streams: through an HTTP proxy ("host:port";
    // empty: none) and holding bufferSeconds of content ahead (0: the
    // engine's own amount).
    virtual void SetNetwork(const std::string &httpProxy, int bufferSeconds) = 0;
};

// The one function a plug-in exports, by this name: a new engine, or nullptr
// with the reason in error.
#define ORVANE_MEDIA_ENGINE_FACTORY "OrvaneCreateMediaEngine3"
using TMediaEngineFactory = TMediaEngine *(*)(const TMediaEngineOptions &options, std::string &error);
