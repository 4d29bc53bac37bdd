#pragma once
// The Shockwave Flash control with its player movie, as the Flash player
// sees them: a movie address ("file://" the movie file "?" the movie's
// query), external-interface requests in XML both ways, and the movie's
// calls OnStateChange, OnRecvMetaData and OnError. The movie is ours: the
// movie file ("Script/ovsf8.dat") describes it, and it plays the stream its
// query names through a Windows Media control of its own (one media engine),
// so FLV, RTMP and HLS play wherever the engine plays them.
//
// The movie's query takes "url" (the stream address, URL-encoded), or
// "streamer" (an RTMP application) with "file" (the stream in it), or "file"
// alone.

#include <QWidget>

#include "platform/MediaFailure.h"

#include <functional>
#include <string>
#include <vector>

class WMPControl;

// An external-interface request: `<invoke name="NAME" returntype="xml">
// <arguments>ARGUMENTS</arguments></invoke>`, without line breaks.
std::string FlashRequest(const std::string &function, const std::string &arguments);

// One argument of a request: "string", "number", "true" or "false", and the
// text of a string or number.
struct TFlashArgument {
    std::string Type;
    std::string Value;
};
// The function a request names (between its first two double quotes) and its
// arguments; false for a request of another shape.
bool ParseFlashRequest(const std::string &request, std::string &function, std::vector<TFlashArgument> &arguments);

// The stream a movie query names; empty when it names none.
std::string MovieStreamAddress(const std::string &query);

// Whether the file is a movie this control runs.
bool IsPlayerMovie(const std::string &path);

class FlashControl : public QWidget {
    Q_OBJECT
public:
    // The Flash version the control answers: 11.2.
    static constexpr int Version = 0x000B0002;

    // Movie states the movie reports (the player contract's numbering).
    static constexpr int msReady = 0;
    static constexpr int msConnecting = 3;
    static constexpr int msBuffering = 4;
    static constexpr int msStopped = 5;
    static constexpr int msPaused = 6;
    static constexpr int msPlaying = 7;
    static constexpr int msEnded = 10;

    // Throws std::runtime_error when there is no media engine.
    explicit FlashControl(QWidget *parent);
    ~FlashControl() override;

    int FlashVersion() const { return Version; }
    const std::string &Movie() const { return movie_; }
    // "file://" alone unloads the movie; a movie address starts it.
    void SetMovie(const std::string &address);
    int BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(int color);
    const std::string &AllowFullScreen() const { return allowFullScreen_; }
    void SetAllowFullScreen(const std::string &value) { allowFullScreen_ = value; }

    // Answers the movie's functions "getProperty" (a value as "<number>",
    // "<string>", "<true/>" or "<false/>") and "handleCmd" ("<undefined/>");
    // an empty answer for a request it does not understand.
    std::string CallFunction(const std::string &request);
    // The movie's calls, as requests in the same XML.
    std::function<void(const std::string &request)> OnFlashCall;

    // Why the stream failed, for OnError's receiver.
    TMediaFailure errorReason() const { return failure_; }
    const std::string &errorDetail() const { return failureDetail_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The movie's calls reach the player from the event loop, as the control
    // raises its events.
    void Raise(const std::string &function, const std::string &arguments = {});
    void RaiseState(int state);
    void MovieError(TMediaFailure failure, const std::string &detail);
    void OpenStateChange(int state);
    void PlayStateChange(int state);
    std::string Property(const std::string &name) const;
    bool Command(const std::vector<TFlashArgument> &arguments);

    WMPControl *wmp_ = nullptr;
    std::string movie_;
    int backgroundColor_ = 0xFFFFFF;
    std::string allowFullScreen_ = "false";
    bool running_ = false; // a movie is loaded
    // The stream of the current movie began to load, was opened, and its
    // metadata went to the movie's host.
    bool clipOpening_ = false;
    bool clipOpen_ = false;
    bool metaDataSent_ = false;
    int loads_ = 0;        // calls queued for an older movie are dropped
    TMediaFailure failure_ = TMediaFailure::None;
    std::string failureDetail_;
};
