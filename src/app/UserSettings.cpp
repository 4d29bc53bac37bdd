/*
 * Reads the user's INI file into TUserSettings and writes it back. Also converts hotkeys, channels
 * and the current user URL to and from their stored text. Reads fall back to the value already in
 * the settings or to a computed default, so a missing key keeps that default. Settings writes go
 * through Writer, which throws at the first failed write, so WriteUserSettings stops there and
 * returns false. Hotkeys are stored as "modifiers,key" under each DefHotkeys name; a present but
 * empty value marks a hotkey the user cleared.
 */
#include "app/UserSettings.h"

#include "core/CommonU.h"
#include "core/Funs.h"
#include "core/IniFile.h"
#include "core/LogU.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Writes stop at the first failure, as the file must never claim more than it holds.
class Writer {
public:
    explicit Writer(IniFile &ini) : ini_(ini) {}
    void Str(const char *section, const char *key, const std::string &v)
    {
        // The throw is caught by WriteUserSettings, so no key after the failed one is written.
        if (!ini_.WriteString(section, key, v))
            throw std::runtime_error("write failed");
    }
    void Int(const char *section, const char *key, int v) { Str(section, key, std::to_string(v)); }
    void Bool(const char *section, const char *key, bool v) { Str(section, key, v ? "1" : "0"); }
    // Times of day are written with FormatTimeOfDay, and ReadOptions reads them back with
    // ReadTime.
    void Time(const char *section, const char *key, double v) { Str(section, key, FormatTimeOfDay(v)); }

private:
    IniFile &ini_;
};

// Each key defaults to the value s already holds, so the caller must fill s with the defaults
// before reading.
void ReadOptions(const IniFile &u, TUserSettings &s)
{
    const char *o = "Options";
    s.AlwaysOnTop = u.ReadBool(o, "AlwaysOnTop", s.AlwaysOnTop);
    s.TimingShutDown = u.ReadBool(o, "TimingShutDown", s.TimingShutDown);
    s.ShutDownTime = u.ReadTime(o, "ShutDownTime", s.ShutDownTime);
    s.EnabledHotkeys = u.ReadBool(o, "EnabledHotkeys", s.EnabledHotkeys);
    s.Reconnect = u.ReadBool(o, "Reconnect", s.Reconnect);
    s.RetryNum = u.ReadInteger(o, "RetryNum", s.RetryNum);
    s.RetryDelay = u.ReadInteger(o, "RetryDelay", s.RetryDelay);
    s.ShowHint = u.ReadBool(o, "ShowHint", s.ShowHint);
    s.EnableSound = u.ReadBool(o, "EnableSound", s.EnableSound);
    s.AutoUpdate = u.ReadBool(o, "AutoUpdate", s.AutoUpdate);
    s.AutoPlay = u.ReadBool(o, "AutoPlay", s.AutoPlay);
    s.AutoHide = u.ReadBool(o, "AutoHide", s.AutoHide);
    s.VideoFormVisible = u.ReadBool(o, "VideoFormVisible", s.VideoFormVisible);
    s.TrayIconVisible = u.ReadBool(o, "TrayIconVisible", s.TrayIconVisible);
    s.TrayClickTree = u.ReadBool(o, "TrayClickTree", s.TrayClickTree);
    s.EnabledAnimate = u.ReadBool(o, "EnabledAnimate", s.EnabledAnimate);
    s.TimingPlay = u.ReadBool(o, "TimingPlay", s.TimingPlay);
    s.TimingPlayTime = u.ReadTime(o, "TimingPlayTime", s.TimingPlayTime);
    s.TimingRecord = u.ReadBool(o, "TimingRecord", s.TimingRecord);
    s.TimingRecordStartTime = u.ReadTime(o, "TimingRecordStartTime", s.TimingRecordStartTime);
    s.TimingRecordEndTime = u.ReadTime(o, "TimingRecordEndTime", s.TimingRecordEndTime);
    s.AutoTalkClock = u.ReadBool(o, "AutoTalkClock", s.AutoTalkClock);
    s.TalkClockInterval = u.ReadInteger(o, "TalkClockInterval", s.TalkClockInterval);
    s.MuteTalkClock = u.ReadBool(o, "MuteTalkClock", s.MuteTalkClock);
    s.NotShowCloseForm = u.ReadBool(o, "NotShowCloseForm", s.NotShowCloseForm);
    // Read only when present, so an absent key keeps whatever CloseToTray s already holds.
    if (u.ValueExists(o, "CloseToTray"))
        s.CloseToTray = u.ReadBool(o, "CloseToTray", s.CloseToTray);
}

