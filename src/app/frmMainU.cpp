/*
 * The main window is a frameless face painted by the skin. It holds sliders and button slots
 * hit-tested by mouse position, ten channel labels, scrolling text and digit displays, the main
 * and station menus, and the tray icon. The constructor builds the displays, timers, menus and
 * tray, then the playback controller and the play list window. LoadSettings then restores the
 * skin, placement and player state and starts the one-second tick that drives timed actions.
 * Playback reports through setters such as SetStateText and ShowName, and face_ is refreshed from
 * playback before each paint. Secondary windows are made on first use and kept, and closing, timed
 * shut down and upgrade all finish through RunShutdown, which closing_ lets run once.
 */
#include "app/frmMainU.h"

#include "platform/Browser.h"
#include "platform/FolderPicker.h"
#include "appearance/MessageBoxes.h"
#include "core/Funs.h"
#include "core/QtConvert.h"
#include "core/GlobalUnit.h"
#include "app/Hints.h"
#include "app/Upgrade.h"
#include "app/UpdateNotify.h"
#include "app/frmAdjustTimeU.h"
#include "app/frmFileInfoU.h"
#include "app/frmOpenUrlU.h"
#include "app/frmRecorderU.h"
#include "app/frmShutDownU.h"
#include "app/frmTaskU.h"
#include "schedule/PlanListU.h"
#include "schedule/TalkingClockU.h"
#include "platform/SystemShutdown.h"
#include "app/frmAboutU.h"
#include "app/frmCloseU.h"
#include "core/LogU.h"
#include "appearance/BuiltInSkin.h"
#include "appearance/LanguageU.h"
#include "appearance/MyDigitsPanel.h"
#include "appearance/MyScrollLabel.h"
#include "core/IniFile.h"
#include "platform/GlobalHotkeys.h"
#include "platform/ProcessControl.h"
#include "platform/ScreenPlacement.h"
#include "platform/WMPControl.h"
#include "playback/ProxyU.h"
#include "playback/StreamUrlParserUnit.h"
#include "listwindow/MyListBox.h"
#include "listwindow/frmPlayListU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// A channel button's label: the caption is the channel number, Tag the
// station on it and the tooltip the station's name.
class TChannelLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Holds the station id that PlayChannel passes to PlayById in radio mode. It is filled by
    // LoadChannels and SetChannelFromTree.
    int Tag = 0;
};

namespace {

// The window's size when no skin loads. LoadSettings also uses it as the face size when placing
// the window.
constexpr int DesignWidth = 275;
constexpr int DesignHeight = 116;
// The repeat interval of a held volume button. It is also the tray animation's interval when none
// was set.
constexpr int VolumeRepeatMs = 100;
constexpr int ChannelCount = 10;
// PageDown stops at the first page past this number. The page starting at 81 is the last, since 91
// is greater than 90.
constexpr int ChannelNumbers = 90; // pages 1-10, 11-20, ... 81-90

std::string AppTitle() { return QApplication::applicationDisplayName().toStdString(); }

// Compared through QString without case, so a skin folder whose name differs only in case still
// ticks the current skin's menu entry.
bool SameText(const std::string &a, const std::string &b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Text to a whole number; `def` when it is none.
int ToInt(const std::string &text, int def)
{
    bool ok = false;
    const int n = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok ? n : def;
}

// The program's icon: the application's own, else the skin's still tray
// frame, else a plain disc, so that the tray icon can always be shown.
QIcon ProgramIcon(const TSkin &skin)
{
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    if (!skin.TrayFrames().empty())
        return QIcon(QPixmap::fromImage(skin.TrayFrames().front()));
    QPixmap disc(16, 16);
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2a, 0x9d, 0xd8));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 14, 14);
    return QIcon(disc);
}

} // namespace

// timedActions_ receives callbacks that only capture `this` and run later, on timer ticks. The
// user ini is created before the language and hints are set up. LoadSettings comes last because it
// uses the menus, tray, playback controller, play list window and updates, all built above it.
TfrmMain::TfrmMain() : QWidget(nullptr, Qt::FramelessWindowHint), timedActions_(settings_, TickTargets())
{
    setObjectName("frmMain");
    setWindowTitle("Orvane");
    resize(DesignWidth, DesignHeight);
    setMouseTracking(true);
    setAcceptDrops(true);

    CreateUserIniFromShipped();
    InitLanguage();
    THints::Install();

    const std::string site = "http://www.orvane.net/";
    SiteUrl = site;
    Site2Url = "http://radio.orvane.net/";
    SearchDataUrl = site + "search_data/";
    QuestionUrl = site + "question/";
    SubmitRadioUrl = site + "submit_radio/";

    CreateDisplays();
    tmrCheck = new QTimer(this);
    tmrCheck->setObjectName("tmrCheck");
    tmrCheck->setInterval(1000);
    connect(tmrCheck, &QTimer::timeout, this, &TfrmMain::tmrCheckTimer);
    tmrDelay = new QTimer(this);
    tmrDelay->setObjectName("tmrDelay");
    connect(tmrDelay, &QTimer::timeout, this, &TfrmMain::tmrDelayTimer);
    CreateMenu();
    CreateTray();

    // The window title is translated, so the application name and tray tooltip are set from it now
    // and again after each language switch.
    AddTranslatedWindow(this);
    QApplication::setApplicationDisplayName(windowTitle());
    tiTray->setToolTip(windowTitle());
    OnLanguageSwitched(this, [this] {
        QApplication::setApplicationDisplayName(windowTitle());
        tiTray->setToolTip(windowTitle());
    });

    // The playback controller is made first, because the video and play list windows take it by
    // reference.
    playback_ = std::make_unique<TPlaybackController>(*this);
    frmOrvaneVideo_ = std::make_unique<TfrmOrvaneVideo>(*playback_, *this);
    frmPlayList_ = std::make_unique<TfrmPlayList>(*playback_, skin_, *this, this);
    connect(frmPlayList_.get(), &TfrmPlayList::FileInfoRequested, this,
            [this](const std::string &entry) { FileInfoWindow().ShowFile(entry); });
    // Music focus reaches the file info window only once that window exists. FollowFile itself
    // ignores it while the window is closed.
    connect(frmPlayList_.get(), &TfrmPlayList::MusicFocusChanged, this, [this](const std::string &entry) {
        if (frmFileInfo_)
            frmFileInfo_->FollowFile(entry);
    });
    OnLanguageSwitched(this, [this] {
        // The tree of the new language; unsaved changes go to the old one first.
        frmPlayList_->SaveTree();
        // ReloadTree's result decides whether station data must be fetched. The channels are
        // loaded again afterwards because, without a user channel list, they come from the tree.
        updates_->FetchDataIfTreeEmpty(frmPlayList_->ReloadTree(-1, -1));
        LoadChannels();
        RetranslateStateText();
    });
    // Made before LoadSettings, which uses updates_.
    CreateUpdates();
    LoadSettings();
}

// Both stops also run here for the case where RunShutdown did not. StopTalkingClock returns at
// once when the clock is already gone.
TfrmMain::~TfrmMain()
{
    StopTalkingClock();
    StopUpdates();
}

// Made on first use with this window as parent and kept from then on. The play list's request and
// the recorder share the same window.
TfrmFileInfo &TfrmMain::FileInfoWindow()
{
    if (!frmFileInfo_)
        frmFileInfo_ = new TfrmFileInfo(this);
    return *frmFileInfo_;
}

// The recorder's callbacks are wired once, when it is made; later calls return the same window.
// Recorded files are played with a kind of '0'.
TfrmRecorder &TfrmMain::RecorderWindow()
{
    if (frmRecorder_)
        return *frmRecorder_;
    frmRecorder_ = new TfrmRecorder(this);
    frmRecorder_->ReportUrl = QuestionUrl;
    frmRecorder_->CurrentStationName = [this] { return playback_->Record().VRadioName; };
    frmRecorder_->CurrentAddress = [this] { return playback_->CurrentAddress(); };
    frmRecorder_->CurrentStreamTitle = [this] { return playback_->StreamTitle(); };
    frmRecorder_->PlayFile = [this](const std::string &file) { playback_->PlayAddress(file, std::string(), '0'); };
    frmRecorder_->ShowFileInfo = [this](const std::string &file) { FileInfoWindow().ShowFile(file); };
    frmRecorder_->RecordingChanged = [this](bool) { update(); };
    return *frmRecorder_;
}

