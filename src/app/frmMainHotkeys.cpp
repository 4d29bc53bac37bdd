// The main window's part in the options: the options dialog, applying what
// it changes, the global hotkeys and the Ctrl-key shortcuts. Kept apart from
// frmMainU.cpp, which is long enough.

#include "app/frmMainU.h"

#include "app/Hints.h"
#include "app/frmOptionsU.h"
#include "core/Funs.h"
#include "core/GlobalUnit.h"
#include "core/LogU.h"
#include "platform/GlobalHotkeys.h"
#include "platform/VirtualKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>

namespace {

// The order in which entries are tried: the first with the combination acts.
constexpr std::array<int, HotkeyCount> HotkeyOrder = {0, 1, 2, 3, 4, 7, 8, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

} // namespace

// Creates the options dialog on first use and keeps it for later calls. A negative page leaves the
// dialog on the page it last showed. The "&Options" entry passes -1; the talking clock and shut
// down entries pass 1.
void TfrmMain::OpenOptions(int page)
{
    if (!frmOptions_)
        frmOptions_ = new TfrmOptions(*this);
    if (page >= 0)
        frmOptions_->SelectPage(page);
    frmOptions_->show();
    frmOptions_->raise();
    frmOptions_->activateWindow();
}

// Copies the dialog's values into settings_ one field at a time. Values that have a running effect
// are pushed at once to the hints, playback or tray. Tray visibility and animation go through
// their setters, which store the flag themselves. The hotkeys go through SetHotkeysEnabled last,
// so registration sees the new combinations.
void TfrmMain::ApplyOptions(const TUserSettings &o)
{
    TUserSettings &s = settings_;
    s.ShowHint = o.ShowHint;
    THints::SetEnabled(o.ShowHint);
    s.EnableSound = o.EnableSound;
    playback_->EnableSounds(o.EnableSound);
    s.VideoFormVisible = o.VideoFormVisible;
    playback_->SetVideoFormVisible(o.VideoFormVisible);
    SetTrayIconVisible(o.TrayIconVisible);
    SetTrayAnimation(o.EnabledAnimate);
    s.TrayClickTree = o.TrayClickTree;
    s.AutoUpdate = o.AutoUpdate;
    s.Reconnect = o.Reconnect;
    s.RetryNum = o.RetryNum;
    s.RetryDelay = o.RetryDelay;
    playback_->SetReconnect(o.Reconnect, o.RetryNum, o.RetryDelay);
    s.AutoPlay = o.AutoPlay;
    s.AutoHide = o.AutoHide;
    s.TimingShutDown = o.TimingShutDown;
    s.ShutDownTime = o.ShutDownTime;
    s.TimingPlay = o.TimingPlay;
    s.TimingPlayTime = o.TimingPlayTime;
    s.TimingRecord = o.TimingRecord;
    s.TimingRecordStartTime = o.TimingRecordStartTime;
    s.TimingRecordEndTime = o.TimingRecordEndTime;
    s.AutoTalkClock = o.AutoTalkClock;
    s.TalkClockInterval = o.TalkClockInterval;
    s.MuteTalkClock = o.MuteTalkClock;
    s.CloseToTray = o.CloseToTray;
    // Only the combination is copied, not the Id. Each Id belongs to a live registration, which
    // SetHotkeysEnabled below drops and makes again.
    for (int i = 0; i < HotkeyCount; ++i) {
        s.Hotkeys[i].Modifiers = o.Hotkeys[i].Modifiers;
        s.Hotkeys[i].Key = o.Hotkeys[i].Key;
    }
    SetHotkeysEnabled(o.EnabledHotkeys);
}

// Always unregisters first. With hotkeys still on, changed combinations then replace the old
// registrations instead of adding to them. The report is emptied so that only this round's
// problems reach the log.
void TfrmMain::SetHotkeysEnabled(bool on)
{
    settings_.EnabledHotkeys = on;
    UnregisterHotkeys();
    hotkeyReport_.clear();
    if (on)
        RegisterHotkeys();
}

// The GlobalHotkeys object is made once and kept, and its callback routes presses to
// HotkeyPressed. Entries are walked in HotkeyOrder. Each Id is reset to 0 first, so a skipped or
// failed entry holds no stale id. An entry with neither modifiers nor key stays unregistered. One
// whose combination an earlier entry in the order already has is skipped and reported. All
// problems collect in hotkeyReport_, one line each, and go to the log as a single entry.
void TfrmMain::RegisterHotkeys()
{
    hotkeyReport_.clear();
    if (!hotkeys_) {
        hotkeys_ = std::make_unique<GlobalHotkeys>();
        hotkeys_->OnHotkey = [this](int modifiers, int key) { HotkeyPressed(modifiers, key); };
        // Unavailability is logged only here, when the object is first made, which is why
        // RegisterHotkey returns quietly in that case.
        if (!hotkeys_->Available())
            WriteLog("Global hotkeys are unavailable: " + hotkeys_->UnavailableReason(), true);
    }
    for (size_t n = 0; n < HotkeyOrder.size(); ++n) {
        const int i = HotkeyOrder[n];
        THotkey &h = settings_.Hotkeys[i];
        h.Id = 0;
        if ((h.Modifiers != 0 || h.Key != 0) && !SharesCombination(n))
            RegisterHotkey(i);
    }
    if (!hotkeyReport_.empty())
        WriteLog(hotkeyReport_.substr(0, hotkeyReport_.size() - 1), true);
}

// `n` is a position in HotkeyOrder, not an entry number. Only entries earlier in the order are
// compared, so the earlier one keeps the combination, the same rule HotkeyPressed uses. Example:
// if entries 7 and 5 share a combination, 7 sits at position 5 and 5 at position 7. Entry 7 takes
// it, and entry 5 is reported and left unregistered.
bool TfrmMain::SharesCombination(size_t n)
{
    const int i = HotkeyOrder[n];
    const THotkey &h = settings_.Hotkeys[i];
    for (size_t m = 0; m < n; ++m) {
        const int first = HotkeyOrder[m];
        const THotkey &before = settings_.Hotkeys[first];
        if (before.Modifiers == h.Modifiers && before.Key == h.Key) {
            hotkeyReport_ += "The hotkey " + HotkeyText(h) + " is given to both \"" + DefHotkeys[first].Caption +
                             "\" and \"" + DefHotkeys[i].Caption + "\"; \"" + DefHotkeys[first].Caption +
                             "\" takes it.\n";
            return true;
        }
    }
    return false;
}

// Register returns the registration's id, or 0 with `why` filled in. On failure a key with no name
// is reported as its raw "modifiers,key" numbers, so the log line still identifies the
// combination.
void TfrmMain::RegisterHotkey(int entry)
{
    // Without X11 that is said once, when the hotkeys are first made.
    if (!hotkeys_->Available())
        return;
    THotkey &h = settings_.Hotkeys[entry];
    std::string why;
    h.Id = hotkeys_->Register(h.Modifiers, h.Key, why);
    if (h.Id != 0)
        return;
    const std::string text = KeyToText(h.Key).empty() ? std::to_string(h.Modifiers) + "," + std::to_string(h.Key)
                                                      : HotkeyText(h);
    hotkeyReport_ += "The hotkey " + text + " (\"" + DefHotkeys[entry].Caption + "\") does not work: " + why + ".\n";
}

// Empty both before any hotkey was ever registered and while hotkeys work. The reason is given
// only once RegisterHotkeys has made an object that reports them unavailable.
std::string TfrmMain::HotkeysUnavailable() const
{
    return hotkeys_ && !hotkeys_->Available() ? "Global hotkeys are unavailable: " + hotkeys_->UnavailableReason() + "."
                                              : std::string();
}

// Every Id is cleared even when hotkeys_ was never made, so an Id of 0 means "not registered"
// throughout.
void TfrmMain::UnregisterHotkeys()
{
    if (hotkeys_)
        hotkeys_->UnregisterAll();
    for (THotkey &h : settings_.Hotkeys)
        h.Id = 0;
}

// Modifiers and key must both match. The first entry in HotkeyOrder wins, the same tie rule as
// registration. Presses are ignored while the hotkeys are switched off.
void TfrmMain::HotkeyPressed(int modifiers, int virtualKey)
{
    if (!settings_.EnabledHotkeys)
        return;
    for (const int i : HotkeyOrder) {
        const THotkey &h = settings_.Hotkeys[i];
        if (h.Modifiers == modifiers && h.Key == virtualKey) {
            RunHotkey(i, true);
            return;
        }
    }
}

// For Ctrl shortcuts inside the window, only each entry's key is compared and its stored modifiers
// are ignored; the caller has already required exactly Ctrl. A key of 0 is rejected at once, so it
// never matches entries that have no key. The result tells the caller whether the key was used.
bool TfrmMain::CtrlKeyPressed(int virtualKey)
{
    if (virtualKey == 0)
        return false;
    for (const int i : HotkeyOrder) {
        if (settings_.Hotkeys[i].Key == virtualKey) {
            RunHotkey(i, false);
            return true;
        }
    }
    return false;
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // Exactly Ctrl: no Shift, no Alt, no mouse button.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // The keypad flag was removed from `mods` so that Ctrl with a keypad key still counts as
    // exactly Ctrl. The flag is passed to the key conversion on its own instead.
    if (mods == Qt::ControlModifier && QGuiApplication::mouseButtons() == Qt::NoButton &&
        CtrlKeyPressed(QtKeyToVirtualKey(event->key(), event->modifiers() & Qt::KeypadModifier))) {
        event->accept();
        return;
    }
    // Keys that were not used as shortcuts go on to the base handler.
    QWidget::keyPressEvent(event);
}

// Entry numbers are fixed. Entries 9 to 18 are the channel keys, so entry 9 plays channel index 0
// and entry 18 plays index 9, the tenth label. Only entry 8 depends on `global`: a system-wide
// press hides everything including the tray icon, while the in-window shortcut only hides the
// window. The face is repainted afterwards because most actions change what it shows.
void TfrmMain::RunHotkey(int entry, bool global)
{
    if (entry >= 9 && entry <= 18) {
        PlayChannel(entry - 9); // "Num1" ... "Num9", then "Num0" for channel 10
        update();
        return;
    }
    switch (entry) {
    case 0: nPlayClick(); break;
    case 1: nStopClick(); break;
    case 2: nPreviewClick(); break;
    case 3: nNextClick(); break;
    case 4: nMuteClick(); break;
    case 5: nIncVolClick(); break;
    case 6: nDecVolClick(); break;
    case 7: ToggleRecording(); break;
    case 8: global ? nHideAllClick() : nHideClick(); break;
    case 19: PageUp(); break;
    case 20: PageDown(); break;
    case 21: SpeakTimeOnDemand(); break;
    default: break;
    }
    update();
}
