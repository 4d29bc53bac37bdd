/*
 * Tests how user settings are decoded, derived, saved and read back through IniFile. It covers the
 * stored forms of the current user address and of channels, the defaults a first start derives
 * from the screen and window sizes, the fallback for garbage and out-of-range values, which keys a
 * save writes, and how hotkeys load, save and convert to and from text. Most tests write an ini
 * file by hand, open it with IniFile, and check either the parsed TUserSettings or the keys
 * written back.
 */
#include "app/UserSettings.h"
#include "core/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(UserSettingsCodecs, CurUserUrl)
{
    struct Case { const char *stored; char kind; const char *address; } cases[] = {
        {"2,mms://example.com/live", '2', "mms://example.com/live"},
        {"http://example.com/a.mp3", '0', "http://example.com/a.mp3"},
        {"1,rtsp://h/a,b", '1', "rtsp://h/a"},           // an address with "," is cut there
        {"22,http://h/x", '0', "22"},                    // head longer than one character
        {"http://h/a?x=1,2", '0', "http://h/a?x=1"},
        {"", '0', ""},
    };
    for (const auto &c : cases) {
        TUserUrl u = DecodeCurUserUrl(c.stored);
        EXPECT_EQ(u.Kind, c.kind) << c.stored;
        EXPECT_EQ(u.Address, c.address) << c.stored;
    }
    EXPECT_EQ(EncodeCurUserUrl({'5', "http://h/p"}), "5,http://h/p");
    // An empty address encodes to an empty string, whatever its kind.
    EXPECT_EQ(EncodeCurUserUrl({'2', ""}), "");
}

TEST(UserSettingsCodecs, Channel)
{
    // A channel is stored as id, dash and name, split at the first dash only. So "100005-Radio
    // One-Two" keeps its second dash in the name, and an id that is not a number reads as 0.
    struct Case { const char *stored; int id; const char *name; } cases[] = {
        {"123", 123, ""},
        {"100005-Radio One-Two", 100005, "Radio One-Two"},
        {"x-Name", 0, "Name"},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        TChannelEntry e = DecodeChannel(c.stored);
        EXPECT_EQ(e.ID, c.id) << c.stored;
        EXPECT_EQ(e.Name, c.name) << c.stored;
    }
    EXPECT_EQ(DecodeChannel(EncodeChannel(7, "A-B")).Name, "A-B");
}

TEST(UserSettings, FirstStartWithoutFilesGivesDefaults)
{
    TempDir dir;
    IniFile user(dir / "User.ini");
    TUserSettings s;
    // The expected left centres a width of twice the third value, (1600 - 600) / 2 = 500. The
    // expected top centres the fourth value, (900 - 120) / 2 = 390.
    TWindowMetrics m{1600, 900, 300, 120};
    ASSERT_TRUE(ReadUserSettings(user, m, s));
    EXPECT_EQ(s.MainLeft, (1600 - 600) / 2);
    EXPECT_EQ(s.MainTop, (900 - 120) / 2);
    EXPECT_EQ(s.ListLeft, s.MainLeft + 300); // to the right of the main window
    EXPECT_EQ(s.ListTop, s.MainTop);
    EXPECT_EQ(s.ListWidth, 330);
    EXPECT_EQ(s.ListHeight, 120);
    EXPECT_TRUE(s.TreeVisible);
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Balance, 0);
    EXPECT_TRUE(s.Reconnect);
    EXPECT_EQ(s.RetryNum, 99);
    EXPECT_EQ(s.RetryDelay, 3);
    EXPECT_TRUE(s.EnabledHotkeys);
    EXPECT_TRUE(s.TrayIconVisible);
    EXPECT_TRUE(s.CloseToTray);
    EXPECT_EQ(s.Hotkeys[0].Modifiers, 3);
    EXPECT_EQ(s.Hotkeys[0].Key, 80);
    EXPECT_FALSE(FileExists(dir / "User.ini")); // reading never creates the file

    TUserSettings small;
    // Here 800 - 2 * 420 is negative, and the expected left is 0, so the position stops at the
    // screen edge.
    ReadUserSettings(user, {800, 600, 420, 170}, small);
    EXPECT_EQ(small.MainLeft, 0); // a screen too small for both windows
}

TEST(UserSettings, GarbageValuesReadAsDefaultsAndVolumeIsClamped)
{
    TempDir dir;
    // Volume 250 and the values that are no number read as 100, 0 and 99. The valid Reconnect=0 is
    // still honoured, although a line of junk bytes follows it.
    WriteFileBytes(dir / "User.ini",
                   "[Player]\nVolume=250\nBalance=abc\nCurPlayID=\x01\x02\n[Options]\nRetryNum=many\n"
                   "ShutDownTime=half past\nReconnect=0\n\xff\xfe garbage line\n");
    IniFile user(dir / "User.ini");
    TUserSettings s;
    ASSERT_TRUE(ReadUserSettings(user, {}, s));
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Balance, 0);
    EXPECT_EQ(s.CurPlayID, 0);
    EXPECT_EQ(s.RetryNum, 99);
    EXPECT_DOUBLE_EQ(s.ShutDownTime, 0);
    EXPECT_FALSE(s.Reconnect);
}