// False while the recorder was never made, and it is not made just to ask.
bool TfrmMain::IsRecording() const { return frmRecorder_ && frmRecorder_->IsRecording(); }

void TfrmMain::StartRecording() { RecorderWindow().StartTimedRecording(std::string()); }

// Without a recorder nothing is recording, so none is made just to stop it.
void TfrmMain::StopRecording()
{
    if (frmRecorder_)
        frmRecorder_->StopRecording();
}

void TfrmMain::ToggleRecording()
{
    if (IsRecording())
        StopRecording();
    else
        StartRecording();
}

// Made once, on the plan list, with a callback that fills its station menu from the play list
// window.
TfrmTask &TfrmMain::TaskWindow()
{
    if (frmTask_)
        return *frmTask_;
    frmTask_ = new TfrmTask(PlanList(), this);
    frmTask_->FillStationMenu = [this](QMenu *menu) { frmPlayList_->BuildStationMenu(menu); };
    return *frmTask_;
}

// Matches labels by their caption number, so a channel that is not on the current page changes
// nothing. Page captions are distinct, so at most one label matches.
void TfrmMain::SetChannelFromTree(int number, int id, const std::string &hint)
{
    // Channel `number` is on the label that shows it, if the page does.
    for (TChannelLabel *label : lblNum) {
        if (ToInt(label->text().toStdString(), 0) == number) {
            label->Tag = id;
            label->setToolTip(ToQ(hint));
        }
    }
}

// Lets other windows hand key presses to this window, so its Ctrl shortcuts work from there too.
void TfrmMain::MainKeyPress(QKeyEvent *event) { QCoreApplication::sendEvent(this, event); }