void WriteOptions(IniFile &u, Writer &w, const TUserSettings &s)
{
    const char *o = "Options";
    w.Bool(o, "AlwaysOnTop", s.AlwaysOnTop);
    w.Bool(o, "TimingShutDown", s.TimingShutDown);
    w.Time(o, "ShutDownTime", s.ShutDownTime);
    w.Bool(o, "EnabledHotkeys", s.EnabledHotkeys);
    w.Bool(o, "Reconnect", s.Reconnect);
    w.Int(o, "RetryNum", s.RetryNum);
    w.Int(o, "RetryDelay", s.RetryDelay);
    w.Bool(o, "ShowHint", s.ShowHint);
    w.Bool(o, "EnableSound", s.EnableSound);
    w.Bool(o, "AutoUpdate", s.AutoUpdate);
    w.Bool(o, "AutoPlay", s.AutoPlay);
    w.Bool(o, "AutoHide", s.AutoHide);
    w.Bool(o, "VideoFormVisible", s.VideoFormVisible);
    w.Bool(o, "TrayIconVisible", s.TrayIconVisible);
    w.Bool(o, "TrayClickTree", s.TrayClickTree);
    w.Bool(o, "EnabledAnimate", s.EnabledAnimate);
    w.Bool(o, "TimingPlay", s.TimingPlay);
    w.Time(o, "TimingPlayTime", s.TimingPlayTime);
    w.Bool(o, "TimingRecord", s.TimingRecord);
    w.Time(o, "TimingRecordStartTime", s.TimingRecordStartTime);
    w.Time(o, "TimingRecordEndTime", s.TimingRecordEndTime);
    w.Bool(o, "AutoTalkClock", s.AutoTalkClock);
    w.Int(o, "TalkClockInterval", s.TalkClockInterval);
    w.Bool(o, "MuteTalkClock", s.MuteTalkClock);
    w.Bool(o, "NotShowCloseForm", s.NotShowCloseForm);
    // Absent means true; keep it absent while the user keeps that default.
    if (u.ReadBool(o, "CloseToTray", true) != s.CloseToTray)
        w.Bool(o, "CloseToTray", s.CloseToTray);
}

} // namespace

THotkeys DefaultHotkeys()
{
    THotkeys h;
    for (int i = 0; i < HotkeyCount; ++i)
        h[i] = {DefHotkeys[i].Modifiers, DefHotkeys[i].Key, 0};
    return h;
}

std::string HotkeyText(const THotkey &hotkey)
{
    // An unset hotkey (no modifiers, no key) has empty text; HotkeyFromText of empty text returns
    // a default THotkey.
    if (hotkey.Modifiers == 0 && hotkey.Key == 0)
        return {};
    return ModifiersToText(hotkey.Modifiers) + KeyToText(hotkey.Key);
}

THotkey HotkeyFromText(const std::string &text)
{
    THotkey h;
    if (text.empty())
        return h;
    size_t start = 0;
    // Splits on " + ": for "a + b + c", the parts a and b are OR'd into the modifiers and c
    // becomes the key.
    for (size_t plus; (plus = text.find(" + ", start)) != std::string::npos; start = plus + 3)
        h.Modifiers |= TextToModifiers(text.substr(start, plus - start));
    h.Key = TextToKey(text.substr(start));
    return h;
}

TChannelEntry DecodeChannel(const std::string &value)
{
    TChannelEntry e;
    // "12-Jazz" gives ID 12 and name "Jazz", and "3-a-b" gives name "a-b". Without a dash, the
    // whole value is the id and the name stays empty; an id that is not a number becomes 0.
    const size_t dash = value.find('-');
    const std::string id = value.substr(0, dash);
    if (!ParseInt(id, e.ID))
        e.ID = 0;
    if (dash != std::string::npos)
        e.Name = value.substr(dash + 1);
    return e;
}

