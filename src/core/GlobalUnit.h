#pragma once
// Paths of the program folder, the current language code and the default
// hotkey table.

#include <array>
#include <string>

// The program folder: the folder of the running executable, ending in "/".
const std::string &AppPath();
// Points every path at another program folder (a test's temporary copy).
void SetAppPath(const std::string &folder);
// Where the program writes, ending in "/": the program folder while it is
// writable (a portable folder), else the user's own folder under
// $XDG_DATA_HOME (installed system-wide, the program folder is read-only).
const std::string &UserPath();

// The current language code ("eng", "chs", ...). Data paths follow it.
const std::string &CurLng();
void SetCurLng(const std::string &code);

// The files the program writes are under UserPath, the files it ships under
// AppPath. A data folder is seeded from the shipped one when the user's has
// none yet.
std::string UserIniFileName();    // "User.ini"
std::string DefaultIniFileName(); // "Orvane.ini"
std::string LanguagePath();       // "Language/"
std::string SkinsPath();          // "Skins/"
std::string DefaultSkinPath();    // "Skins/default/"
std::string SoundPath();          // "Sound/"
std::string DataPath();           // "Data/<CurLng>/"
std::string DataFileName();       // "Data/<CurLng>/data.dat"
std::string UserDataFileName();   // "Data/<CurLng>/datauser.dat"
std::string CachePath();          // "temp/cache/"

// Language code for a system language id when the settings name none.
std::string LanguageForSystemId(int languageId);
// The system's language as a Windows language id (from the locale).
int SystemDefaultLanguageId();

// One global hotkey of the default table.
struct TDefHotkey {
    const char *Name;    // key in [Hotkeys]
    int Modifiers;       // 1 Alt, 2 Ctrl, 4 Shift
    int Key;             // virtual key code
    const char *Caption; // the options dialog's "Action" column
};
constexpr int HotkeyCount = 22;
extern const std::array<TDefHotkey, HotkeyCount> DefHotkeys;