// Copies the shipped defaults only when the user has no settings file yet. Owner read and write
// are added to the copy so that settings can be written to it. Errors are held in `ec` and
// otherwise ignored.
void TfrmMain::CreateUserIniFromShipped()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(UserIniFileName(), ec))
        return;
    if (fs::copy_file(DefaultIniFileName(), UserIniFileName(), ec))
        fs::permissions(UserIniFileName(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

// Builds every display widget. All of them let the mouse through to the face except the radio name
// label, and the digit panels and channel labels start hidden until ApplyFace sets them up.
void TfrmMain::CreateDisplays()
{
    auto label = [this](const char *name) {
        auto *l = new TScrollLabel(this);
        l->setObjectName(name);
        l->SetShowAccelChar(false);
        l->SetTransparent(true);
        l->SetDrawType(dtNone);
        // Displays only: presses go to the face beneath (buttons, moving).
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    slblRadioName = label("slblRadioName");
    slblState = label("slblState");
    slblSpeed = label("slblSpeed");
    slblElapsed = label("slblElapsed");
    slblClock = label("slblClock");
    slblVolume = label("slblVolume");
    slblVolume->hide();

    // The name stops running while the mouse is on it; a click switches
    // between running and cut with an ellipsis.
    slblRadioName->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    connect(slblRadioName, &TScrollLabel::MouseEnter, this, [this] { slblRadioName->SetActive(false); });
    connect(slblRadioName, &TScrollLabel::MouseLeave, this, [this] { slblRadioName->SetActive(slblRadioName->Scroll()); });
    connect(slblRadioName, &TScrollLabel::Clicked, this, [this] {
        windowDrag_ = false; // the label took the release
        slblRadioName->SetScrollAuto(!slblRadioName->ScrollAuto());
        slblRadioName->SetEllipses(!slblRadioName->ScrollAuto());
    });

    auto digits = [this](const char *name, int length) {
        auto *d = new TDigitsPanel(this);
        d->setObjectName(name);
        d->SetBevelOuter(bvNone);
        d->SetBevelInner(bvNone);
        d->SetTransparent(true);
        d->SetLength(length);
        d->setAttribute(Qt::WA_TransparentForMouseEvents);
        d->hide();
        return d;
    };
    dpElapsed = digits("dpElapsed", 8);
    dpClock = digits("dpClock", 5);

    // The labels are named lblNum1 to lblNum10 and start hidden. ApplyFace shows only those the
    // face does not paint itself.
    for (int i = 0; i < ChannelCount; ++i) {
        auto *l = new TChannelLabel(this);
        l->setObjectName(QString("lblNum%1").arg(i + 1));
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->hide();
        lblNum[i] = l;
    }
}

void TfrmMain::CreateMenu()
{
    pmMainMenu = new QMenu(this);
    pmMainMenu->setObjectName("pmMainMenu");
    pmTreeMenu = new QMenu(this);
    pmTreeMenu->setObjectName("pmTreeMenu");
    // Only station entries carry an id in their data, so choosing any other entry does nothing.
    connect(pmTreeMenu, &QMenu::triggered, this, [this](QAction *entry) {
        if (entry->data().isValid())
            playback_->PlayById(entry->data().toInt());
    });

    // `handler` is generic so that both member function pointers and lambdas can be connected.
    auto add = [this](QMenu *menu, const char *name, const char *caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto submenu = [](QMenu *menu, const char *name, const char *caption) {
        QMenu *sub = menu->addMenu(caption);
        sub->setObjectName(name);
        return sub;
    };
    // The address is copied when the menu is built, so the site URLs set earlier in the
    // constructor must already be in place.
    auto browse = [](const std::string &address) { return [address] { OpenInBrowser(address); }; };

    QMenu *m = pmMainMenu;
    nSwitchMode = add(m, "nSwitchMode", "Switch &Mode", &TfrmMain::nSwitchModeClick);
    nShowPlayList = add(m, "nShowPlayList", "Show Play&List", [this](bool on) {
        frmPlayList_->SetListVisible(on);
        update();
    });
    nShowPlayList->setCheckable(true);
    add(m, "nRecorder", "&Recorder...", [this] {
        TfrmRecorder &recorder = RecorderWindow();
        recorder.show();
        recorder.raise();
        recorder.activateWindow();
    });
    add(m, "nTasks", "Play && Record &Tasks...", [this] {
        TfrmTask &tasks = TaskWindow();
        tasks.show();
        tasks.raise();
        tasks.activateWindow();
    });
    QMenu *play = submenu(m, "nPlayMenu", "&Play");
    add(play, "nOpenFiles", "Open &File(s)...", &TfrmMain::nOpenFilesClick);
    add(play, "nOpenDirectory", "Open &Directory...", &TfrmMain::nOpenDirectoryClick);
    add(play, "nOpenLocation", "Open &Location...", [this] { OpenLocation(this, *playback_); });
    QMenu *control = submenu(m, "nPlayControl", "Play &Control");
    nMute = add(control, "nMute", "&Mute", &TfrmMain::nMuteClick);
    nMute->setCheckable(true);
    add(control, "nIncVol", "&Increase Volume", &TfrmMain::nIncVolClick);
    add(control, "nDecVol", "&Decrease Volume", &TfrmMain::nDecVolClick);
    add(control, "nPreview", "P&revious", &TfrmMain::nPreviewClick);
    add(control, "nPlay", "&Play", &TfrmMain::nPlayClick);
    add(control, "nPause", "P&ause", &TfrmMain::nPauseClick);
    add(control, "nStop", "&Stop", &TfrmMain::nStopClick);
    add(control, "nNext", "&Next", &TfrmMain::nNextClick);
    nAlwaysOnTop = add(m, "nAlwaysOnTop", "Always &on top", [this](bool on) { SetAlwaysOnTop(on); });
    nAlwaysOnTop->setCheckable(true);
    add(m, "nOptions", "&Options", [this] { OpenOptions(-1); });
    QMenu *tools = submenu(m, "nTools", "Too&ls");
    add(tools, "nSubmitRadio", "Submit &Radio...", browse(SubmitRadioUrl));
    add(tools, "nReportProblems", "Report &Problems...", browse(QuestionUrl));
    nUpdateData = add(tools, "nUpdateData", "&Update Data...", [this] { updates_->nUpdateDataClick(); });
    nUpgrade = add(tools, "nUpgrade", "Up&grade..", [this] { updates_->nUpdateBinClick(); });
    add(tools, "nTalkingClock", "&Talking Clock", &TfrmMain::SpeakTimeOnDemand);
    // Both are set on the options dialog's "Tasks" page.
    add(tools, "nAutoTalkingClock", "Automatically &Talking Clock...", [this] { OpenOptions(1); });
    add(tools, "nAutoShutDown", "Automatically &Shut Down...", [this] { OpenOptions(1); });
    add(tools, "nAdjustTime", "&Adjust Time...", &TfrmMain::nAdjustTimeClick);
    nSkins = submenu(m, "nSkins", "&Skins");
    nLanguage = submenu(m, "nLanguage", "&Language");
    QAction *nHelp = add(m, "nHelp", "&Help", browse(SiteUrl + "help/"));
    nHelp->setVisible(false);
    nHelp->setShortcut(Qt::Key_F1);
    addAction(nHelp); // reachable by its key while hidden in the menu
    add(m, "nWebRadio", "&Web Radio", browse(Site2Url));
    add(m, "nAbout", "&About...", &TfrmMain::nAboutClick);
    nHide = add(m, "nHide", "&Hide", &TfrmMain::nHideClick);
    nShow = add(m, "nShow", "&Show", &TfrmMain::nShowClick);
    m->addSeparator();
    // Closing the window reaches closeEvent, which runs RunShutdown.
    add(m, "nExit", "E&xit", &QWidget::close);
    // Kept hidden and reached through the hotkey only.
    add(m, "nHideAll", "Hi&de All", &TfrmMain::nHideAllClick)->setVisible(false);

    // Rebuilt each time the menu opens, so the skin and language lists and the tick marks follow
    // changes made elsewhere, for example a mute from a hotkey.
    connect(pmMainMenu, &QMenu::aboutToShow, this, [this] {
        FillSkinsMenu();
        FillLanguageMenu(nLanguage);
        nShowPlayList->setChecked(ListVisible());
        nMute->setChecked(playback_->Muted());
        EnableUpdateEntries();
    });
}

// A single click and a double click on the tray are handled separately. tiTrayClick may wait to
// see whether a double click follows.
void TfrmMain::CreateTray()
{
    tiTray = new QSystemTrayIcon(this);
    tiTray->setObjectName("tiTray");
    tiTray->setContextMenu(pmMainMenu);
    connect(tiTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            tiTrayClick();
        else if (reason == QSystemTrayIcon::DoubleClick)
            tiTrayDblClick();
    });
    tmrTrayFrame = new QTimer(this);
    connect(tmrTrayFrame, &QTimer::timeout, this, &TfrmMain::NextTrayFrame);
}

// ---- Settings ---------------------------------------------------------------

void TfrmMain::LoadSettings()
{
    // The user ini is opened once here and passed to everything that reads the settings.
    IniFile user(UserIniFileName());
    SeedPackageVersions(user, IniFile(DefaultIniFileName()), CurLng());
    // The skin first: the default place of the window depends on its size.
    skinLoaded_ = LoadStartSkin(user.ReadString("Skin", "SkinName", "Default"));
    TWindowMetrics metrics;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        metrics.WorkAreaWidth = screen->availableGeometry().width();
        metrics.WorkAreaHeight = screen->availableGeometry().height();
    }
    // The default window place is computed from the face size, or from the design size when no
    // skin loaded.
    metrics.MainWidth = skinLoaded_ ? skin_.MainFace().width() : DesignWidth;
    metrics.MainHeight = skinLoaded_ ? skin_.MainFace().height() : DesignHeight;
    ReadUserSettings(user, metrics, settings_);
    settings_.CurLng = CurLng();
    // A start that plays at once has its engine made while the windows come
    // up; any other start loads the engine only when something is played.
    if (settings_.AutoPlay)
        WMPControl::PreloadEngine();

    TPlaybackController &playback = *playback_;
    // A music entry is current only in music mode.
    playback.SetCurPlayID(settings_.CurPlayID < 0 && settings_.TreeVisible ? 0 : settings_.CurPlayID);
    playback.SetUserAddress({settings_.CurUserUrl.Kind, settings_.CurUserUrl.Address});
    playback.SetVolume(settings_.Volume);
    playback.SetBalance(settings_.Balance);
    playback.SetReconnect(settings_.Reconnect, settings_.RetryNum, settings_.RetryDelay);
    playback.EnableSounds(settings_.EnableSound);
    playback.SetVideoFormVisible(settings_.VideoFormVisible);

    nAlwaysOnTop->setChecked(settings_.AlwaysOnTop);
    THints::SetEnabled(settings_.ShowHint);
    ApplyFace();
    SetTrayAnimation(settings_.EnabledAnimate);
    SetTrayIconVisible(settings_.TrayIconVisible);

    TfrmPlayList &list = *frmPlayList_;
    if (skinLoaded_)
        list.ApplySkin();
    PlaceOnScreens();
    list.SetClickMode(settings_.ClickMode);
    // A language without station data yet is fetched by the data update.
    updates_->FetchDataIfTreeEmpty(list.ReloadTree(settings_.RootNodeIndex, settings_.SelectNodeIndex));
    // The saved selection index is restored into the music list.
    list.MusicList().LoadMusicList(settings_.SelectItemIndex);
    ApplyPlayerPreferences();
    if (settings_.EnabledHotkeys)
        RegisterHotkeys();

    // Without a skin there is nothing to show: the tray icon is the way in.
    showAtStart_ = !settings_.AutoHide && skinLoaded_;
    list.SetRadioMode(settings_.TreeVisible);
    list.SetListVisible(settings_.ListVisible && showAtStart_);
    // A list that was visible while the main window starts hidden is remembered. TakeListAlong
    // then shows it together with the main window.
    listShownWithMain_ = settings_.ListVisible && !showAtStart_;
    // Captions 1 to 10 must be set before LoadChannels, which reads them.
    ShowChannelPage(1);
    LoadChannels();

    timedActions_.ScheduleFirstUpdateCheck(NowDateTime());
    tmrCheck->start();
    // The first tick runs as soon as the event loop does: auto-play and the
    // clock would otherwise wait a whole interval after the window is up.
    QTimer::singleShot(0, this, [this] {
        // Skipped if the timer was stopped before the event loop ran, for example by a shutdown.
        if (tmrCheck->isActive())
            tmrCheckTimer();
    });
}

// Also runs from RunShutdown. The user address is saved only when CurPlayID is 0, meaning an
// address rather than a tree or music entry is current; otherwise the last saved address is kept.
// The list counts as visible when it was hidden only because the main window was.
void TfrmMain::SaveSettings()
{
    settings_.MainLeft = x();
    settings_.MainTop = y();
    settings_.AlwaysOnTop = nAlwaysOnTop->isChecked();
    const TfrmPlayList &list = *frmPlayList_;
    const QRect place = list.geometry();
    settings_.ListLeft = place.x();
    settings_.ListTop = place.y();
    settings_.ListWidth = place.width();
    settings_.ListHeight = place.height();
    settings_.ListVisible = list.ListVisible() || listShownWithMain_;
    settings_.TreeVisible = list.IsRadioMode();
    settings_.ClickMode = list.GetClickMode();
    const TTreePosition playing = list.RootIndexOf();
    settings_.RootNodeIndex = playing.RootIndex;
    settings_.SelectNodeIndex = playing.NodeIndex;
    settings_.SelectItemIndex = list.MusicList().SelectedIndex();
    const TPlaybackController &playback = *playback_;
    settings_.CurPlayID = playback.CurPlayID();
    if (settings_.CurPlayID == 0) {
        const TPlayAddress address = playback.UserAddress();
        settings_.CurUserUrl = {address.Kind, address.Address};
    }
    settings_.Volume = playback.Volume();
    settings_.Balance = playback.Balance();
    settings_.CurLng = CurLng();
    IniFile user(UserIniFileName());
    WriteUserSettings(user, settings_);
}

// ---- Skin -------------------------------------------------------------------

void TfrmMain::ApplyFace()
{
    // Without a skin the window keeps its design size and nothing is fitted.
    if (!skinLoaded_)
        return;
    // The fixed size and mask give the window the exact shape of the face.
    setFixedSize(skin_.MainFace().size());
    setMask(skin_.MainOutline());
    skin_.ApplyToLabel(slblRadioName, slName);
    skin_.ApplyToLabel(slblVolume, slName);
    skin_.ApplyToLabel(slblState, slState);
    skin_.ApplyToLabel(slblSpeed, slSpeed);
    skin_.ApplyToLabel(slblElapsed, slElapsed);
    skin_.ApplyToLabel(slblClock, slClock);
    skin_.ApplyToDigits(dpElapsed, false);
    skin_.ApplyToDigits(dpClock, true);

    const TSkinIni &ini = skin_.Ini();
    QPalette numbers = lblNum[0]->palette();
    numbers.setColor(QPalette::WindowText, ToQColor(ini.NumsFontColor));
    for (int i = 0; i < ChannelCount; ++i) {
        // At its default place the face paints the caption (pressed looks
        // shift it); elsewhere the label shows it.
        lblNum[i]->setGeometry(ToQRect(ini.NumLabels[i]));
        lblNum[i]->setFont(skin_.NumsFont());
        lblNum[i]->setPalette(numbers);
        lblNum[i]->setVisible(!ini.NumLabelAtDefault[i]);
    }
    PlaceInfoBar();

    // Sliders are rebuilt from the new skin, and their thumbs are placed from the player's values.
    // Volume 0 to 100 maps to 0 to 1. Balance -100 to 100 maps to (b + 100) / 200, so -50 gives
    // 0.25.
    for (int k = 0; k < SliderCount; ++k)
        face_.Sliders[k] = skin_.MakeSlider(TSliderKind(k));
    const TPlaybackController &playback = *playback_;
    PlaceVolumeThumb(playback.Volume() / 100.0);
    PlaceBalanceThumb((playback.Balance() + 100) / 200.0);
    PlaceProgressThumb(playback.ProgressFraction());
    UpdateTrayIcon();
    update();
}

// The list counts as beside the main window when it lies within 8 pixels of it. In that case both
// are fitted as one rectangle and moved by the same offset. For example, if their union runs 20
// pixels past the right edge, both move 20 pixels left. Each is then fitted on its own as well.
void TfrmMain::PlaceOnScreens()
{
    const QList<QRect> screens = AvailableScreenAreas();
    const QRect mainPlace(QPoint(settings_.MainLeft, settings_.MainTop), size());
    QRect listPlace(settings_.ListLeft, settings_.ListTop, settings_.ListWidth, settings_.ListHeight);
    // A list window beside the main window comes back on screen with it.
    constexpr int Beside = 8;
    if (mainPlace.adjusted(-Beside, -Beside, Beside, Beside).intersects(listPlace)) {
        const QRect both = mainPlace.united(listPlace);
        listPlace.translate(FitOnScreens(both, screens).topLeft() - both.topLeft());
        // The main window moves by the same offset that the fit applied to the list.
        move(mainPlace.topLeft() + (listPlace.topLeft() - QPoint(settings_.ListLeft, settings_.ListTop)));
    } else {
        move(mainPlace.topLeft());
    }
    move(FitOnScreens(geometry(), screens).topLeft());
    frmPlayList_->setGeometry(FitOnScreens(listPlace, screens));
}

// Falls back to the built-in folder when the named skin fails. An empty folder name means there is
// no built-in face, so the result is false and LoadSettings keeps the window from showing.
bool TfrmMain::LoadStartSkin(const std::string &name)
{
    if (skin_.ApplySkin(name))
        return true;
    // The user's choice stays in the settings for when the folder is back.
    WriteLog("No skin loads from " + SkinsPath() + ": the built-in face is shown", true);
    const std::string builtIn = BuiltInSkinFolder();
    return !builtIn.empty() && skin_.LoadSkin(builtIn);
}

// On success the choice is stored and both windows are reskinned. The window is shown if hidden,
// so that picking a skin from the tray menu while no face was shown makes it appear.
bool TfrmMain::SelectSkin(const std::string &name)
{
    // A skin that does not load leaves the look in effect as it was.
    if (!skin_.LoadNamedSkin(name)) {
        ShowInfo(Msg(57) + ": " + SkinsPath() + name + "/", this);
        return false;
    }
    skinLoaded_ = true;
    settings_.SkinName = name;
    ApplyFace();
    frmPlayList_->ApplySkin();
    if (!isVisible())
        nShowClick();
    return true;
}

// Rebuilt each time the main menu opens. Names are listed in plain byte order, and the current
// skin is ticked.
void TfrmMain::FillSkinsMenu()
{
    nSkins->clear();
    std::vector<std::string> names;
    ListSkins(SkinsPath(), names);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        QAction *entry = nSkins->addAction(ToQ(name));
        entry->setCheckable(true);
        entry->setChecked(SameText(name, skin_.SkinName()));
        // Queued: the menu that holds the entry is rebuilt by what it starts.
        connect(entry, &QAction::triggered, this, [this, name] { SelectSkin(name); }, Qt::QueuedConnection);
    }
    nSkins->addSeparator();
    QAction *more = nSkins->addAction(ToQ(Msg(23)));
    connect(more, &QAction::triggered, this, [this] { OpenInBrowser(SiteUrl + "skins/"); });
}

// ---- Face -------------------------------------------------------------------

bool TfrmMain::MusicMode() const { return !frmPlayList_->IsRadioMode(); }
bool TfrmMain::ListVisible() const { return frmPlayList_->ListVisible(); }

// Copies the live state into face_ just before painting, because the skin paints from face_ alone.
void TfrmMain::SyncFaceState()
{
    const TPlaybackController &playback = *playback_;
    face_.CanPause = playback.IsPlaying();
    face_.Muted = playback.Muted();
    face_.MusicMode = MusicMode();
    face_.ListHidden = !ListVisible();
    face_.Recording = IsRecording();
    for (int i = 0; i < ChannelCount; ++i)
        face_.ChannelCaptions[i] = lblNum[i]->text();
}

void TfrmMain::paintEvent(QPaintEvent *)
{
    // Without a skin nothing is painted.
    if (!skinLoaded_)
        return;
    SyncFaceState();
    QPainter p(this);
    skin_.PaintMainFace(p, face_);
}

// Returns the index of the first slider whose track holds the point, or -1. Empty tracks are
// skipped, and so is the progress track when the playing item has no duration.
int TfrmMain::TrackAt(QPoint at) const
{
    for (int k = 0; k < SliderCount; ++k) {
        const TSkinSlider &slider = face_.Sliders[k];
        if (slider.Track().IsEmpty() || (k == skProgress && !playback_->HasDuration()))
            continue;
        if (slider.InTrack(at.x(), at.y()))
            return k;
    }
    return -1;
}

// Checks three things in order: a slider track, then a button slot, then the rest of the face. A
// progress press starts seeking, while a volume or balance press shows the value label in place of
// the name. The held volume buttons start repeating.
void TfrmMain::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !skinLoaded_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (const int k = TrackAt(at); k >= 0) {
        face_.Sliders[k].Press(at.x(), at.y());
        if (k == skProgress)
            playback_->SetSeeking(true);
        else
            ShowVolumeLabel(true);
        SliderMoved(k);
        update();
        return;
    }
    face_.PressedSlot = skin_.HitMainSlot(at.x(), at.y());
    face_.PressedInside = face_.PressedSlot >= 0;
    if (face_.PressedSlot >= 0) {
        if (face_.PressedSlot == msAddVolume || face_.PressedSlot == msDecVolume)
            StartVolumeRepeat();
        update();
        return;
    }
    // Anywhere else the face moves the window.
    if (skin_.MoveResizeStyle() == 1 && windowHandle() && windowHandle()->startSystemMove())
        return;
    windowDrag_ = true;
    // The cursor's offset from the window's corner is kept, so the window follows the cursor
    // without jumping.
    dragOrigin_ = event->globalPosition().toPoint() - pos();
}

