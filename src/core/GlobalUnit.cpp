/*
 * Keeps the program folder, the user folder and the language code as function-local statics, and
 * builds every folder and file name from them. The program folder comes from /proc/self/exe. The
 * user folder is that same folder while it is writable or missing, and otherwise a per-user data
 * folder. This choice is made on first use and made again whenever SetAppPath is called. Data
 * paths follow the current language and are seeded from the shipped copy when the user folder
 * differs from the program folder. The file also maps the system locale to a language id and holds
 * the default hotkey table.
 */
#include "core/GlobalUnit.h"

#include <QLocale>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

std::string ExecutableFolder()
{
    char buf[PATH_MAX];
    // readlink writes no NUL, so n is the length; one byte of the buffer is held back.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, static_cast<size_t>(n));
    // The folder keeps its trailing '/': for "/a/b/prog", rfind gives 4 and the result is "/a/b/".
    return path.substr(0, path.rfind('/') + 1);
}

std::string &AppPathValue()
{
    // A function-local static built on the first call. It is returned by reference so that
    // SetAppPath can replace it.
    static std::string path = ExecutableFolder();
    return path;
}

std::string UserDataFolder()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; otherwise the folder falls back to the default under
    // HOME.
    if (data && data[0] == '/')
        return std::string(data) + "/orvane/";
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/orvane/";
}

std::string DecideUserPath(const std::string &program)
{
    // A folder that is not there yet is the portable folder still to be
    // made; only one that is there and refuses writing is an installed one.
    if (access(program.c_str(), F_OK) != 0 || access(program.c_str(), W_OK) == 0)
        return program;
    const std::string path = UserDataFolder();
    std::error_code ec;
    // Creation errors are ignored, and the path is returned whether or not the folder now exists.
    std::filesystem::create_directories(path, ec);
    return path;
}

// Decided once for the program folder (a static: a worker that logs first is safe).
std::string &UserPathValue()
{
    static std::string path = DecideUserPath(AppPathValue());
    return path;
}

// The user's copy of a shipped folder, made once: what the user changes
// there never touches the shipped files.
void SeedFolder(const std::string &shipped, const std::string &copy)
{
    std::error_code ec;
    // An existing copy, even an empty one, is never refilled, and a missing shipped folder seeds
    // nothing.
    if (std::filesystem::exists(copy, ec) || !std::filesystem::is_directory(shipped, ec))
        return;
    std::filesystem::create_directories(copy, ec);
    // Errors are ignored. With copy_options::recursive, the shipped folder's contents land inside
    // copy.
    std::filesystem::copy(shipped, copy, std::filesystem::copy_options::recursive, ec);
}

std::string &CurLngValue()
{
    static std::string code = "eng";
    return code;
}

} // namespace

const std::string &AppPath() { return AppPathValue(); }

void SetAppPath(const std::string &folder)
{
    std::string f = folder.empty() ? "./" : folder;
    // "/tmp/x" becomes "/tmp/x/", and an empty folder becomes "./".
    if (f.back() != '/')
        f += '/';
    AppPathValue() = f;
    // The user folder is decided again, because the previous decision was made for the old program
    // folder.
    UserPathValue() = DecideUserPath(f);
}

const std::string &UserPath() { return UserPathValue(); }

const std::string &CurLng() { return CurLngValue(); }
void SetCurLng(const std::string &code) { CurLngValue() = code; }

std::string UserIniFileName() { return UserPath() + "User.ini"; }
std::string DefaultIniFileName() { return AppPath() + "Orvane.ini"; }
std::string LanguagePath() { return AppPath() + "Language/"; }
std::string SkinsPath() { return AppPath() + "Skins/"; }
std::string DefaultSkinPath() { return SkinsPath() + "default/"; }
std::string SoundPath() { return AppPath() + "Sound/"; }
std::string DataPath()
{
    const std::string path = UserPath() + "Data/" + CurLng() + "/";
    // A portable install uses the shipped data folder directly. Only a separate user folder needs
    // seeding, and every call checks whether it does.
    if (UserPath() != AppPath())
        SeedFolder(AppPath() + "Data/" + CurLng() + "/", path);
    return path;
}
std::string DataFileName() { return DataPath() + "data.dat"; }
std::string UserDataFileName() { return DataPath() + "datauser.dat"; }
std::string CachePath() { return UserPath() + "temp/cache/"; }

std::string LanguageForSystemId(int languageId)
{
    switch (languageId) {
    // These are the Traditional Chinese ids that SystemDefaultLanguageId returns for Taiwan, Hong
    // Kong, Singapore and Macau.
    case 1028: case 3076: case 4100: case 5124:
        return "cht";
    case 2052:
        return "chs";
    default:
        // Every other id, including 1033, means English.
        return "eng";
    }
}

int SystemDefaultLanguageId()
{
    // The Windows ids the language choice knows; everything else is English.
    const QLocale locale = QLocale::system();
    if (locale.language() != QLocale::Chinese)
        return 1033;
    // An explicit Traditional script wins, so a Traditional locale with no listed territory gives
    // 1028.
    if (locale.script() == QLocale::TraditionalChineseScript) {
        switch (locale.territory()) {
        case QLocale::HongKong: return 3076;
        case QLocale::Singapore: return 4100;
        case QLocale::Macau: return 5124;
        default: return 1028;
        }
    }
    // Without that script the territory decides. A Chinese locale for Taiwan still maps to a
    // Traditional id, and the remaining Chinese locales map to 2052.
    switch (locale.territory()) {
    case QLocale::Taiwan: return 1028;
    case QLocale::HongKong: return 3076;
    case QLocale::Macau: return 5124;
    case QLocale::Singapore: return 4100;
    default: return 2052;
    }
}

// Modifiers 3 is Alt plus Ctrl. Each Key is a KeyNames code: 80 is "P", 37 is "Left" and 97 is
// "Num 1". The 22 rows fill HotkeyCount exactly.
const std::array<TDefHotkey, HotkeyCount> DefHotkeys = {{
    {"Play", 3, 80, "Play/Pause"},
    {"Stop", 3, 83, "Stop"},
    {"Preview", 3, 37, "Preview"},
    {"Next", 3, 39, "Next"},
    {"Mute", 3, 77, "Mute"},
    {"IncVol", 3, 38, "Increase Volume"},
    {"DecVol", 3, 40, "Decrease Volume"},
    {"Record", 3, 82, "Record"},
    {"HideAll", 3, 72, "Hide All"},
    {"Num1", 3, 97, "Channel 1"},
    {"Num2", 3, 98, "Channel 2"},
    {"Num3", 3, 99, "Channel 3"},
    {"Num4", 3, 100, "Channel 4"},
    {"Num5", 3, 101, "Channel 5"},
    {"Num6", 3, 102, "Channel 6"},
    {"Num7", 3, 103, "Channel 7"},
    {"Num8", 3, 104, "Channel 8"},
    {"Num9", 3, 105, "Channel 9"},
    {"Num0", 3, 96, "Channel 10"},
    {"PageUp", 3, 33, "Previous Page Radios"},
    {"PageDown", 3, 34, "Next Page Radios"},
    {"Clock", 3, 84, "Talking Clock"},
}};
