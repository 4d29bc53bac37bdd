/*
 * Runs playback for the main window. It keeps the current item, which is a station loaded by ID, a
 * music-list entry or typed addresses, as a list of addresses with an index. It opens them through
 * PlayCurURL and answers that routine's hooks. The player's state codes become texts, faces, tray
 * animation and countdowns on the TPlayDisplay. Failures and ends go through Failed and FailOver:
 * they try the item's next address, move the music list on, or set a retry countdown that the
 * one-second check timer counts down. openSerial_ numbers each opening, so that a failure queued
 * for later is dropped once something else has been opened.
 */
#include "playback/PlaybackController.h"

#include "core/TextLines.h"
#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "core/LogU.h"
#include "core/MessageTable.h"
#include "playback/PlayDisplay.h"
#include "playback/PlayListSource.h"
#include "playback/StationRating.h"
#include "playback/StreamUrlParserUnit.h"
#include "playback/VideoSurface.h"
#include "playback/WMPlayerU.h"
#include "platform/WMPControl.h"
#include "recording/WaveComp.h"
#include "stations/MusicList.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// One second as a fraction of a day, since a TDateTime counts days.
constexpr double Second = 1.0 / 86400;

double TimeOfDayNow()
{
    const TDateTime now = NowDateTime();
    // Only the fraction of the day is kept, so 2.75 gives 0.75, which is 18:00.
    return now - std::floor(now);
}

// The addresses of a text, one a line; blank lines hold none.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines = SplitLines(text);
    // Example: "a\n\nb" gives {"a", "b"}, so an empty line never becomes an address to open.
    std::erase_if(lines, [](const std::string &line) { return line.empty(); });
    return lines;
}

std::string FileNamePart(const std::string &path)
{
    // Both separators are accepted. "C:\music\a.mp3" and "/music/a.mp3" give "a.mp3", and a path
    // with neither comes back whole.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Playback's texts keep the video window's section of the language file,
// where the translations already are.
std::string PlaybackText(const char *key, const char *english)
{
    // value_or returns the English text when the language file has no entry for the key.
    return TLanguageSection(LanguageFileName(CurLng()), "frmOrvaneVideo").Text(key).value_or(english);
}

std::string FailureText(TMediaFailure reason)
{
    // TMediaFailure::Other and any reason not listed here fall to the generic text.
    switch (reason) {
    case TMediaFailure::Refused: return PlaybackText("FailRefused", "connection refused");
    case TMediaFailure::NotFound: return PlaybackText("FailNotFound", "not found");
    case TMediaFailure::TimedOut: return PlaybackText("FailTimedOut", "timed out");
    case TMediaFailure::Unsupported: return PlaybackText("FailUnsupported", "unsupported format");
    case TMediaFailure::Lost: return PlaybackText("FailLost", "connection lost");
    case TMediaFailure::NoEngine: return PlaybackText("FailNoEngine", "the media engine could not start");
    default: return PlaybackText("FailOther", "could not be played");
    }
}

} // namespace

TPlaybackController::TPlaybackController(TPlayDisplay &display, QObject *parent) : QObject(parent), display_(display)
{
    tmrCheck = new QTimer(this);
    tmrCheck->setObjectName("tmrCheck");
    // One tick a second. CountDownRetry therefore counts retryDelay_ in seconds, and the timer
    // runs only between EnableCheckTimer and the next stop.
    tmrCheck->setInterval(1000);
    connect(tmrCheck, &QTimer::timeout, this, &TPlaybackController::tmrCheckTimer);
}

TPlaybackController::~TPlaybackController()
{
    // The timer stops before the player is freed. A web player runs the event loop while its page
    // goes, and a tick during that must not reach the player.
    tmrCheck->stop();
    FreePlayer();
}

void TPlaybackController::SetVideoSurface(TVideoSurface *surface)
{
    // Returns early for the same surface, so that setting it again does not destroy a playing
    // player.
    if (surface == surface_)
        return;
    FreePlayer(); // it is a child of the old panel
    surface_ = surface;
}

// --- The current item ---------------------------------------------------------