std::string EncodeChannel(int id, const std::string &name) { return std::to_string(id) + "-" + name; }

TUserUrl DecodeCurUserUrl(const std::string &value)
{
    TUserUrl u;
    // Three forms are read. Without a comma, the whole value is the address. With one character
    // before the first comma, that character is the kind and the address runs to the next comma,
    // so "k,addr,x" gives 'k' and "addr". With a longer first part, that part alone is the address
    // and the kind keeps its default.
    const size_t first = value.find(',');
    if (first == std::string::npos) {
        u.Address = value;
        return u;
    }
    if (first == 1) {
        u.Kind = value[0];
        const size_t second = value.find(',', first + 1);
        u.Address = value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        return u;
    }
    u.Address = value.substr(0, first);
    return u;
}

std::string EncodeCurUserUrl(const TUserUrl &url)
{
    // An empty address is stored as empty text; otherwise the form is "kind,address", the
    // one-character form DecodeCurUserUrl reads.
    if (url.Address.empty())
        return {};
    return std::string(1, url.Kind) + "," + url.Address;
}

void SeedPackageVersions(IniFile &user, const IniFile &shipped, const std::string &lng)
{
    // Only keys the user file lacks are seeded; a key the shipped file lacks too is seeded as
    // empty text.
    for (const std::string &key : {"data_" + lng, std::string("bin"), std::string("dll"), std::string("sound")}) {
        if (!user.ValueExists("Update", key))
            user.WriteString("Update", key, shipped.ReadString("Update", key, ""));
    }
}

void LoadHotkeys(const IniFile &user, THotkeys &hotkeys)
{
    for (int i = 0; i < HotkeyCount; ++i) {
        const TDefHotkey &d = DefHotkeys[i];
        const std::string value = user.ReadString("Hotkeys", d.Name, "");
        THotkey &h = hotkeys[i];
        h.Id = 0;
        // An absent key also reads as empty, so ValueExists tells a cleared hotkey from a missing
        // one; a missing key falls through to the defaults.
        if (value.empty() && user.ValueExists("Hotkeys", d.Name)) {
            h.Modifiers = h.Key = 0; // cleared by the user: stays unset
            continue;
        }
        // "3,65" splits into modifiers "3" and key "65". Without a comma the key text is empty and
        // fails to parse, so the default key is used.
        const size_t comma = value.find(',');
        const std::string mods = value.substr(0, comma);
        const std::string key = comma == std::string::npos ? std::string() : value.substr(comma + 1);
        // Flags beyond Alt, Ctrl and Shift, or a code that is no key, are no hotkey either.
        const bool modsOk = ParseInt(mods, h.Modifiers) && h.Modifiers >= 0 && h.Modifiers <= 7;
        const bool keyOk = ParseInt(key, h.Key) && h.Key >= 0 && h.Key <= 255;
        if (!modsOk)
            h.Modifiers = d.Modifiers;
        if (!keyOk)
            h.Key = d.Key;
        // Only a value that was present is logged, so an absent key takes its defaults silently.
        if (!value.empty() && (!modsOk || !keyOk))
            WriteLog(std::string("[Hotkeys] ") + d.Name + "=" + value +
                         " is not \"modifiers,key\" in numbers; the default is used where it is not", true);
    }
}

bool SaveHotkeys(IniFile &user, const THotkeys &hotkeys)
{
    for (int i = 0; i < HotkeyCount; ++i) {
        // A cleared hotkey is saved as "0,0", which LoadHotkeys reads back as valid and unset.
        const std::string v = std::to_string(hotkeys[i].Modifiers) + "," + std::to_string(hotkeys[i].Key);
        if (!user.WriteString("Hotkeys", DefHotkeys[i].Name, v))
            return false;
    }
    return true;
}

