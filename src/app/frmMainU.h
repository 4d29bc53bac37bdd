#pragma once
// The main window: the small skinned control panel. Its face, outline and
// button looks come from the skin; this class runs what the buttons, sliders,
// labels, menus and the tray icon do, keeps the channel pages, and owns the
// settings at start and shutdown.

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/TimedActions.h"
#include "app/UserSettings.h"
#include "app/frmVideoU.h"
#include "listwindow/PlayListWindow.h"
#include "playback/PlayDisplay.h"
#include "playback/PlaybackController.h"
#include "appearance/SkinFace.h"

class GlobalHotkeys;
class TTalkingClock;
class TfrmOptions;
class TWordSpeaker;
class TfrmAdjustTime;
class TfrmBulletin;
class TfrmUpdateData;
class TInfoBar;
class TUpdateNotifier;
struct TUpdateTargets;
class TfrmFileInfo;
class TfrmRecorder;
class TfrmTask;
struct TPlanTargets;

class QAction;
class QMenu;
class QMimeData;
class QSystemTrayIcon;
class QTimer;
class TChannelLabel;
class TDigitsPanel;
class TScrollLabel;
class TfrmPlayList;


class TfrmMain : public QWidget, public TPlayDisplay, public TPlayListHost, public TVideoWindowOwner {
    Q_OBJECT
public:
    TfrmMain();
    ~TfrmMain() override;

    TfrmPlayList *PlayListWindow() const { return frmPlayList_.get(); }
    // The file information window, made on first use (the music list and the
    // recorder open it).
    TfrmFileInfo &FileInfoWindow();

    // What the station list window asks of this window.
    QRect MainWindowRect() const override { return geometry(); }
    void MoveMainWindow(const QPoint &topLeft) override { move(topLeft); }
    void SetChannelFromTree(int number, int id, const std::string &hint) override;
    void PlayListHidden() override { update(); }
    void ChannelsChanged() override { LoadChannels(); }
    void MainKeyPress(QKeyEvent *event) override;

    void LoadSettings();
    void SaveSettings();
    // Offers the downloaded upgrade and hands over to it.
    void LaunchUpgrade();
    // A downloaded program in "temp/bin/" is newer than this one.
    bool UpgradeReady() const;
    // The update reports and the info bar (frmMainUpdate.cpp).
    TUpdateNotifier &Updates() const { return *updates_; }
    TInfoBar *InfoBar() const { return pbInfoBar; }
    // The bulletin while one shows; it frees itself when closed.
    TfrmBulletin *BulletinWindow() const;
    // The manual update window, made on first use and kept; nullptr before.
    TfrmUpdateData *UpdateDataWindow() const { return frmUpdateData_; }
    // The manual update window, modal, with `package` in its address box;
    // on Update the station list window installs what it names.
    void ManualUpdateDialog(const std::string &package);
    void BringToFront() override;
    void SetAlwaysOnTop(bool on);
    void SetTrayAnimation(bool on);
    void SetTrayIconVisible(bool on);
    void ShowBalloon(const std::string &text);

    // What playback shows here.
    void SetStateText(const std::string &text) override;
    void SetSpeedText(const std::string &text) override;
    void SetElapsedText(const std::string &text) override;
    void SetElapsedDigits(const std::string &text) override;
    void ShowName(const std::string &title, const std::string &hint) override;
    void ShowPlayState(int face) override;
    // The state text of the play state shown, in the current language.
    void RetranslateStateText();
    void SetTrayActive(bool active, int intervalMs) override;
    void PlaceProgressThumb(double fraction) override;
    bool MainWindowShown() const override { return isVisible(); }
    void SetMemoryTrimCountdown(int ticks) override { timedActions_.SetMemoryTrimCountdown(ticks); }
    int InfoBarCountdown() const override { return timedActions_.InfoRotationCountdown(); }
    void SetInfoBarCountdown(int ticks) override { timedActions_.SetInfoRotationCountdown(ticks); }

    void PlaceVolumeThumb(double fraction);
    void PlaceBalanceThumb(double fraction);
    void ChangeVolume(int delta);

    // Channels: ten labels showing one page of the numbers 1 to 90.
    void ShowChannelPage(int first);
    void LoadChannels();
    void PageUp();
    void PageDown();
    void PlayChannel(int index); // 0 to 9
    std::string ChannelCaption(int index) const;
    int ChannelTag(int index) const;
    std::string ChannelHint(int index) const;