bool TPlaybackController::LoadStation(int id)
{
    try {
        rblData.SelectById(id);
        // Fields are cleared first, so a record that cannot be opened leaves no addresses, and the
        // method returns false.
        rblData.ClearFields();
        if (rblData.Open()) {
            rblData.LoadById(id);
            rblData.Close();
        }
        addresses_ = TRadioTable::SplitAddresses(rblData.VStreamURL);
        addressIndex_ = 0;
        // The first character of VFormat is the player kind; an empty format plays as automatic
        // '0'.
        itemKind_ = rblData.VFormat.empty() ? '0' : rblData.VFormat[0];
        CurKind = itemKind_;
        // False when the station names no address, so PlayById then plays nothing and keeps
        // curPlayId_.
        return !addresses_.empty();
    } catch (const std::exception &e) {
        LogException("TPlaybackController.LoadStation", e);
        return false;
    }
}

std::string TPlaybackController::CurrentAddress() const
{
    // An index out of range gives an empty address, and PlayCurURL then does nothing.
    if (addressIndex_ < 0 || addressIndex_ >= static_cast<int>(addresses_.size()))
        return {};
    return addresses_[static_cast<size_t>(addressIndex_)];
}

TPlayAddress TPlaybackController::UserAddress() const
{
    // Only typed addresses are given back: a station (ID above 0) is recalled by its record, not
    // by its address.
    if (curPlayId_ > 0 || addresses_.empty())
        return {};
    // The kind it was chosen with: "0" is classified again on the next start,
    // not fixed to the guess of this one.
    return {itemKind_, addresses_.front()};
}

void TPlaybackController::SetUserAddress(const TPlayAddress &url)
{
    CurKind = itemKind_ = url.Kind;
    addresses_.clear();
    // An empty address leaves the list empty, so a later Play opens nothing.
    if (!url.Address.empty())
        addresses_.push_back(url.Address);
    addressIndex_ = 0;
}

std::string TPlaybackController::CurrentTitle() const
{
    if (!rblData.VRadioName.empty())
        return rblData.VRadioName;
    const std::string address = CurrentAddress();
    return address.empty() ? std::string() : FileNamePart(address);
}

std::string TPlaybackController::StreamTitle() const
{
    // Only the Windows Media control is asked for the stream's "icy-title"; every other player
    // gives an empty title.
    const auto *player = dynamic_cast<const TWMPlayer *>(Player());
    return player && player->Control() ? player->Control()->currentMedia().getItemInfo("icy-title") : std::string();
}

// --- Play commands ----------------------------------------------------------------

void TPlaybackController::PlayById(int id)
{
    // A fresh start clears the retry count, the music failure run and hasPlayed_, so reconnection
    // counts from this station.
    stoppedByUser_ = false;
    musicFailStart_.clear();
    retryCount_ = 0;
    hasPlayed_ = false;
    if (LoadStation(id)) {
        curPlayId_ = id;
        PlayCurURL();
    }
}

void TPlaybackController::PlayMusicEntry()
{
    musicFailStart_.clear();
    OpenMusicEntry();
}

void TPlaybackController::OpenMusicEntry()
{
    // Without a list, or with no current entry, the path is empty and nothing happens.
    const std::string path = list_ ? list_->CurrentMusicPath() : std::string();
    std::error_code ec;
    // The music list also holds addresses; only a missing file is skipped.
    if (!path.empty() && (IsMusicAddress(path) || std::filesystem::is_regular_file(path, ec))) {
        curPlayId_ = -1;
        hasPlayed_ = false;
        PlayText(path);
        return;
    }
    // Only a named entry that is neither an address nor an existing file is passed over.
    if (!path.empty())
        PassOverMissingEntry(path);
}