void TfrmMain::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    for (int k = 0; k < SliderCount; ++k) {
        TSkinSlider &slider = face_.Sliders[k];
        // A dragged slider takes every move until release. Nothing else is checked while it does.
        if (slider.Dragging()) {
            slider.DragTo(at.x(), at.y());
            SliderMoved(k);
            update();
            return;
        }
    }
    if (face_.PressedSlot >= 0 && skin_.HitMainSlot(at.x(), at.y()) != face_.PressedSlot) {
        // Leaving the held button lets it go without its action.
        face_.PressedSlot = -1;
        face_.PressedInside = false;
        StopVolumeRepeat();
        update();
    }
    if (windowDrag_ && !(event->buttons() & Qt::LeftButton))
        windowDrag_ = false; // the release went elsewhere
    if (windowDrag_) {
        const QRect before = geometry();
        move(event->globalPosition().toPoint() - dragOrigin_);
        // The play list window is given the geometry from before the move.
        frmPlayList_->MainWindowMoved(before);
    }
    UpdateHint(at);
}

// The release ends a window drag or a slider drag. A button acts only when released over the same
// slot it was pressed on.
void TfrmMain::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    windowDrag_ = false;
    for (int k = 0; k < SliderCount; ++k) {
        if (face_.Sliders[k].Dragging()) {
            face_.Sliders[k].Release();
            SliderReleased(k);
            update();
            return;
        }
    }
    const int slot = face_.PressedSlot;
    if (slot < 0)
        return;
    const QPoint at = event->position().toPoint();
    const bool inside = skin_.HitMainSlot(at.x(), at.y()) == slot;
    face_.PressedSlot = -1;
    face_.PressedInside = false;
    StopVolumeRepeat();
    update();
    if (inside)
        SlotClick(slot); // last: it may close the window or open a dialog
}