TEST(UserSettings, SaveWritesEveryShutdownKeyAndReadsBackTheSame)
{
    TempDir dir;
    IniFile user(dir / "User.ini");
    TUserSettings s;
    s.MainLeft = 11; s.MainTop = 12; s.ListLeft = 13; s.ListTop = 14; s.ListWidth = 400; s.ListHeight = 500;
    s.ListVisible = false; s.TreeVisible = false; s.ClickMode = false;
    s.RootNodeIndex = 3; s.SelectNodeIndex = 17; s.SelectItemIndex = 4; s.CurPlayID = 0;
    s.CurUserUrl = {'2', "mms://example.com/live"}; s.Volume = 55; s.Balance = -20;
    // A time of 0.75 of a day is written as "18:00:00", as checked below.
    s.TimingPlay = true; s.TimingPlayTime = 0.75; s.RetryNum = 5; s.TalkClockInterval = 15;
    s.SkinName = "Blue"; s.CurLng = "chs"; s.Hotkeys[3] = {2, 112, 9};
    ASSERT_TRUE(WriteUserSettings(user, s));

    for (const char *key : {"Left", "Top"})
        EXPECT_TRUE(user.ValueExists("frmMain", key)) << key;
    for (const char *key : {"Left", "Top", "Width", "Height", "Visible", "TreeVisible", "ClickMode"})
        EXPECT_TRUE(user.ValueExists("frmPlayList", key)) << key;
    for (const char *key : {"RootNodeIndex", "SelectNodeIndex", "SelectItemIndex", "CurPlayID", "CurUserUrl",
                            "Volume", "Balance"})
        EXPECT_TRUE(user.ValueExists("Player", key)) << key;
    EXPECT_EQ(user.ReadSection("Options").size(), 25u); // all but CloseToTray, which keeps its default
    // One key is written for each hotkey.
    EXPECT_EQ(user.ReadSection("Hotkeys").size(), size_t(HotkeyCount));
    EXPECT_EQ(user.ReadString("Options", "TimingPlayTime", ""), "18:00:00");

    TUserSettings r;
    ASSERT_TRUE(ReadUserSettings(user, {}, r));
    EXPECT_EQ(r.ListWidth, 400);
    EXPECT_FALSE(r.TreeVisible);
    EXPECT_EQ(r.SelectNodeIndex, 17);
    EXPECT_EQ(r.CurUserUrl.Kind, '2');
    EXPECT_EQ(r.CurUserUrl.Address, "mms://example.com/live");
    EXPECT_EQ(r.Balance, -20);
    EXPECT_DOUBLE_EQ(r.TimingPlayTime, 0.75);
    EXPECT_EQ(r.SkinName, "Blue");
    EXPECT_EQ(r.Hotkeys[3].Modifiers, 2);
    EXPECT_EQ(r.Hotkeys[3].Key, 112);
    // The third hotkey field is not stored, so the 9 set above reads back as 0.
    EXPECT_EQ(r.Hotkeys[3].Id, 0);
}

TEST(UserSettings, StationPlayingKeepsPreviousAddress)
{
    TempDir dir;
    WriteFileBytes(dir / "User.ini", "[Player]\r\nCurUserUrl=2,http://old/\r\n");
    IniFile user(dir / "User.ini");
    TUserSettings s;
    // While a station plays (CurPlayID not 0), the save keeps the stored CurUserUrl and not the
    // new address.
    s.CurPlayID = 42;
    s.CurUserUrl = {'0', "http://new/"};
    ASSERT_TRUE(WriteUserSettings(user, s));
    EXPECT_EQ(user.ReadString("Player", "CurUserUrl", ""), "2,http://old/");
}

TEST(UserSettings, CloseToTrayIsWrittenOnlyWhenItDiffersFromTheStoredValue)
{
    TempDir dir;
    IniFile user(dir / "User.ini");
    TUserSettings s;
    // A CloseToTray equal to its default is not written at all. Once it differs, "0" is written
    // and reads back.
    ASSERT_TRUE(WriteUserSettings(user, s));
    EXPECT_FALSE(user.ValueExists("Options", "CloseToTray"));
    s.CloseToTray = false;
    ASSERT_TRUE(WriteUserSettings(user, s));
    EXPECT_EQ(user.ReadString("Options", "CloseToTray", ""), "0");
    TUserSettings r;
    ReadUserSettings(user, {}, r);
    EXPECT_FALSE(r.CloseToTray);
}