// A missing file is passed over like an entry that fails, and reported
// later like one, so that a list of missing files neither recurses nor goes
// round for ever.
void TPlaybackController::PassOverMissingEntry(const std::string &path)
{
    display_.ShowName(FileNameWithoutExt(path), path);
    // FreePlayer detaches the state handler first, so the old player's stop never reaches
    // StateChange to fail over a second time.
    FreePlayer(); // what played before ends without a report of its own
    tmrCheck->stop();
    curPlayId_ = -1;
    // Cleared so that Failed goes on to FailOver for this entry even after a user's stop.
    stoppedByUser_ = false;
    addresses_ = {path};
    addressIndex_ = 0;
    // The serial is raised as BeginOpen would raise it, so that the queued report belongs to this
    // entry and an older one is dropped.
    ++openSerial_;
    ReportFailureLater(TMediaFailure::NotFound);
}

void TPlaybackController::PlayText(const std::string &text)
{
    // curPlayId_ is left as it is, so a music entry (-1) stays one. Kind '0' lets each line be
    // classified on its own.
    stoppedByUser_ = false;
    rblData.ClearFields();
    addressIndex_ = 0;
    addresses_ = Lines(text);
    CurKind = itemKind_ = '0';
    PlayCurURL();
}

void TPlaybackController::PlayAddress(const std::string &addresses, const std::string &title, char kind)
{
    // ID 0 marks typed addresses, so that ShowPlaying takes the clip's own title and details into
    // rblData.
    curPlayId_ = 0;
    stoppedByUser_ = false;
    retryCount_ = 0;
    hasPlayed_ = false;
    musicFailStart_.clear();
    rblData.ClearFields();
    rblData.VRadioName = title;
    addressIndex_ = 0;
    addresses_ = Lines(addresses);
    CurKind = itemKind_ = kind;
    PlayCurURL();
}

void TPlaybackController::Play()
{
    stoppedByUser_ = false;
    retryCount_ = 0;
    // A station is reloaded from its record, and music replays the list's current entry. Typed
    // addresses restart at the first one with itemKind_, because Open rewrites CurKind to the kind
    // it resolved, for example '0' into a classified kind.
    if (curPlayId_ > 0) {
        PlayById(curPlayId_);
    } else if (curPlayId_ < 0) {
        PlayMusicEntry();
    } else {
        hasPlayed_ = false;
        addressIndex_ = 0;
        CurKind = itemKind_;
        PlayCurURL();
    }
}

void TPlaybackController::PlayPause()
{
    TPlayer *player = Player();
    // Cases in order: pause what can pause, resume a paused player, otherwise start the current
    // item again.
    if (player && player->CanPause())
        player->Pause();
    else if (player && player->PlayState() == psPaused)
        player->Play();
    else
        Play();
}

void TPlaybackController::Pause()
{
    if (TPlayer *player = Player())
        player->Pause();
}

void TPlaybackController::StopPlaying()
{
    // Set first, so that the psStopped that player->Stop() raises does not fail over to the next
    // address.
    stoppedByUser_ = true;
    // A zero countdown cancels any reconnection that was waiting.
    retryCountdown_ = 0;
    hasPlayed_ = false;
    musicFailStart_.clear();
    tmrCheck->stop();
    CancelOpening(); // an address still being asked is not opened
    if (TPlayer *player = Player())
        player->Stop();
    ShowStopped();
    StopSound();
    display_.SetMemoryTrimCountdown(1);
}

void TPlaybackController::PlayNext(int flag)
{
    if (!list_)
        return;
    musicFailStart_.clear();
    // NextItem's answer goes to PlayListItem; 0 leaves playback as it is.
    PlayListItem(list_->NextItem(flag));
}

void TPlaybackController::PlayPrevious()
{
    if (!list_)
        return;
    musicFailStart_.clear();
    PlayListItem(list_->PrevItem());
}

// An entry of the list: a station ID, -1 the music entry, 0 nothing.
void TPlaybackController::PlayListItem(int id)
{
    if (id > 0)
        PlayById(id);
    else if (id < 0)
        PlayMusicEntry();
}

// --- Sound and position -------------------------------------------------------------

void TPlaybackController::SetVolume(int value)
{
    const int old = volume_;
    // Example: 150 becomes 100. The player always gets the value, while VolumeChanged is sent only
    // when the stored volume changes.
    volume_ = std::clamp(value, 0, 100);
    if (TPlayer *player = Player())
        player->SetVolume(volume_);
    if (volume_ != old)
        Q_EMIT VolumeChanged(volume_);
}

