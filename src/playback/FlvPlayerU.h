#pragma once
// The Flash player: the player contract on a Flash control running the
// program's player movie ("Script/ovsf8.dat"), for FLV, RTMP, HDS and HLS
// streams. Commands and queries go to the movie as XML requests; the movie
// answers with its own state numbers.

#include "playback/PlayerU.h"

class FlashControl;

// The movie's address for a stream address: the movie file's address and the
// movie's query, which is the address itself when it begins with "?", the
// text after "v=.flv&" when the address holds that marker with text after it,
// and otherwise "?url=" and the URL-encoded address (without such a marker).
std::string FlashMovieAddress(const std::string &movieFile, const std::string &address);

class TFlvPlayer : public TPlayer {
    Q_OBJECT
public:
    // Without a control every operation does nothing and IsReady answers false.
    explicit TFlvPlayer(QWidget *owner);
    ~TFlvPlayer() override;

    void SetBalance(int value) override { fBalance = value; }
    void SetVolume(int value) override;
    void SetMute(bool value) override;
    int Position() override;
    void SetPosition(int milliseconds) override;
    void SetUrl(const std::string &address) override;
    int BitRate() override;
    int BufferingProgress() override;
    int ClipHeight() override { return fVideoHeight; }
    int ClipWidth() override { return fVideoWidth; }
    bool FullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    bool CanPause() override { return fMovieState == 7; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override {}
    void Previous() override {}
    bool IsReady() override { return fFlash != nullptr; }
    bool HasVideo() override { return fHasVideo; }
    void AfterShow() override;

    FlashControl *Control() const { return fFlash; }
    int MovieState() const { return fMovieState; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ResetState();
    void FlashCall(const std::string &request);
    // A running movie answers (the whole answer); without one queries answer
    // empty and commands are not sent.
    std::string Query(const std::string &name);
    int QueryNumber(const std::string &name);
    void Command(const std::string &arguments);

    FlashControl *fFlash = nullptr;
    int fMovieState = -1;
    int fDataRate = -1;
    int fVideoWidth = 0;
    int fVideoHeight = 0;
    bool fHasVideo = false;
};