    // Recording runs in the recorder window, which the first start or the
    // menu makes and keeps; it records while hidden. The record button, the
    // timed recording and the task list start and stop it through these.
    bool IsRecording() const;
    void StartRecording();
    void StopRecording();
    void ToggleRecording();
    TfrmRecorder &RecorderWindow();
    // The task window, made on first use and kept.
    TfrmTask &TaskWindow();
    // The time the one-second tick goes by; tests set one of their own.
    void SetClock(std::function<TDateTime()> clock) { clock_ = std::move(clock); }

    // Runs what a button slot does on release; its hint while the mouse rests on it.
    void SlotClick(int slot);
    std::string SlotHint(int slot) const;

    // Loads a skin from the skins menu and shows the window; a skin that
    // fails to load is reported and the look stays as it was.
    bool SelectSkin(const std::string &name);
    bool SkinLoaded() const { return skinLoaded_; }
    const TSkin &Skin() const { return skin_; }
    const TMainFaceState &Face() const { return face_; }

    // The close button: asks (unless told not to) and hides to the tray or exits.
    void CloseButton();
    void DropItem(const QMimeData &data) override;
    // Switches to music mode and plays the music list's first entry.
    void PlayCurrentMusicEntry();
    void PlayFilesAsMusic(const std::vector<std::string> &files);
    void nOpenFilesClick();
    void nOpenDirectoryClick();

    void nShowClick();
    void nHideClick();
    void nHideAllClick();
    void nPlayClick();
    void nStopClick();
    void nPreviewClick();
    void nNextClick();
    void nPauseClick();
    void nMuteClick();
    void nIncVolClick();
    void nDecVolClick();
    void nSwitchModeClick();
    void nAboutClick();
    void nAdjustTimeClick();

    // The options dialog, made on first use and kept; a page index of 0 or
    // more selects that page.
    void OpenOptions(int page);
    TfrmOptions *OptionsWindow() const { return frmOptions_; }
    // What the options dialog's Apply changes: every option it edits and
    // the hotkeys, in effect at once.
    void ApplyOptions(const TUserSettings &options);

    // Global hotkeys: registered from start (when enabled) to shutdown and
    // again on every change.
    void SetHotkeysEnabled(bool on);
    void RegisterHotkeys();
    void UnregisterHotkeys();
    // A global hotkey was pressed: the first entry with that combination acts.
    void HotkeyPressed(int modifiers, int virtualKey);
    // Ctrl and a key while this window (or the list window) has the focus:
    // the first entry with that key acts, whatever its modifiers. True when
    // one did.
    bool CtrlKeyPressed(int virtualKey);
    // What the last registration could not do, one line each (refused
    // combinations, two actions on one key); empty when all is well.
    const std::string &HotkeyReport() const { return hotkeyReport_; }
    // Why there are no global hotkeys at all (no X11); empty when there are.
    std::string HotkeysUnavailable() const;
    // The timed shut-down: the countdown window, then, unless cancelled, the
    // program's own shutdown and the computer switched off.
    void TimedShutDown();
    // The talking clock: on demand it first checks that the language has its
    // words; one announcement at a time, the player muted meanwhile when the
    // settings say so.
    void SpeakTimeOnDemand();
    void SpeakTime();
    // Ends an announcement under way (the program is closing).
    void StopTalkingClock();
    bool Speaking() const { return talkingClock_ != nullptr; }
    // Tests hear the words through a speaker of their own.
    void SetSpeakerFactory(std::function<std::unique_ptr<TWordSpeaker>()> factory) { speakerFactory_ = std::move(factory); }

    // The play-state face last shown (0 opening, 1 playing, 2 paused, 3 stopped)
    // and the tray animation the tray icon follows.
    int PlayStateFace() const { return face_.PlayState; }
    bool TrayActive() const { return trayActive_; }
    int TrayInterval() const { return trayInterval_; }
    bool TrayAnimating() const;

    // False when the settings ask to start hidden in the tray, or no skin loaded.
    bool ShowAtStart() const { return showAtStart_; }
    TfrmOrvaneVideo *VideoWindow() const { return frmOrvaneVideo_.get(); }
    TPlaybackController &Playback() const { return *playback_; }
    const TUserSettings &Settings() const { return settings_; }
    QMenu *MainMenu() const { return pmMainMenu; }
    QSystemTrayIcon *TrayIcon() const { return tiTray; }