void TPlaybackController::SetBalance(int value)
{
    balance_ = std::clamp(value, -100, 100);
    if (TPlayer *player = Player())
        player->SetBalance(balance_);
}

void TPlaybackController::SetMuted(bool value)
{
    muted_ = value;
    if (TPlayer *player = Player())
        player->SetMute(muted_);
}

bool TPlaybackController::IsPlaying() const { return Player() && Player()->CanPause(); }

bool TPlaybackController::HasDuration() const { return Player() && Player()->Duration() > 0; }

void TPlaybackController::SeekTo(double fraction)
{
    TPlayer *player = Player();
    if (!player)
        return;
    // Duration is in milliseconds. Half of a 240000 ms clip gives 120000. While the thumb is held,
    // that shows as 120 seconds; otherwise the player seeks there.
    const double target = fraction * player->Duration();
    if (seeking_)
        display_.SetElapsedDigits(SecondsToClock(std::llround(target / 1000.0)));
    else
        player->SetPosition(static_cast<int>(std::lround(target)));
}

double TPlaybackController::ProgressFraction() const
{
    TPlayer *player = Player();
    // 0 unless the player is playing a clip of known length.
    if (!player || player->PlayState() != psPlaying || player->Duration() <= 0)
        return 0;
    return static_cast<double>(player->Position()) / player->Duration();
}

// --- Settings -------------------------------------------------------------------------

void TPlaybackController::SetReconnect(bool on, int retryLimit, int retryDelay)
{
    reconnect_ = on;
    retryLimit_ = retryLimit;
    // A limit of 0 or less means no limit in FailOver. The delay is counted in check-timer ticks.
    retryDelay_ = retryDelay;
}

void TPlaybackController::EnableSounds(bool on)
{
    // Nothing changes when the wish matches the present state, so a TWaveOut is only created or
    // destroyed on a real change.
    if (on == (wave_ != nullptr))
        return;
    if (on)
        wave_ = std::make_unique<TWaveOut>(this);
    else
        wave_.reset();
}

void TPlaybackController::PlaySound(const std::string &name, bool looped)
{
    if (!wave_)
        return;
    std::error_code ec;
    std::string file = SoundPath() + CurLng() + "/" + name;
    // The "chs" folder is used when the current language has no such sound; a sound missing from
    // both stays silent.
    if (!std::filesystem::exists(file, ec))
        file = SoundPath() + "chs/" + name;
    if (!std::filesystem::exists(file, ec))
        return;
    try {
        looped ? wave_->PlayFileLooped(file) : wave_->PlayFile(file);
    } catch (const std::exception &e) {
        // A sound that cannot play is no reason to disturb playback.
        LogException("TPlaybackController.PlaySound", e);
    }
}

void TPlaybackController::StopSound()
{
    if (wave_)
        wave_->Stop();
}

// --- Opening an address (the host's part) ------------------------------------------------

QWidget *TPlaybackController::PlayerPanel() { return surface_ ? surface_->VideoPanel() : nullptr; }

void TPlaybackController::BeginOpen()
{
    tmrCheck->stop();
    retryCountdown_ = 0;
    // Raising the serial voids any failure still queued by ReportFailureLater for an earlier
    // opening.
    ++openSerial_;
    // startTime_ is what UpdateStatistics measures the time to start playing from.
    startTime_ = TimeOfDayNow();
    display_.SetTrayActive(false, 0);
    display_.SetSpeedText("");
    display_.SetElapsedText("00:00:00");
    display_.PlaceProgressThumb(0);
    ForgetStreamTitle();
    // Local files open at once, so they get neither the waiting sound nor the waiting text.
    if (!LocalFile()) {
        PlaySound("waiting.wav", true);
        display_.SetStateText(Msg(30));
    }
    ShowNameOfAddress();
}

void TPlaybackController::PlayerNotReady()
{
    // A player that exists has no working control. No player at all means its kind has none.
    ReportFailureLater(Player() ? TMediaFailure::NoEngine : TMediaFailure::Unsupported);
}