bool ReadUserSettings(const IniFile &u, const TWindowMetrics &m, TUserSettings &s)
{
    try {
        const char *p = "Player";
        s.RootNodeIndex = u.ReadInteger(p, "RootNodeIndex", -1);
        s.SelectNodeIndex = u.ReadInteger(p, "SelectNodeIndex", -1);
        s.SelectItemIndex = u.ReadInteger(p, "SelectItemIndex", 0);
        s.CurPlayID = u.ReadInteger(p, "CurPlayID", 0);
        s.CurUserUrl = DecodeCurUserUrl(u.ReadString(p, "CurUserUrl", ""));
        // Out-of-range values are pulled back: a stored volume of 150 reads as 100, and a balance
        // of -120 as -100.
        s.Volume = std::clamp(u.ReadInteger(p, "Volume", s.Volume), 0, 100);
        s.Balance = std::clamp(u.ReadInteger(p, "Balance", s.Balance), -100, 100);

        ReadOptions(u, s);

        // The main window and a list window of the same width side by side are
        // centred; on a screen too small for both the main window stays on it.
        s.MainLeft = u.ReadInteger("frmMain", "Left", std::max(0, (m.WorkAreaWidth - 2 * m.MainWidth) / 2));
        s.MainTop = u.ReadInteger("frmMain", "Top", std::max(0, (m.WorkAreaHeight - m.MainHeight) / 2));

        s.SkinName = u.ReadString("Skin", "SkinName", "Default");

        const char *l = "frmPlayList";
        s.ListLeft = u.ReadInteger(l, "Left", s.MainLeft + m.MainWidth);
        s.ListTop = u.ReadInteger(l, "Top", s.MainTop);
        s.ListWidth = u.ReadInteger(l, "Width", m.MainWidth + 30);
        s.ListHeight = u.ReadInteger(l, "Height", m.MainHeight);
        s.ListVisible = u.ReadBool(l, "Visible", true);
        s.TreeVisible = u.ReadBool(l, "TreeVisible", true);
        s.ClickMode = u.ReadBool(l, "ClickMode", true);

        LoadHotkeys(u, s.Hotkeys);
        return true;
    } catch (...) {
        // Only the indexes and visibility flags are reset; other fields keep whatever was read
        // before the exception.
        LogSwallowedException("ReadUserSettings"); // the defaults below stand in
        s.SelectItemIndex = 0;
        s.ListVisible = true;
        s.TreeVisible = true;
        s.RootNodeIndex = -1;
        s.SelectNodeIndex = -1;
        return false;
    }
}

bool WriteUserSettings(IniFile &u, const TUserSettings &s)
{
    Writer w(u);
    try {
        w.Int("frmMain", "Left", s.MainLeft);
        w.Int("frmMain", "Top", s.MainTop);
        const char *l = "frmPlayList";
        w.Int(l, "Left", s.ListLeft);
        w.Int(l, "Top", s.ListTop);
        w.Int(l, "Width", s.ListWidth);
        w.Int(l, "Height", s.ListHeight);
        w.Bool(l, "Visible", s.ListVisible);
        w.Bool(l, "TreeVisible", s.TreeVisible);
        w.Bool(l, "ClickMode", s.ClickMode);

        const char *p = "Player";
        w.Int(p, "RootNodeIndex", s.RootNodeIndex);
        w.Int(p, "SelectNodeIndex", s.SelectNodeIndex);
        w.Int(p, "SelectItemIndex", s.SelectItemIndex);
        w.Int(p, "CurPlayID", s.CurPlayID);
        // Written only when CurPlayID is 0; otherwise the file keeps its earlier CurUserUrl.
        if (s.CurPlayID == 0)
            w.Str(p, "CurUserUrl", EncodeCurUserUrl(s.CurUserUrl));
        w.Int(p, "Volume", s.Volume);
        w.Int(p, "Balance", s.Balance);

        WriteOptions(u, w, s);

        w.Str("Skin", "SkinName", s.SkinName);
        w.Str("Language", "CurLng", s.CurLng);
        // SaveHotkeys reports failure by returning false rather than throwing, so it is checked
        // here.
        if (!SaveHotkeys(u, s.Hotkeys))
            return false;
        return true;
    } catch (...) {
        LogSwallowedException("WriteUserSettings");
        return false;
    }
}