    // Addresses of our web sites, opened by menu entries and dialogs.
    std::string SiteUrl, Site2Url, SearchDataUrl, QuestionUrl, SubmitRadioUrl;
    // Station data packages the update server offers, separated by "||".
    std::string DataSources;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // True (and said) when an entry earlier in the order has the same combination.
    bool SharesCombination(size_t orderIndex);
    void RegisterHotkey(int entry);
    void RunHotkey(int entry, bool global);
    void CreateUserIniFromShipped();
    // The chosen skin, else the default skin, else the built-in face.
    bool LoadStartSkin(const std::string &name);
    // The saved places of both windows, brought onto the screens there are.
    void PlaceOnScreens();
    void CreateDisplays();
    void CreateMenu();
    void CreateTray();
    void ApplyFace();
    void SyncFaceState();
    void FillSkinsMenu();
    TTimedTargets TickTargets();
    // What starting and stopping a task does here.
    TPlanTargets PlanTargets();
    void CreateUpdates();
    TUpdateTargets UpdateTargets();
    void AddUpdateTickTargets(TTimedTargets &t);
    // "&Update Data..." and "Up&grade.." are disabled while theirs run.
    void EnableUpdateEntries();
    void PlaceInfoBar();
    void StopUpdates();
    void tmrCheckTimer();
    void tmrDelayTimer();
    void tiTrayClick();
    void tiTrayDblClick();
    void UpdateTrayIcon();
    void UpdateTrayAnimation();
    void NextTrayFrame();
    // Stops, saves and hides everything; the program ends afterwards.
    void RunShutdown();

    // Mouse on the face.
    int TrackAt(QPoint at) const;
    void SliderMoved(int kind);
    void SliderReleased(int kind);
    void StartVolumeRepeat();
    void StopVolumeRepeat();
    void ShowVolumeLabel(bool on);
    void UpdateHint(QPoint at);
    bool MusicMode() const;
    // Hiding to the tray can be undone: there is an icon and a tray shows it.
    bool TrayReachable() const;
    // The list window hides and minimises with this window and comes back with it.
    void TakeListAlong(bool mainShown);
    bool ListVisible() const;

    TUserSettings settings_;
    TTimedActions timedActions_;
    TSkin skin_;
    TMainFaceState face_;
    // Declared in this order so that each goes before what it uses: the list
    // window plays through playback, the video window lends it its panel.
    std::unique_ptr<TPlaybackController> playback_;
    std::unique_ptr<TfrmOrvaneVideo> frmOrvaneVideo_;
    std::unique_ptr<TfrmPlayList> frmPlayList_;
    std::unique_ptr<TUpdateNotifier> updates_;
    TInfoBar *pbInfoBar = nullptr;
    QAction *nUpdateData = nullptr, *nUpgrade = nullptr;
    // Made on first use and kept.
    TfrmFileInfo *frmFileInfo_ = nullptr;
    TfrmRecorder *frmRecorder_ = nullptr;
    TfrmTask *frmTask_ = nullptr;
    TfrmUpdateData *frmUpdateData_ = nullptr;
    QPointer<TfrmBulletin> frmBulletin_;
    std::function<TDateTime()> clock_ = NowDateTime;

    TScrollLabel *slblRadioName = nullptr, *slblState = nullptr, *slblSpeed = nullptr;
    TScrollLabel *slblElapsed = nullptr, *slblClock = nullptr, *slblVolume = nullptr;
    TDigitsPanel *dpElapsed = nullptr, *dpClock = nullptr;
    std::array<TChannelLabel *, 10> lblNum{};
    QTimer *tmrCheck = nullptr;
    QTimer *tmrDelay = nullptr;
    QTimer *tmrTrayFrame = nullptr;
    QSystemTrayIcon *tiTray = nullptr;
    QMenu *pmMainMenu = nullptr, *pmTreeMenu = nullptr, *nSkins = nullptr, *nLanguage = nullptr;
    QAction *nAlwaysOnTop = nullptr, *nShowPlayList = nullptr, *nSwitchMode = nullptr, *nMute = nullptr;
    QAction *nHide = nullptr, *nShow = nullptr;

    bool skinLoaded_ = false;
    bool showAtStart_ = true;
    bool listShownWithMain_ = false; // the list window comes back when this window shows
    bool closing_ = false;
    bool shuttingDown_ = false; // the timed shut-down's countdown is open
    TTalkingClock *talkingClock_ = nullptr; // the announcement under way; it frees itself
    std::function<std::unique_ptr<TWordSpeaker>()> speakerFactory_;
    TfrmAdjustTime *frmAdjustTime_ = nullptr; // made on first use and kept
    TfrmOptions *frmOptions_ = nullptr;       // made on first use and kept
    std::unique_ptr<GlobalHotkeys> hotkeys_;
    std::string hotkeyReport_;
    bool hideAll_ = false;
    bool trayMenuPending_ = false;
    bool trayActive_ = false;
    int trayInterval_ = 0;
    int trayFrame_ = 0;
    bool windowDrag_ = false;
    QPoint dragOrigin_;
    std::string hint_;
};