// Reported later, as a control reports its own failures: failing over from
// here would recurse when the next address fails the same way.
void TPlaybackController::ReportFailureLater(TMediaFailure reason)
{
    const int serial = openSerial_;
    QMetaObject::invokeMethod(
        this,
        [this, serial, reason] {
            // A different serial means BeginOpen or PassOverMissingEntry ran after this report was
            // queued.
            if (serial != openSerial_)
                return; // something else was opened meanwhile
            Failed(reason, std::string());
            // Emitted as StateChange emits it, so listeners see a failure from here like one from
            // a control.
            Q_EMIT StateCodeHandled(psFailed);
        },
        Qt::QueuedConnection);
}

void TPlaybackController::ApplySound(TPlayer &player)
{
    player.SetMute(muted_);
    player.SetVolume(volume_);
    player.SetBalance(balance_);
    player.SetVideoVisible(VideoWanted());
}

void TPlaybackController::EnableCheckTimer() { tmrCheck->start(); }

void TPlaybackController::OpenFailed(const std::exception &e) { LogException("TPlaybackController.PlayCurURL", e); }

void TPlaybackController::AddressUnreachable(const std::string &why)
{
    // The probe's error text goes into the log line as the detail.
    Failed(TMediaFailure::Refused, why);
    Q_EMIT StateCodeHandled(psFailed);
}

// --- State codes --------------------------------------------------------------------------

void TPlaybackController::StateChange(TPlayer *sender, int newState)
{
    switch (newState) {
    case psWaiting:
        display_.SetStateText(Msg(30));
        break;
    case psOpening:
        display_.SetStateText(Msg(33));
        ShowPlayState(0);
        break;
    case psConnecting:
        display_.SetStateText(Msg(32));
        ShowPlayState(0);
        display_.SetTrayActive(true, 700);
        // An info-bar countdown that is running is set back to 30 ticks while the connection is
        // made.
        if (display_.InfoBarCountdown() > 0)
            display_.SetInfoBarCountdown(30);
        break;
    case psBuffering: {
        display_.SetStateText(Msg(42));
        ShowPlayState(0);
        display_.SetTrayActive(true, 300);
        // The waiting loop is started again when buffering begins after it has stopped, which
        // happens after playing began.
        if (wave_ && !LocalFile() && !wave_->Active())
            PlaySound("waiting.wav", true);
        const int info = display_.InfoBarCountdown();
        // A countdown from 1 to 59 is cut to 2, so the bar goes soon once data arrives; here and
        // below, other values are left alone.
        if (info >= 1 && info <= 59)
            display_.SetInfoBarCountdown(2);
        break;
    }
    case psPaused:
        display_.SetStateText(Msg(36));
        ShowPlayState(2);
        display_.SetTrayActive(false, 0);
        break;
    case psPlaying: {
        // Only the first psPlaying since hasPlayed_ was cleared sets the time, so resuming after a
        // pause or buffering does not restart EntryWasHeard's three seconds.
        if (!hasPlayed_)
            playingSince_ = std::chrono::steady_clock::now();
        hasPlayed_ = true;
        ShowPlaying();
        const int info = display_.InfoBarCountdown();
        if (info >= 3 && info <= 59)
            display_.SetInfoBarCountdown(2);
        break;
    }
    case psMediaOpened:
        display_.PlaceProgressThumb(0);
        if (LocalFile())
            ShowLocalClipInformation();
        break;
    case psHalted:
        ShowStopped();
        break;
    case psVideoReady:
        ShowVideo();
        break;
    case psStopped:
        ShowStopped();
        // An end the user did not ask for moves on as FailOver(false): the next address, or the
        // next music entry as one heard.
        if (!stoppedByUser_)
            FailOver(false);
        break;
    case psFailed:
        // Without a sender, the reason is Other and there is no detail.
        Failed(sender ? sender->FailReason : TMediaFailure::Other, sender ? sender->FailDetail : std::string());
        break;
    default:
        break;
    }
    // Emitted for every code, unknown ones included, after the display has been updated.
    Q_EMIT StateCodeHandled(newState);
}

