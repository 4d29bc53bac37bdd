/*
 * Drives a Flash control that hosts the program's player movie. The constructor creates the
 * control, rejects it when its version is outside the accepted range, and routes the movie's calls
 * to FlashCall. FlashCall parses each request into fMovieState, the duration and the video size,
 * and tells the owner through NotifyState. Queries and commands reach the movie only while
 * fMovieState is 0 or more, so they do nothing until the movie has reported a state. SetUrl clears
 * what was known of the last stream and reloads the movie, with the stream in the movie's query.
 */
#include "playback/FlvPlayerU.h"

#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "platform/FlashControl.h"

#include <charconv>
#include <stdexcept>

namespace {

// The accepted range includes both ends; a control outside it is deleted, which leaves the player
// not ready.
constexpr int kOldestVersion = 0x000A0002; // 10.2
constexpr int kNewestVersion = 0x0013FFFF; // 19.65535

// The text between a value's first ">" and the "<" after it.
std::string AnswerValue(const std::string &answer)
{
    // Example: "<number>42</number>" gives "42". Text with no ">" gives an empty string, and text
    // with no "<" after the ">" gives everything after the ">".
    const auto open = answer.find('>');
    if (open == std::string::npos)
        return {};
    const auto close = answer.find('<', open + 1);
    return answer.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The whole text as an integer; `otherwise` for anything else.
int NumberOr(const std::string &text, int otherwise)
{
    // Example: "42" gives 42, while "42x", "", " 42" and a number too large for int each give
    // `otherwise`, because from_chars must consume the whole text without error.
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty() ? value : otherwise;
}

// Example: Between("x \"OnError\" y", "\"", "\"") gives "OnError". The search for `close` starts
// after `open`; when either is missing the result is empty.
std::string Between(const std::string &text, const std::string &open, const std::string &close)
{
    const auto start = text.find(open);
    if (start == std::string::npos)
        return {};
    const auto end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

} // namespace

std::string FlashMovieAddress(const std::string &movieFile, const std::string &address)
{
    const std::string base = "file://" + movieFile;
    if (!address.empty() && address[0] == '?')
        return base + address;
    static const std::string marker = "v=.flv&";
    const auto at = address.find(marker);
    if (at != std::string::npos && at + marker.size() < address.size())
        return base + "?" + address.substr(at + marker.size());
    return base + "?url=" + UrlEncode(address.substr(0, at));
}

TFlvPlayer::TFlvPlayer(QWidget *owner) : TPlayer(owner)
{
    // Runs before the control is created, so the fields are defined even if creation fails and the
    // constructor returns early.
    ResetState();
    setVisible(true);
    try {
        fFlash = new FlashControl(this);
    } catch (const std::runtime_error &e) {
        // There is no control library to fetch on this system: the engine
        // comes with the program.
        LogException("TFlvPlayer", e);
        return;
    }
    if (fFlash->FlashVersion() > kNewestVersion || fFlash->FlashVersion() < kOldestVersion) {
        WriteLog("TFlvPlayer: the Flash control's version does not match", true);
        delete fFlash;
        fFlash = nullptr;
        return;
    }
    // Fills the player and turns on full-screen in the movie; the sound settings wait until the
    // movie reports state 0.
    fFlash->setGeometry(rect());
    fFlash->setVisible(true);
    fFlash->SetBackgroundColor(0);
    fFlash->SetAllowFullScreen("true");
    // Captures this; the destructor clears the callback so the control can no longer call into a
    // player being destroyed.
    fFlash->OnFlashCall = [this](const std::string &request) { FlashCall(request); };
}

TFlvPlayer::~TFlvPlayer()
{
    if (fFlash)
        fFlash->OnFlashCall = nullptr;
}

void TFlvPlayer::resizeEvent(QResizeEvent *event)
{
    TPlayer::resizeEvent(event);
    if (fFlash)
        fFlash->setGeometry(rect());
}

// A movie state of -1 blocks Query and Command until the movie reports again, and a data rate of
// -1 makes BitRate ask again. Volume, mute and the URL are kept.
void TFlvPlayer::ResetState()
{
    fDuration = 0;
    fMovieState = -1;
    fDataRate = -1;
    fVideoWidth = fVideoHeight = 0;
    fHasVideo = false;
}

void TFlvPlayer::FlashCall(const std::string &request)
{
    const std::string name = Between(request, "\"", "\"");
    if (name == "OnStateChange") {
        // A state that is not a whole number is stored as -1, which stops queries and commands
        // until a valid state arrives.
        const int state = NumberOr(Between(request, "<string>", "</string>"), -1);
        fMovieState = state;
        // Volume and mute commands sent while the state was negative were dropped, so the stored
        // values are sent again here.
        if (state == 0) {
            // The movie is ready: it takes the sound settings now.
            SetMute(fMute);
            SetVolume(fVolume);
        } else if (state > 0) {
            NotifyState(state);
        }
    } else if (name == "OnRecvMetaData") {
        // Any property that is missing or not a number reads as 0.
        fDuration = QueryNumber("DURATION");
        fHasVideo = Query("HASVIDEO").find("true") != std::string::npos;
        if (fHasVideo) {
            fVideoHeight = QueryNumber("VIDEO_HEIGHT");
            fVideoWidth = QueryNumber("VIDEO_WIDTH");
            fMovieState = psVideoReady;
            NotifyState(psVideoReady);
        }
    } else if (name == "OnError") {
        // The control's failure reason and detail go to the player's failure fields before the
        // owner is told.
        FailReason = fFlash->errorReason();
        FailDetail = fFlash->errorDetail();
        NotifyState(psFailed);
    }
}

std::string TFlvPlayer::Query(const std::string &name)
{
    if (!fFlash || fMovieState < 0)
        return {};
    return GuardedCall("TFlvPlayer", [this, &name] {
        return fFlash->CallFunction(FlashRequest("getProperty", "<string>" + name + "</string>"));
    });
}

// Example: an answer of "<number>120</number>" gives 120; an empty answer (no movie) gives 0.
int TFlvPlayer::QueryNumber(const std::string &name) { return NumberOr(AnswerValue(Query(name)), 0); }

void TFlvPlayer::Command(const std::string &arguments)
{
    if (fFlash && fMovieState >= 0)
        GuardedCall("TFlvPlayer", [this, &arguments] { fFlash->CallFunction(FlashRequest("handleCmd", arguments)); });
}

void TFlvPlayer::SetUrl(const std::string &address)
{
    // An empty address or a missing control changes nothing, so the last URL and its failure state
    // remain.
    if (address.empty() || !fFlash)
        return;
    // Kept so that Play can restart the same stream.
    fUrl = address;
    FailReason = TMediaFailure::None;
    FailDetail.clear();
    // What the movie told of the last stream is not this one's.
    ResetState();
    const std::string movie = FlashMovieAddress(AppPath() + "Script/ovsf8.dat", address);
    GuardedCall("TFlvPlayer", [this, &movie] {
        if (fFlash->Movie() == movie)
            fFlash->SetMovie("file://"); // so that the same movie loads again
        fFlash->SetMovie(movie);
    });
}

// Resumes from a pause. Any other state of 0 or more reloads the stream, and -1 does nothing.
void TFlvPlayer::Play()
{
    if (fMovieState == psPaused)
        Command("<string>RESUME</string>");
    else if (fMovieState >= 0)
        SetUrl(fUrl);
}

void TFlvPlayer::Pause() { Command("<string>PAUSE</string>"); }

void TFlvPlayer::Stop()
{
    // Sent before the reset, because Command requires a movie state of 0 or more.
    Command("<string>STOP</string>");
    if (fFlash)
        GuardedCall("TFlvPlayer", [this] { fFlash->SetMovie("file://"); });
    ResetState();
}

int TFlvPlayer::Position() { return QueryNumber("PLAYPOSTIME"); }

void TFlvPlayer::SetPosition(int milliseconds)
{
    // Milliseconds become whole seconds by truncation: 90500 gives 90.
    Command("<string>STOP</string><number>" + std::to_string(milliseconds / 1000) + "</number>");
}

// Cached after the first useful answer: a DATARATE of "128" gives 128000. An answer of 0 stays
// below 1, so the next call asks again.
int TFlvPlayer::BitRate()
{
    if (fDataRate < 1)
        fDataRate = QueryNumber("DATARATE") * 1000;
    return fDataRate;
}

int TFlvPlayer::BufferingProgress() { return QueryNumber("BUFFERING_PROGRESS"); }

void TFlvPlayer::SetVolume(int value)
{
    // Stored so that a movie reporting state 0 can receive it again.
    fVolume = value;
    Command("<string>VOLUME</string><number>" + std::to_string(value) + "</number>");
}

void TFlvPlayer::SetMute(bool value)
{
    // Stored so that a movie reporting state 0 can receive it again.
    fMute = value;
    Command(std::string("<string>MUTE</string>") + (value ? "<true/>" : "<false/>"));
}

void TFlvPlayer::AfterShow()
{
    // Widened by a pixel, the control draws itself inside the window just shown.
    if (fFlash)
        fFlash->resize(fFlash->width() + 1, fFlash->height());
}
