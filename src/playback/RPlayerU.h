#pragma once
// The Real player: the player contract on a RealPlayer control, for Real
// streams and files (RTSP, RealMedia, Real metafiles, ".m4a" and the like).

#include "playback/PlayerU.h"

class RealControl;

class TRPlayer : public TPlayer {
    Q_OBJECT
public:
    // Without a control (its creation failed) every operation does nothing
    // and IsReady answers false.
    explicit TRPlayer(QWidget *owner);
    ~TRPlayer() override;

    void SetBalance(int value) override;
    void SetVolume(int value) override;
    void SetMute(bool value) override;
    int Position() override;
    void SetPosition(int milliseconds) override;
    void SetUrl(const std::string &address) override;
    int BitRate() override;
    int BufferingProgress() override { return fBuffering; }
    int ClipHeight() override;
    int ClipWidth() override;
    bool FullScreen() override;
    void SetFullScreen(bool value) override;
    bool CanPause() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    bool IsReady() override { return fReal != nullptr; }
    bool HasVideo() override;

    RealControl *Control() const { return fReal; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlayStateChange(int state);
    void ClipOpened(const std::string &shortName);
    void ErrorMessage();
    // Posts a play-state code unless the player is quiet.
    void Post(int code);
    template <class F>
    auto Guarded(F &&call);

    RealControl *fReal = nullptr;
    int fBuffering = 0;
    // Set while an address loads: the stops and contacts of unloading and
    // reloading are not the host's business.
    bool fQuiet = false;
};
