#pragma once
// The RealPlayer control as the Real player sees it: a source address, the
// Do* transport calls, Get* reads in milliseconds and bits per second, play
// states 0 to 4 and the clip's events. It plays through a Windows Media
// control of its own (one media engine), and reads Real metafiles (".ram",
// ".rpm", ".pls" lists of addresses) itself, as the engine steps through no
// list. It never shows a dialog: errors arrive as OnErrorMessage.

#include <QWidget>

#include "platform/MediaFailure.h"

#include <functional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class WMPControl;

// The addresses a metafile lists: a "[playlist]" file's "FileN=" values in
// the order of N, otherwise every line holding "://" that is no comment.
std::vector<std::string> MetafileEntries(const std::string &text);
// Whether the address names a metafile, by its extension (before any query).
bool IsRealMetafile(const std::string &address);

class RealControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int rpsStopped = 0;
    static constexpr int rpsContacting = 1;
    static constexpr int rpsBuffering = 2;
    static constexpr int rpsPlaying = 3;
    static constexpr int rpsPaused = 4;

    // Throws std::runtime_error when there is no media engine or it cannot
    // play RTSP, the Real streams' own protocol.
    explicit RealControl(QWidget *parent);
    ~RealControl() override;
    // Whether a control can be made here; the answer is kept once it is yes.
    static bool Creatable();

    // A local path reads back as "file://" and the path.
    const std::string &Source() const { return source_; }
    // Takes an address (an empty one unloads); DoPlay loads and starts it.
    void SetSource(const std::string &address);
    // "ImageWindow": the control shows the clip's picture only, which is all
    // it ever shows.
    void SetControls(const std::string &controls) { controls_ = controls; }
    void SetVolume(int volume); // 0 to 100
    void SetMute(bool mute);
    void DoPlay();
    void DoPause();
    void DoStop();
    // The next or previous address of a metafile.
    void DoNextItem();
    void DoPrevItem();
    bool CanPause() const;
    int GetPlayState() const { return playState_; }
    int GetPosition() const; // milliseconds
    void SetPosition(int milliseconds);
    int GetLength() const; // milliseconds; 0 for live streams
    int GetClipWidth() const;
    int GetClipHeight() const;
    int GetBandwidthCurrent() const; // the clip's bits per second
    int GetBandwidthAverage() const; // bits per second arriving from the network
    void SetFullScreen();
    void SetOriginalSize();
    bool GetFullScreen() const;

    // Why the last clip failed, for OnErrorMessage's receiver.
    TMediaFailure errorReason() const { return failure_; }
    const std::string &errorDetail() const { return failureDetail_; }

    std::function<void(int state)> OnPlayStateChange;
    std::function<void(int flags, int percent)> OnBuffering;
    std::function<void(const std::string &text)> OnErrorMessage;
    std::function<void(const std::string &text)> OnTitleChange;
    std::function<void(const std::string &text)> OnAuthorChange;
    std::function<void(const std::string &text)> OnCopyrightChange;
    std::function<void(const std::string &shortName, const std::string &url)> OnClipOpened;
    std::function<void()> OnClipClosed;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetState(int state);
    void Fail(TMediaFailure failure, const std::string &detail);
    void OpenStateChange(int state);
    void PlayStateChange(int state);
    void MediaError();
    void PlayEntry(size_t index);
    void LoadMetafile(const std::string &address);
    void TakeMetafile(const std::string &text, const std::string &address);

    WMPControl *wmp_ = nullptr;
    QNetworkAccessManager *network_ = nullptr;
    std::string source_;
    std::string controls_;
    std::vector<std::string> entries_; // what the source plays: itself, or a metafile's list
    size_t entry_ = 0;
    bool playRequested_ = false; // DoPlay came since the source was set
    bool entryLoaded_ = false;   // the current entry went to the engine
    int playState_ = rpsStopped;
    bool clipOpening_ = false; // the current clip began to load
    bool clipOpen_ = false;
    int loads_ = 0; // a metafile fetched for an older source is dropped
    TMediaFailure failure_ = TMediaFailure::None;
    std::string failureDetail_;
};