void TPlaybackController::ShowPlaying()
{
    try {
        StopSound();
        QCoreApplication::processEvents();
        ShowVideo();
        // Typed addresses (ID 0) take the clip's details, and stations update their rating. A
        // music entry (-1) does neither.
        if (curPlayId_ == 0)
            TakeClipInformation();
        else if (curPlayId_ > 0)
            UpdateStatistics();
        if (!LocalFile())
            ShowNameOfAddress();
        display_.SetStateText(Msg(34));
        display_.SetTrayActive(true, 100);
        ShowPlayState(1);
        FollowStreamTitle();
        display_.SetMemoryTrimCountdown(1);
    } catch (const std::exception &e) {
        LogException("TPlaybackController.ShowPlaying", e);
    }
}

void TPlaybackController::ShowStopped()
{
    display_.SetStateText(Msg(35));
    display_.SetSpeedText(""); // nothing arrives any more
    display_.SetTrayActive(false, 0);
    // The face is set to 3 before FollowStreamTitle, which then reads an empty title and clears
    // the stream title shown.
    ShowPlayState(3);
    FollowStreamTitle();
    display_.SetElapsedText("00:00:00");
    display_.PlaceProgressThumb(0);
}

void TPlaybackController::ShowPlayState(int face)
{
    display_.ShowPlayState(face);
    // The display is always updated, and PlayFaceChanged is sent only when the face changes.
    if (face == face_)
        return;
    face_ = face;
    Q_EMIT PlayFaceChanged(face);
}

void TPlaybackController::ShowSpeed()
{
    const int rate = Player() ? Player()->BitRate() : 0;
    // The bit rate is read as bits a second: 128000 shows "128 Kbps", and a rate below 1 shows
    // nothing.
    display_.SetSpeedText(rate < 1 ? std::string() : std::to_string(rate / 1000) + " Kbps");
}

void TPlaybackController::TakeClipInformation()
{
    TPlayer *player = Player();
    if (!player)
        return;
    if (!player->ClipTitle.empty())
        rblData.VRadioName = player->ClipTitle;
    // Example: a bit rate of 64000 stores "64K".
    rblData.VSpeed = std::to_string(player->BitRate() / 1000) + "K";
    if (!player->ClipAuthor.empty())
        rblData.VHomepage = player->ClipAuthor;
    if (!player->ClipCopyright.empty())
        rblData.VSchedule = player->ClipCopyright;
}

void TPlaybackController::UpdateStatistics()
{
    // System stations keep no statistics.
    if (IsSystemStationId(curPlayId_))
        return;
    try {
        double elapsed = TimeOfDayNow() - startTime_;
        // Example: opened at 0.999 of a day and playing at 0.001, the difference is -0.998, and
        // adding 1 gives 0.002.
        if (elapsed < 0)
            elapsed += 1; // opened before midnight
        // 0.002 of a day is 172.8 seconds, stored as 172. The 1e-6 keeps a whole second that
        // arrives as 59.9999999 from falling to 59.
        const long seconds = std::lround(std::floor(elapsed / Second + 1e-6));
        // The record is saved only when RecordGoodPlay returns true.
        if (RecordGoodPlay(rblData, addresses_, addressIndex_, seconds, Player() ? Player()->BitRate() : 0))
            SaveUserRecord();
    } catch (const std::exception &e) {
        LogException("TPlaybackController.UpdateStatistics", e);
    }
}

void TPlaybackController::SaveUserRecord() { SaveStationRating(curPlayId_, rblData); }

void TPlaybackController::Failed(TMediaFailure reason, const std::string &detail)
{
    ShowStopped();
    // ShowFailure runs after ShowStopped and replaces its state text with the reason.
    ShowFailure(FailureText(reason), detail);
    if (!stoppedByUser_)
        FailOver(true);
}

void TPlaybackController::ShowFailure(const std::string &why, const std::string &detail)
{
    display_.SetStateText(Msg(35) + ": " + why);
    std::string line = "Playing stopped, " + why + ": " + CurrentAddress();
    if (!detail.empty())
        line += " (" + detail + ")";
    WriteLog(line, false);
}