void TfrmMain::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    UpdateHint(QPoint(-1, -1));
}

// The volume maps the fraction to 0 to 100, so 0.456 gives lrint(45.6) = 46. The balance centres
// on 0.5: a fraction of 0.3 gives v = lrint(0.2 * 200) = 40, so a balance of -40 with the left
// text. Exactly 0.5 keeps balance 0 and the centre text.
void TfrmMain::SliderMoved(int kind)
{
    TPlaybackController &playback = *playback_;
    const double f = face_.Sliders[kind].Fraction();
    switch (kind) {
    case skVolume: {
        playback.SetVolume(static_cast<int>(std::lrint(f * 100)));
        slblVolume->SetCaption(ToQ(FormatMessage(Msg(27), {playback.Volume()})));
        break;
    }
    case skBalance: {
        int balance = 0;
        std::string text = Msg(26);
        if (f < 0.5) {
            const int v = static_cast<int>(std::lrint((0.5 - f) * 200));
            text = FormatMessage(Msg(24), {v});
            balance = -v;
        } else if (f > 0.5) {
            const int v = static_cast<int>(std::lrint((f - 0.5) * 200));
            text = FormatMessage(Msg(25), {v});
            balance = v;
        }
        playback.SetBalance(balance);
        slblVolume->SetCaption(ToQ(text));
        break;
    }
    default:
        playback.SeekTo(f); // while seeking only the time at the thumb is shown
        break;
    }
}

// The seeking flag is cleared before the final seek, so the player seeks to the released thumb's
// fraction.
void TfrmMain::SliderReleased(int kind)
{
    if (kind == skProgress) {
        playback_->SetSeeking(false);
        playback_->SeekTo(face_.Sliders[kind].Fraction());
    } else {
        ShowVolumeLabel(false);
    }
}

// The volume label and the name share one place, so showing one hides the other. The caption is
// emptied on show so that stale text does not appear before the first value.
void TfrmMain::ShowVolumeLabel(bool on)
{
    if (on)
        slblVolume->SetCaption(QString());
    slblVolume->setVisible(on);
    slblRadioName->setVisible(!on);
}

// tmrDelay is shared with the tray click. Repeating the volume cancels a pending tray menu and
// switches the timer to repeat every 100 ms.
void TfrmMain::StartVolumeRepeat()
{
    face_.VolumeRepeat = true;
    ShowVolumeLabel(true);
    trayMenuPending_ = false;
    tmrDelay->setSingleShot(false);
    tmrDelay->start(VolumeRepeatMs);
}

void TfrmMain::StopVolumeRepeat()
{
    if (!face_.VolumeRepeat)
        return;
    face_.VolumeRepeat = false;
    tmrDelay->stop();
    ShowVolumeLabel(false);
}

// The timer has two uses, told apart by the flags. One is the end of the tray double-click wait;
// the other is each step of a held volume button. The station menu is rebuilt each time it opens.
void TfrmMain::tmrDelayTimer()
{
    if (trayMenuPending_) {
        // No double click followed the tray click: the station menu.
        trayMenuPending_ = false;
        tmrDelay->stop();
        BringToFront();
        pmTreeMenu->clear();
        frmPlayList_->BuildStationMenu(pmTreeMenu);
        pmTreeMenu->popup(QCursor::pos());
        return;
    }
    if (face_.VolumeRepeat) {
        if (face_.PressedSlot == msAddVolume)
            nIncVolClick();
        else
            nDecVolClick();
        update();
    }
}

// Tracks count only strictly inside their edges. The tooltip is replaced only when the hint text
// changes, and the old one is hidden first.
void TfrmMain::UpdateHint(QPoint at)
{
    std::string hint;
    auto strictlyIn = [&](const TSkinRect &r) { return r.Left < at.x() && at.x() < r.Right && r.Top < at.y() && at.y() < r.Bottom; };
    if (strictlyIn(face_.Sliders[skVolume].Track()))
        hint = Msg(43);
    else if (strictlyIn(face_.Sliders[skBalance].Track()))
        hint = Msg(44);
    else if (strictlyIn(face_.Sliders[skProgress].Track()))
        hint = Msg(45);
    else if (const int slot = skin_.HitMainSlot(at.x(), at.y()); slot >= 0)
        hint = SlotHint(slot);
    if (hint == hint_)
        return;
    hint_ = hint;
    QToolTip::hideText();
    setToolTip(ToQ(hint));
}

std::string TfrmMain::SlotHint(int slot) const
{
    const TPlaybackController &playback = *playback_;
    // Channel slots have no hint in music mode, where they select music entries rather than
    // stations.
    if (slot >= msNum1 && slot <= msNum10)
        return MusicMode() ? std::string() : ChannelHint(slot - msNum1);
    switch (slot) {
    case msPageUp: return Msg(3);
    case msPageDown: return Msg(4);
    case msMainMenu: return Msg(5);
    case msHide: return Msg(6);
    case msClose: return FormatMessage(Msg(7), {AppTitle()});
    case msRecord: return Msg(IsRecording() ? 9 : 8);
    case msOpenFile: return Msg(10);
    case msPlayListFormShow: return Msg(ListVisible() ? 11 : 12);
    case msMute: return Msg(playback.Muted() ? 13 : 14);
    case msPrevious: return Msg(15);
    case msStop: return Msg(16);
    case msPause: return Msg(17);
    case msPlay: return Msg(18);
    case msNext: return Msg(19);
    case msAddVolume: return Msg(20);
    case msDecVolume: return Msg(21);
    case msMP3: return Msg(MusicMode() ? 47 : 46);
    case msAbout: return FormatMessage(Msg(22), {AppTitle()});
    case msWebsite: return Msg(48);
    case msVoiceClock: return Msg(49);
    default: return {};
    }
}