TEST(UserSettings, EmptyHotkeyStaysUnsetAndDeletedKeyRestoresDefault)
{
    TempDir dir;
    // Each value is modifiers, a comma and a key. A part that is no number or out of range takes
    // that part's default, so "99,39" keeps key 39 with the default flags, and "2,300" keeps flags
    // 2 with the default key.
    WriteFileBytes(dir / "User.ini", "[Hotkeys]\r\nPlay=\r\nStop=4,x\r\nMute=1\r\nNext=99,39\r\nRecord=2,300\r\n");
    IniFile user(dir / "User.ini");
    THotkeys h = DefaultHotkeys();
    LoadHotkeys(user, h);
    EXPECT_EQ(h[0].Modifiers, 0); // an empty value is a hotkey the user cleared
    EXPECT_EQ(h[0].Key, 0);
    EXPECT_EQ(h[1].Modifiers, 4);
    EXPECT_EQ(h[1].Key, 83); // key part no number: default key
    EXPECT_EQ(h[4].Modifiers, 1);
    EXPECT_EQ(h[4].Key, 77);
    // Out of range is no value either: flags beyond Alt, Ctrl and Shift, codes beyond a byte.
    EXPECT_EQ(h[3].Modifiers, 3);
    EXPECT_EQ(h[3].Key, 39);
    EXPECT_EQ(h[7].Modifiers, 2);
    EXPECT_EQ(h[7].Key, 82);
    ASSERT_TRUE(SaveHotkeys(user, h));
    // A cleared hotkey is saved as "0,0", not as an empty value. Deleting the key altogether
    // brings the default back on the next load.
    EXPECT_EQ(user.ReadString("Hotkeys", "Play", "?"), "0,0");
    user.DeleteKey("Hotkeys", "Play");
    LoadHotkeys(user, h);
    EXPECT_EQ(h[0].Modifiers, 3);
    EXPECT_EQ(h[0].Key, 80);
}

TEST(UserSettings, SeedingCopiesOnlyMissingPackageVersions)
{
    TempDir dir;
    WriteFileBytes(dir / "Orvane.ini", "[Update]\r\ndata_eng=2026-01-01\r\nbin=1.0\r\ndll=2.0\r\n");
    WriteFileBytes(dir / "User.ini", "[Update]\r\nbin=1.5\r\n");
    IniFile user(dir / "User.ini"), shipped(dir / "Orvane.ini");
    // Keys already in the user file win, so bin stays 1.5. Missing keys come from the shipped
    // file, and the data key carries the language name. The sound key is in neither file, yet it
    // is still created with an empty value.
    SeedPackageVersions(user, shipped, "eng");
    EXPECT_EQ(user.ReadString("Update", "data_eng", ""), "2026-01-01");
    EXPECT_EQ(user.ReadString("Update", "bin", ""), "1.5");
    EXPECT_EQ(user.ReadString("Update", "dll", ""), "2.0");
    EXPECT_TRUE(user.ValueExists("Update", "sound"));
    EXPECT_EQ(user.ReadString("Update", "sound", "?"), "");
}

TEST(UserSettings, HotkeyTextsParseIntoFlagsAndKeyAndBack)
{
    struct TCase {
        const char *Text;
        int Modifiers, Key;
        const char *Back; // the text of the parsed hotkey
    };
    // The cases show the flags as Alt 1, Ctrl 2 and Shift 4, so Ctrl + Shift is 6. Text is always
    // written in the order Ctrl, Alt, Shift. An unknown key name leaves key 0 but keeps its
    // modifiers, and text that cannot be parsed gives an empty hotkey.
    for (const TCase &c : std::vector<TCase>{{"", 0, 0, ""},
                                             {"Ctrl + Alt + P", 3, 80, "Ctrl + Alt + P"},
                                             {"Ctrl + Shift + Num 7", 6, 103, "Ctrl + Shift + Num 7"},
                                             {"F5", 0, 116, "F5"},
                                             {"Alt + Page Up", 1, 33, "Alt + Page Up"},
                                             {"Shift + Alt + Ctrl + T", 7, 84, "Ctrl + Alt + Shift + T"},
                                             {"Ctrl + Alt + Nothing", 3, 0, "Ctrl + Alt + "},
                                             {"garbage", 0, 0, ""}}) {
        const THotkey h = HotkeyFromText(c.Text);
        EXPECT_EQ(h.Modifiers, c.Modifiers) << c.Text;
        EXPECT_EQ(h.Key, c.Key) << c.Text;
        EXPECT_EQ(HotkeyText(h), c.Back) << c.Text;
    }
}