// Every stream that played, however it was chosen, reconnects by the same
// rules; a station's own addresses are tried in turn first. Music moves on
// to the next entry, whether the last one ended or failed.
void TPlaybackController::FailOver(bool failed)
{
    // Music takes the next entry. The entry counts as failed unless EntryWasHeard says it was
    // heard.
    if (curPlayId_ < 0) {
        NextMusicEntry(!EntryWasHeard(failed));
        return;
    }
    PlaySound("error.wav", false);
    // Example: with three addresses, a failure at index 0 opens index 1, then index 2. Only after
    // the last one does the station count as failed.
    if (addressIndex_ + 1 < static_cast<int>(addresses_.size())) {
        ++addressIndex_;
        // Each address is classified again from the item's own kind, not from the kind the last
        // address resolved to.
        CurKind = itemKind_;
        PlayCurURL();
        return;
    }
    addressIndex_ = 0;
    MarkStationFailed();
    // A retry is set only if the item played since it was started. With a limit of 3, retryCount_
    // 0, 1 and 2 allow a retry, which makes three in all.
    if (hasPlayed_ && reconnect_ && (retryLimit_ <= 0 || retryCount_ < retryLimit_))
        retryCountdown_ = retryDelay_;
}

void TPlaybackController::MarkStationFailed()
{
    // Only real, non-system stations are marked, and only once, so the record is not saved again
    // on each failure.
    if (curPlayId_ <= 0 || IsSystemStationId(curPlayId_) || rblData.VValidity == "1")
        return;
    rblData.VValidity = "1";
    SaveUserRecord();
}

// An entry was heard when it played to its end, or played a while before it
// failed; one that failed at once (an empty file starts and ends) was not.
bool TPlaybackController::EntryWasHeard(bool failed) const
{
    constexpr auto aWhile = std::chrono::seconds(3);
    // Example: an entry that played 2 seconds and then failed was not heard. One that reached its
    // end after playing was heard, however short.
    return hasPlayed_ && (!failed || std::chrono::steady_clock::now() - playingSince_ >= aWhile);
}

void TPlaybackController::NextMusicEntry(bool failed)
{
    if (!list_)
        return;
    // musicFailStart_ keeps the first entry of a run of failures. A heard entry ends the run.
    if (!failed)
        musicFailStart_.clear();
    else if (musicFailStart_.empty())
        musicFailStart_ = list_->CurrentMusicPath();
    const int id = list_->NextItem(-1);
    // Music comes next: it opens unless the list has come back to the entry where the failures
    // began. In that case the whole run failed, and one failure is reported without opening
    // anything.
    if (id < 0 && (musicFailStart_.empty() || list_->CurrentMusicPath() != musicFailStart_)) {
        OpenMusicEntry();
    } else if (id < 0) {
        musicFailStart_.clear();
        ShowFailure(PlaybackText("FailMusicList", "no entry of the music list could be played"), std::string());
    } else if (id > 0) {
        PlayById(id);
    }
}

// --- The check timer ------------------------------------------------------------------------

void TPlaybackController::tmrCheckTimer()
{
    FollowStreamTitle();
    // Elapsed time and progress are updated only while the main window is shown. Stream titles and
    // the retry countdown run on every tick.
    if (TPlayer *player = Player(); player && display_.MainWindowShown())
        ShowProgress(*player);
    CountDownRetry();
}

void TPlaybackController::ShowProgress(TPlayer &player)
{
    const int state = player.PlayState();
    if (state == psPlaying && !seeking_) {
        // Position is in milliseconds, shown as whole seconds.
        display_.SetElapsedText(SecondsToClock(player.Position() / 1000));
        if (player.Duration() > 0)
            display_.PlaceProgressThumb(static_cast<double>(player.Position()) / player.Duration());
        ShowSpeed();
    }
    if (state == psBuffering) {
        const int n = player.BufferingProgress();
        // Only a part done from 1 to 99 percent is added to the text.
        if (n > 0 && n < 100)
            display_.SetStateText(Msg(42) + "(" + std::to_string(n) + "%)");
        ShowSpeed();
    }
}