// A channel slot plays that channel. Every other slot runs its menu or transport action, and the
// face is repainted afterwards.
void TfrmMain::SlotClick(int slot)
{
    if (slot >= msNum1 && slot <= msNum10) {
        PlayChannel(slot - msNum1);
        return;
    }
    switch (slot) {
    case msPageUp: PageUp(); break;
    case msPageDown: PageDown(); break;
    case msMainMenu: pmMainMenu->popup(QCursor::pos()); break;
    case msHide: nHideClick(); break;
    case msClose: CloseButton(); break;
    case msRecord: ToggleRecording(); break;
    case msOpenFile:
        // The station menu in radio mode, opening files in music mode.
        if (MusicMode()) {
            nOpenFilesClick();
        } else {
            pmTreeMenu->clear();
            frmPlayList_->BuildStationMenu(pmTreeMenu);
            pmTreeMenu->popup(QCursor::pos());
        }
        break;
    case msPlayListFormShow:
        frmPlayList_->SetListVisible(!frmPlayList_->ListVisible());
        break;
    case msMute: nMuteClick(); break;
    case msPrevious: nPreviewClick(); break;
    case msStop: nStopClick(); break;
    case msPause: nPauseClick(); break;
    case msPlay:
        // While recording, Play hands over to the recorder's PlayLastRecording instead of the
        // player.
        if (IsRecording())
            frmRecorder_->PlayLastRecording();
        else
            nPlayClick();
        break;
    case msNext: nNextClick(); break;
    case msAddVolume: nIncVolClick(); break;
    case msDecVolume: nDecVolClick(); break;
    case msMP3: nSwitchModeClick(); break;
    case msAbout: nAboutClick(); break;
    case msWebsite: OpenInBrowser(SiteUrl); break;
    case msVoiceClock: SpeakTimeOnDemand(); break;
    default: break; // the voice clock waits for the talking clock; bMulti does nothing
    }
    update();
}

// ---- Sliders and volume -----------------------------------------------------

void TfrmMain::PlaceVolumeThumb(double fraction)
{
    // The thumb is not moved while the user drags it, so the player's reports do not pull it away.
    if (!face_.Sliders[skVolume].Dragging())
        face_.Sliders[skVolume].SetFraction(fraction);
    update();
}

void TfrmMain::PlaceBalanceThumb(double fraction)
{
    if (!face_.Sliders[skBalance].Dragging())
        face_.Sliders[skBalance].SetFraction(fraction);
    update();
}

void TfrmMain::PlaceProgressThumb(double fraction)
{
    TSkinSlider &slider = face_.Sliders[skProgress];
    if (slider.Dragging())
        return;
    slider.SetFraction(fraction);
    // Only the progress track is repainted, because this runs on every position report.
    update(ToQRect(slider.Track()));
}

// The thumb and the caption use the volume read back from the controller, not the sum passed in.
void TfrmMain::ChangeVolume(int delta)
{
    TPlaybackController &playback = *playback_;
    playback.SetVolume(playback.Volume() + delta);
    PlaceVolumeThumb(playback.Volume() / 100.0);
    slblVolume->SetCaption(ToQ(FormatMessage(Msg(27), {playback.Volume()})));
}

// The step size comes from the skin's ini.
void TfrmMain::nIncVolClick() { ChangeVolume(skin_.Ini().VolumeStep()); }
void TfrmMain::nDecVolClick() { ChangeVolume(-skin_.Ini().VolumeStep()); }

// ---- Channels ---------------------------------------------------------------

void TfrmMain::ShowChannelPage(int first)
{
    for (int i = 0; i < ChannelCount; ++i)
        lblNum[i]->setText(QString::number(first + i));
    update();
}

void TfrmMain::PageUp()
{
    // On the page starting at 11, n is 1 and the page 1 to 10 is shown. On the first page, n is -9
    // and nothing changes, as it also does for a caption that is no number (-10).
    const int n = ToInt(ChannelCaption(0), 0) - ChannelCount;
    if (n >= 0) {
        ShowChannelPage(n);
        LoadChannels();
    }
}

void TfrmMain::PageDown()
{
    // A caption that is no number starts again at 1.
    const int n = ToInt(ChannelCaption(0), 1 - ChannelCount) + ChannelCount;
    // A caption of 81 gives 91, which is past ChannelNumbers, so the last page stays.
    if (n <= ChannelNumbers) {
        ShowChannelPage(n);
        LoadChannels();
    }
}

// The [Channel] section decides where channels come from. With it, each label's caption is the
// key, for example "12"; a label without text gets an empty entry. Without it, channel n is tree
// channel station n - 1. Every label's Tag and tooltip is overwritten, so channels absent from the
// source are cleared.
void TfrmMain::LoadChannels()
{
    const IniFile user(UserIniFileName());
    const bool ownList = user.SectionExists("Channel");
    for (int i = 0; i < ChannelCount; ++i) {
        TChannelEntry entry;
        if (!ownList) {
            // Without a list of their own channel n is the n-th station of the
            // tree's channels group, so each page shows stations of its own.
            const TChannelStation station = frmPlayList_->ChannelStation(ToInt(ChannelCaption(i), 0) - 1);
            entry = {station.ID, station.Name};
        } else if (!lblNum[i]->text().isEmpty()) {
            entry = DecodeChannel(user.ReadString("Channel", ChannelCaption(i), ""));
        }
        lblNum[i]->Tag = entry.ID;
        lblNum[i]->setToolTip(ToQ(entry.Name));
    }
}

// Out-of-range indexes are ignored. In music mode, label "3" selects music entry 2. It plays only
// when the selection succeeds, so a number past the list's end does nothing.
void TfrmMain::PlayChannel(int index)
{
    if (index < 0 || index >= ChannelCount)
        return;
    if (!MusicMode()) {
        playback_->PlayById(lblNum[index]->Tag);
        return;
    }
    const int number = ToInt(ChannelCaption(index), 0);
    if (number > 0 && frmPlayList_->SelectMusicEntry(number - 1))
        playback_->PlayMusicEntry();
}

std::string TfrmMain::ChannelCaption(int index) const { return lblNum[index]->text().toStdString(); }
int TfrmMain::ChannelTag(int index) const { return lblNum[index]->Tag; }
std::string TfrmMain::ChannelHint(int index) const { return lblNum[index]->toolTip().toStdString(); }

// ---- Transport --------------------------------------------------------------

void TfrmMain::nPlayClick()
{
    TPlaybackController &playback = *playback_;
    // A current id or any queued address means there is something to toggle between playing and
    // paused.
    if (playback.CurPlayID() != 0 || !playback.Addresses().empty()) {
        playback.PlayPause();
        return;
    }
    // Nothing chosen yet: the list's next entry.
    const int id = frmPlayList_->NextItem(0);
    if (id == 0)
        return;
    playback.SetCurPlayID(id);
    playback.Play();
}

void TfrmMain::nStopClick() { playback_->StopPlaying(); }
void TfrmMain::nPauseClick() { playback_->Pause(); }
void TfrmMain::nNextClick() { playback_->PlayNext(0); }
void TfrmMain::nPreviewClick() { playback_->PlayPrevious(); }

void TfrmMain::nMuteClick()
{
    playback_->SetMuted(!playback_->Muted());
    update();
}

// A negative CurPlayID is a music entry. Switching to radio with one current stops it and clears
// the id and address, so Play starts fresh from the tree.
void TfrmMain::nSwitchModeClick()
{
    const bool toRadio = !frmPlayList_->IsRadioMode();
    frmPlayList_->SetRadioMode(toRadio);
    TPlaybackController &playback = *playback_;
    if (toRadio && playback.CurPlayID() < 0) {
        // The music stops with its mode; Play then starts from the tree.
        playback.StopPlaying();
        playback.SetCurPlayID(0);
        playback.SetUserAddress({});
    }
    update();
}

// ---- Showing and hiding -----------------------------------------------------

