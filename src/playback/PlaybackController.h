#pragma once
// All playback, with no window: the one player, the current station's
// record and addresses, the player's state codes turned into what the main
// window shows, failover between a station's addresses, reconnection of any
// stream that dropped after it played, the reason playing failed, the
// rating of user stations and the notification sounds. Windows reach it
// through TPlayCommands; the video window lends it a TVideoSurface.

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "playback/PlayCommands.h"
#include "playback/PlayHostU.h"
#include "playback/PlayerU.h"
#include "stations/RadioTextDB.h"

class QTimer;
class TPlayDisplay;
class TPlayListSource;
class TVideoSurface;
class TWaveOut;

// An address chosen by the user rather than a station: kept between runs.
struct TPlayAddress {
    char Kind = '0';
    std::string Address;
};

class TPlaybackController : public QObject, public TPlayCommands, public TPlayerHost {
    Q_OBJECT
public:
    explicit TPlaybackController(TPlayDisplay &display, QObject *parent = nullptr);
    ~TPlaybackController() override;

    // nullptr takes the surface back: the player, which lives in its panel,
    // goes with it.
    void SetVideoSurface(TVideoSurface *surface);

    // TPlayCommands
    void SetPlayList(TPlayListSource *list) override { list_ = list; }
    void PlayById(int id) override;
    void PlayMusicEntry() override;
    void PlayAddress(const std::string &addresses, const std::string &title, char kind) override;
    void PlayText(const std::string &text) override;
    void Play() override;
    void PlayPause() override;
    void Pause() override;
    void StopPlaying() override;
    void PlayNext(int flag) override;
    void PlayPrevious() override;
    void SetVolume(int value) override;
    void SetBalance(int value) override;
    void SetMuted(bool value) override;
    int Volume() const override { return volume_; }
    int Balance() const override { return balance_; }
    bool Muted() const override { return muted_; }
    bool IsPlaying() const override;
    bool HasDuration() const override;
    void SetSeeking(bool value) override { seeking_ = value; }
    void SeekTo(double fraction) override;
    double ProgressFraction() const override;
    int CurPlayID() const override { return curPlayId_; }

    // The current item.
    void SetCurPlayID(int id) { curPlayId_ = id; }
    // The user's address, empty when a station or music entry is current.
    TPlayAddress UserAddress() const;
    void SetUserAddress(const TPlayAddress &address);
    std::string CurrentTitle() const;
    // The current item's address in use; empty when there is none.
    std::string CurrentAddress() const override;
    // The stream's own title of what it plays now (its ICY title); empty
    // when the player has none.
    std::string StreamTitle() const;
    // The stream title shown with the name: followed once a second while
    // something plays, empty while nothing does.
    const std::string &ShownStreamTitle() const { return streamTitle_; }
    // The play-state face shown: 0 opening, 1 playing, 2 paused, 3 stopped.
    int PlayFace() const { return face_; }
    const std::vector<std::string> &Addresses() const { return addresses_; }
    int AddressIndex() const { return addressIndex_; }
    const TRadioTable &Record() const { return rblData; }

    // Settings.
    void SetReconnect(bool on, int retryLimit, int retryDelay);
    void EnableSounds(bool on);
    bool SoundsOn() const { return wave_ != nullptr; }
    void SetVideoFormVisible(bool on) { videoFormVisible_ = on; }

    // State of the reconnection, for the main window and tests.
    int RetryCountdown() const { return retryCountdown_; }
    int RetryCount() const { return retryCount_; }
    bool HasPlayed() const { return hasPlayed_; }

Q_SIGNALS:
    // Each state code of the player, after playback has reacted to it.
    void StateCodeHandled(int code);
    void PlayFaceChanged(int face);
    void VolumeChanged(int volume);
    // The stream's now-playing title changed (empty: it has none any more).
    void StreamTitleChanged(const std::string &title);

protected:
    // TPlayerHost
    QWidget *PlayerPanel() override;
    void BeginOpen() override;
    void PlayerNotReady() override;
    void ApplySound(TPlayer &player) override;
    void EnableCheckTimer() override;
    void StateChange(TPlayer *sender, int newState) override;
    void OpenFailed(const std::exception &e) override;
    void AddressUnreachable(const std::string &why) override;

private:
    bool LoadStation(int id);
    void OpenMusicEntry();
    void PlayListItem(int id);
    void PassOverMissingEntry(const std::string &path);
    void ReportFailureLater(TMediaFailure reason);
    void Failed(TMediaFailure reason, const std::string &detail);
    void ShowFailure(const std::string &why, const std::string &detail);
    void NextMusicEntry(bool failed);
    bool EntryWasHeard(bool failed) const;
    void MarkStationFailed();
    void tmrCheckTimer();
    void ShowProgress(TPlayer &player);
    void CountDownRetry();
    void ShowPlaying();
    void ShowStopped();
    void ShowSpeed();
    void TakeClipInformation();
    void UpdateStatistics();
    void FailOver(bool failed);
    void ShowNameOfAddress();
    void ShowLocalClipInformation();
    void ShowTitle(const std::string &title, const std::string &hint);
    void ShowPlayState(int face);
    void FollowStreamTitle();
    void ForgetStreamTitle();
    std::string WithStreamTitle(const std::string &title) const;
    bool VideoWanted() const;
    void ShowVideo();
    void PlaySound(const std::string &name, bool looped);
    void StopSound();
    void SaveUserRecord();

    TPlayDisplay &display_;
    TVideoSurface *surface_ = nullptr;
    TPlayListSource *list_ = nullptr;
    TRadioTable rblData;
    QTimer *tmrCheck = nullptr;
    std::unique_ptr<TWaveOut> wave_;

    int curPlayId_ = 0;
    char itemKind_ = '0'; // the kind the current item was chosen with, for its retries
    int openSerial_ = 0;  // counts openings, so a late failure report finds its own
    // The music entry where a run of failures began: reaching it again ends
    // the run, as every entry has failed once.
    std::string musicFailStart_;
    std::chrono::steady_clock::time_point playingSince_; // when the current item first played
    std::vector<std::string> addresses_;
    int addressIndex_ = 0;
    int volume_ = 100;
    int balance_ = 0;
    bool muted_ = false;
    double startTime_ = 0;
    bool stoppedByUser_ = false;
    bool hasPlayed_ = false;
    int retryCountdown_ = 0;
    int retryCount_ = 0;
    bool reconnect_ = true;
    int retryLimit_ = 99;
    int retryDelay_ = 3;
    bool videoFormVisible_ = true;
    bool seeking_ = false;
    int face_ = 3;
    std::string streamTitle_;
    std::string shownTitle_, shownHint_; // the name last shown, without the stream title
};