void TPlaybackController::CountDownRetry()
{
    // The countdown fires on the tick that brings it to 0. With retryDelay_ 5, the fifth tick
    // reopens. A user's stop holds it off.
    if (retryCountdown_ <= 0 || stoppedByUser_ || --retryCountdown_ > 0)
        return;
    addressIndex_ = 0;
    CurKind = itemKind_;
    PlayCurURL();
    // Counted after the reopening, so the count FailOver reads includes this retry.
    ++retryCount_;
}

// --- Names and video ----------------------------------------------------------------------------

void TPlaybackController::ShowNameOfAddress()
{
    const std::string format = rblData.VFormat, url = rblData.VStreamURL;
    // The record's format and address are swapped for the kind and address being opened now, so
    // that StationInfoText describes them. They are put back at once.
    rblData.VFormat = std::string(1, CurKind);
    rblData.VStreamURL = CurrentAddress();
    const std::string hint = rblData.StationInfoText();
    rblData.VFormat = format;
    rblData.VStreamURL = url;
    std::string title = rblData.VRadioName;
    // With several addresses, the position is shown: the second of three reads "Name(2)".
    if (addresses_.size() >= 2)
        title += "(" + std::to_string(addressIndex_ + 1) + ")";
    ShowTitle(title, hint);
}

void TPlaybackController::ShowLocalClipInformation()
{
    TPlayer *player = Player();
    if (!player)
        return;
    // Duration is in milliseconds, given to SecondsToText as seconds.
    const std::string length = SecondsToText(player->Duration() / 1000);
    const std::string hint = Msg(37) + player->ClipTitle + "\r\n" + Msg(38) + player->ClipAuthor + "\r\n" + Msg(39) +
                             player->ClipCopyright + "\r\n" + Msg(40) + length + "\r\n" + Msg(41) + player->Url();
    ShowTitle(player->ClipTitle + "(" + length + ")", hint);
}

void TPlaybackController::ShowTitle(const std::string &title, const std::string &hint)
{
    // The title and hint are kept, so FollowStreamTitle can show them again with a new stream
    // title.
    shownTitle_ = title;
    shownHint_ = hint;
    const std::string shown = WithStreamTitle(title);
    display_.ShowName(shown, hint);
    if (surface_)
        surface_->SetVideoTitle(shown);
}

// A station's stream names the song it plays now and names the next one
// when it starts, so the name shown follows it while something plays.
void TPlaybackController::FollowStreamTitle()
{
    // Nothing is read while stopped, so the title clears when playing ends.
    const std::string title = face_ == 3 ? std::string() : Trim(StreamTitle());
    if (title == streamTitle_)
        return;
    streamTitle_ = title;
    ShowTitle(shownTitle_, shownHint_);
    Q_EMIT StreamTitleChanged(title);
}

// What the last address named is nothing of what the next one plays.
void TPlaybackController::ForgetStreamTitle()
{
    if (streamTitle_.empty())
        return;
    streamTitle_.clear();
    Q_EMIT StreamTitleChanged(streamTitle_);
}

std::string TPlaybackController::WithStreamTitle(const std::string &title) const
{
    if (streamTitle_.empty() || streamTitle_ == title)
        return title;
    // Example: "Radio X" and "Song" give "Radio X - Song". An empty title shows "Song" alone.
    return title.empty() ? streamTitle_ : title + " - " + streamTitle_;
}

bool TPlaybackController::VideoWanted() const
{
    // Video needs the video form shown, an address without the novideo marker, and a player that
    // is not the Flash one.
    return videoFormVisible_ && VideoAllowed() && PlayerKind() != pkFlash;
}

void TPlaybackController::ShowVideo()
{
    try {
        TPlayer *player = Player();
        if (surface_ && player && VideoWanted() && player->HasVideo()) {
            surface_->ShowVideo(*player);
            return;
        }
        // Otherwise, the player and the surface's video are both hidden.
        if (player)
            player->hide();
        if (surface_)
            surface_->HideVideo();
    } catch (const std::exception &e) {
        LogException("TPlaybackController.ShowVideo", e);
    }
}