void TfrmMain::nShowClick()
{
    // With no skin loaded the window has no face to show.
    if (!skinLoaded_)
        return;
    timedActions_.SetInfoRotationCountdown(5);
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::nHideClick()
{
    // Without a tray icon on a tray a hidden window could not come back: minimise.
    if (TrayReachable())
        hide();
    else
        showMinimized();
}

bool TfrmMain::TrayReachable() const { return tiTray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

// Hides the list along with the main window and remembers that it did. When the main window
// returns, it shows the list again only if it was hidden this way. It does nothing once shutdown
// has begun, because RunShutdown hides both windows itself.
void TfrmMain::TakeListAlong(bool mainShown)
{
    if (closing_)
        return;
    if (!mainShown && frmPlayList_->ListVisible()) {
        listShownWithMain_ = true;
        frmPlayList_->SetListVisible(false);
    } else if (mainShown && listShownWithMain_) {
        listShownWithMain_ = false;
        frmPlayList_->SetListVisible(true);
    }
}

void TfrmMain::nHideAllClick()
{
    // Toggles between states. On return the tray icon follows the setting rather than being forced
    // on.
    hideAll_ = !hideAll_;
    if (hideAll_) {
        hide();
        tiTray->hide();
    } else {
        tiTray->setVisible(settings_.TrayIconVisible);
        nShowClick();
    }
}

void TfrmMain::BringToFront()
{
    nShowClick();
    raise();
    activateWindow();
}

void TfrmMain::SetAlwaysOnTop(bool on)
{
    nAlwaysOnTop->setChecked(on);
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show(); // changing window flags hides the window
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A minimised show does not bring the list back.
    if (!isMinimized())
        TakeListAlong(true);
    nHide->setVisible(true);
    nShow->setVisible(false);
    // The always-on-top flag is reapplied when the menu says on but the window lacks the flag.
    if (nAlwaysOnTop->isChecked() && !(windowFlags() & Qt::WindowStaysOnTopHint))
        SetAlwaysOnTop(true);
}

void TfrmMain::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    TakeListAlong(false);
    nHide->setVisible(false);
    nShow->setVisible(true);
    timedActions_.SetMemoryTrimCountdown(1);
}

void TfrmMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Minimising takes the list away, and restoring brings it back. The visibility check keeps a
    // hidden window from affecting the list.
    if (event->type() == QEvent::WindowStateChange && isVisible())
        TakeListAlong(!isMinimized());
}

void TfrmMain::contextMenuEvent(QContextMenuEvent *event) { pmMainMenu->popup(event->globalPos()); }

void TfrmMain::nAboutClick()
{
    // Modal, on the stack: it is gone when this returns.
    TfrmAbout about(this, SiteUrl);
    about.exec();
}

void TfrmMain::nAdjustTimeClick()
{
    if (!frmAdjustTime_)
        frmAdjustTime_ = new TfrmAdjustTime(this);
    frmAdjustTime_->show();
    frmAdjustTime_->raise();
    frmAdjustTime_->activateWindow();
}

void TfrmMain::SpeakTimeOnDemand()
{
    if (!TalkingClockWordsPresent()) {
        // Fetching the words comes with the online updates; until then the
        // user is told, as when a fetch is under way.
        ShowInfo(Msg(143), this);
        return;
    }
    SpeakTime();
}

// Only one talking clock runs at a time. When muting while speaking, the mute state from before is
// captured and restored by the end callback, so a user who was already muted stays muted. A
// speaker factory, when set, replaces the sound speaker.
void TfrmMain::SpeakTime()
{
    if (talkingClock_)
        return;
    const bool muteWhileSpeaking = settings_.MuteTalkClock;
    const bool wasMuted = playback_->Muted();
    if (muteWhileSpeaking)
        playback_->SetMuted(true);
    talkingClock_ = new TTalkingClock(speakerFactory_ ? speakerFactory_() : MakeSoundSpeaker(), NowDateTime,
                                      [this, muteWhileSpeaking, wasMuted] {
                                          talkingClock_ = nullptr;
                                          if (muteWhileSpeaking)
                                              playback_->SetMuted(wasMuted);
                                      });
    talkingClock_->Resume();
}

// Stops the clock and waits up to five seconds for it to end. The pointer is then cleared.
void TfrmMain::StopTalkingClock()
{
    if (!talkingClock_)
        return;
    // Its end report would reach a window that is going away.
    talkingClock_->SetOnTerminate({});
    talkingClock_->Stop();
    talkingClock_->wait(5000);
    talkingClock_ = nullptr;
}

void TfrmMain::TimedShutDown()
{
    // Guards against a second countdown. The one-second tick keeps running during the modal exec
    // below and may ask again.
    if (shuttingDown_)
        return;
    shuttingDown_ = true;
    bool confirmed = false;
    {
        // Kept in its own scope, so the dialog is destroyed before shutdown starts.
        TfrmShutDown countdown(this);
        countdown.exec();
        confirmed = countdown.Confirmed();
    }
    shuttingDown_ = false;
    if (!confirmed)
        return;
    RunShutdown();
    // The program ends either way; a refusal is left in the log for the user.
    if (!ShutDownWindows())
        WriteLog("TimedShutDown: the system refused to switch the computer off", true);
}

void TfrmMain::CloseButton()
{
    // A cancelled dialog leaves both settings as they were. The close then acts on the stored
    // CloseToTray.
    if (!settings_.NotShowCloseForm) {
        TfrmClose choice(this);
        choice.SetCloseToTray(settings_.CloseToTray);
        if (choice.exec() == QDialog::Accepted) {
            settings_.NotShowCloseForm = choice.NotShowNextTime();
            settings_.CloseToTray = choice.CloseToTray();
        }
    }
    if (settings_.CloseToTray) {
        SetTrayIconVisible(true); // the hidden program stays reachable
        nHideClick();
    } else {
        close();
    }
}

// ---- Tray icon --------------------------------------------------------------

void TfrmMain::SetTrayIconVisible(bool on)
{
    // The setting is stored, but the icon stays hidden while hide-all is on.
    settings_.TrayIconVisible = on;
    UpdateTrayIcon();
    tiTray->setVisible(on && !hideAll_);
}

void TfrmMain::SetTrayAnimation(bool on)
{
    settings_.EnabledAnimate = on;
    UpdateTrayAnimation();
}

// An interval of 0 or less keeps the previous interval.
void TfrmMain::SetTrayActive(bool active, int intervalMs)
{
    trayActive_ = active;
    if (intervalMs > 0)
        trayInterval_ = intervalMs;
    UpdateTrayAnimation();
}

bool TfrmMain::TrayAnimating() const { return tmrTrayFrame->isActive(); }

void TfrmMain::UpdateTrayAnimation()
{
    // Animation needs at least two frames as well as activity and the setting. The timer is
    // restarted only when it is off or its interval changed, so frames keep cycling smoothly.
    // Otherwise it stops and the first frame is shown.
    const bool run = trayActive_ && settings_.EnabledAnimate && skin_.TrayFrames().size() > 1;
    if (run) {
        const int interval = trayInterval_ > 0 ? trayInterval_ : VolumeRepeatMs;
        if (!tmrTrayFrame->isActive() || tmrTrayFrame->interval() != interval)
            tmrTrayFrame->start(interval);
        return;
    }
    tmrTrayFrame->stop();
    trayFrame_ = 0;
    UpdateTrayIcon();
}

void TfrmMain::NextTrayFrame()
{
    const auto &frames = skin_.TrayFrames();
    if (frames.empty())
        return;
    // Wraps around: with 4 frames, frame 3 is followed by frame 0.
    trayFrame_ = (trayFrame_ + 1) % static_cast<int>(frames.size());
    UpdateTrayIcon();
}

void TfrmMain::UpdateTrayIcon()
{
    const auto &frames = skin_.TrayFrames();
    // The index is clamped for when a new skin has fewer frames. Frame 5 of a 3-frame skin shows
    // frame 2.
    if (settings_.EnabledAnimate && !frames.empty())
        tiTray->setIcon(QIcon(QPixmap::fromImage(frames[std::min<size_t>(trayFrame_, frames.size() - 1)])));
    else
        tiTray->setIcon(ProgramIcon(skin_));
}

void TfrmMain::ShowBalloon(const std::string &text)
{
    // The balloon title is message 2 followed by the program's display name.
    tiTray->showMessage(ToQ(Msg(2) + "-" + AppTitle()), ToQ(text));
}

// With TrayClickTree set, the station menu opens only after the double-click interval passes
// without a second click. Otherwise a click toggles the window.
void TfrmMain::tiTrayClick()
{
    if (settings_.TrayClickTree) {
        // Wait whether a double click follows.
        trayMenuPending_ = true;
        tmrDelay->setSingleShot(true);
        tmrDelay->start(QApplication::doubleClickInterval());
    } else if (isVisible() && !isMinimized()) {
        nHideClick();
    } else {
        nShowClick();
    }
}

void TfrmMain::tiTrayDblClick()
{
    // A double click cancels the pending station menu and shows the window instead.
    trayMenuPending_ = false;
    tmrDelay->stop();
    nShowClick();
}

// ---- Opening files ----------------------------------------------------------

void TfrmMain::PlayCurrentMusicEntry()
{
    frmPlayList_->SetRadioMode(false);
    // Lets events queued by the mode switch run before the first entry is selected.
    QCoreApplication::processEvents();
    frmPlayList_->SelectMusicEntry(0);
    playback_->PlayMusicEntry();
    update();
}

// Replaces the music list. The first entry is played only when at least one item was added.
void TfrmMain::PlayFilesAsMusic(const std::vector<std::string> &files)
{
    TMyListBox &music = frmPlayList_->MusicList();
    music.ClearAll();
    if (music.AddFiles(files) > 0)
        PlayCurrentMusicEntry();
}

void TfrmMain::nOpenFilesClick()
{
    if (frmPlayList_->MusicList().OpenMusicFiles())
        PlayCurrentMusicEntry();
}

void TfrmMain::nOpenDirectoryClick()
{
    TMyListBox &music = frmPlayList_->MusicList();
    std::string folder = music.LastFolder();
    if (!SelectFolder(Msg(29), "", folder))
        return;
    music.SetLastFolder(folder);
    // The chosen folder itself is passed to the music list as the only item to add.
    PlayFilesAsMusic({folder});
}

// ---- Drag and drop ----------------------------------------------------------

void TfrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    DropItem(*event->mimeData());
}

// The first non-local URL wins as a link. Otherwise the first local file names the item, and plain
// text falls back to its first line. Only a link or file ending in ".zip" is a package. Otherwise
// every local file of the drop is played as music, not only the first.
void TfrmMain::DropItem(const QMimeData &data)
{
    std::string link, file;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile()) {
            link = url.toString().toStdString();
            break;
        }
        if (file.empty())
            file = url.toLocalFile().toStdString();
    }
    if (link.empty() && file.empty() && data.hasText())
        link = data.text().trimmed().section('\n', 0, 0).trimmed().toStdString();
    const std::string item = link.empty() ? file : link;
    if (item.empty())
        return;
    // A ".zip" is a station data package, installed by the station list
    // window's manual update.
    const std::string ext = QString::fromStdString(std::filesystem::path(item).extension().string()).toLower().toStdString();
    if (ext == ".zip") {
        frmPlayList_->ManualUpdate(nullptr, item);
        return;
    }
    if (link.empty()) {
        std::vector<std::string> files;
        for (const QUrl &url : data.urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
        PlayFilesAsMusic(files);
        return;
    }
    // An address whose player cannot be told from it goes through the open
    // location dialog, which lets the user choose.
    std::string probe = link;
    if (ClassifyStreamAddress(probe) != pkAuto)
        playback_->PlayAddress(link, std::string(), pkAuto);
    else
        OpenLocation(this, *playback_, link);
}

// ---- Timers and shutdown ----------------------------------------------------

TTimedTargets TfrmMain::TickTargets()
{
    // These are the callbacks timedActions_ runs on each tick. They capture `this` and so must not
    // outlive the window.
    TTimedTargets t;
    t.MainWindowShown = [this] { return isVisible(); };
    t.ShowClock = [this](const std::string &hhnn) {
        slblClock->SetCaption(ToQ(hhnn));
        dpClock->SetValue(ToQ(hhnn));
    };
    t.TrimWorkingSet = [] { TrimWorkingSet(); };
    t.Play = [this] { playback_->Play(); };
    t.SaveTree = [this] { frmPlayList_->SaveTree(); };
    t.TimedShutDown = [this] { TimedShutDown(); };
    AddUpdateTickTargets(t);
    t.SpeakTime = [this] { SpeakTime(); };
    t.StartRecording = [this] { StartRecording(); };
    t.StopRecording = [this] { StopRecording(); };
    // Each tick runs the plan list against the current time with the plan's own targets.
    t.CheckPlan = [this](TDateTime now) { PlanList().CheckPlan(now, PlanTargets()); };
    return t;
}

TPlanTargets TfrmMain::PlanTargets()
{
    TPlanTargets t;
    t.StopRecording = [this] { StopRecording(); };
    // The thumb is placed from the volume read back from the controller.
    t.SetVolume = [this](int volume) {
        playback_->SetVolume(volume);
        PlaceVolumeThumb(playback_->Volume() / 100.0);
    };
    t.PlayById = [this](int id) { playback_->PlayById(id); };
    t.StartRecording = [this] { StartRecording(); };
    t.StopPlaying = [this] { playback_->StopPlaying(); };
    return t;
}

// clock_ supplies the time for each tick.
void TfrmMain::tmrCheckTimer() { timedActions_.Tick(clock_()); }

// Playback calls these setters to report its state in text.
void TfrmMain::SetStateText(const std::string &text) { slblState->SetCaption(ToQ(text)); }
void TfrmMain::SetSpeedText(const std::string &text) { slblSpeed->SetCaption(ToQ(text)); }

// The text goes both to the label and to the digit panel, whichever the skin shows.
void TfrmMain::SetElapsedText(const std::string &text)
{
    slblElapsed->SetCaption(ToQ(text));
    dpElapsed->SetValue(ToQ(text));
}

void TfrmMain::SetElapsedDigits(const std::string &text) { dpElapsed->SetValue(ToQ(text)); }

void TfrmMain::ShowName(const std::string &title, const std::string &hint)
{
    slblRadioName->SetCaption(ToQ(title));
    slblRadioName->setToolTip(ToQ(hint));
    // The tray tooltip shows the current title in brackets after the program's name.
    tiTray->setToolTip(ToQ(AppTitle() + " - [ " + title + " ]"));
}

void TfrmMain::RetranslateStateText()
{
    // A passing state (opening, buffering) is followed by the player's next
    // report; the lasting ones are said again in the new language.
    constexpr int StateMessages[] = {0, 34, 36, 35}; // by play-state face
    // Only play-state faces 1 to 3 have a lasting text. For example, face 2 shows message 36.
    if (face_.PlayState >= 1 && face_.PlayState <= 3)
        SetStateText(Msg(StateMessages[face_.PlayState]));
}

void TfrmMain::ShowPlayState(int face)
{
    face_.PlayState = face;
    update();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // RunShutdown returns at once when it already ran, for example from TimedShutDown or
    // LaunchUpgrade.
    RunShutdown();
    event->accept();
}

// closing_ makes this run once. The order matters: updates, recording and the talking clock stop
// first, and the hotkeys and timers stop before anything is saved, so no tick or key acts during
// the save. The lists, tree and settings are then written. The tray is disconnected and its menu
// detached before the windows hide, so no tray click can reach a window that is closing.
void TfrmMain::RunShutdown()
{
    if (closing_)
        return;
    closing_ = true;
    StopUpdates();
    if (frmRecorder_) {
        frmRecorder_->StopRecording();
        frmRecorder_->SaveSettings();
    }
    StopTalkingClock();
    UnregisterHotkeys();
    frmOrvaneVideo_->close();
    tmrCheck->stop();
    tmrDelay->stop();
    tmrTrayFrame->stop();
    setAcceptDrops(false);
    frmPlayList_->MusicList().SaveMusicList();
    frmPlayList_->SaveTree();
    SaveSettings();
    disconnect(tiTray, nullptr, this, nullptr);
    tiTray->setContextMenu(nullptr);
    tiTray->hide();
    frmPlayList_->SetListVisible(false);
    hide();
    QApplication::quit();
}

// The copy waiting in temp/bin is confirmed with its version shown. Shutdown runs before it
// starts, so the settings are saved first, and it receives this process's id and the application
// path.
void TfrmMain::LaunchUpgrade()
{
    const std::string copy = AppPath() + "temp/bin/" + ProgramFileName;
    if (!AskYesNoInfo(FormatMessage(Msg(141), {GetFileVersionText(copy)}), this))
        return;
    RunShutdown();
    StartProgram(copy, UpgradeArguments(getpid(), AppPath()));
}
