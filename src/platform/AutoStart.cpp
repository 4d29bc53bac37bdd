/*
 * Turns autostart with the desktop session on or off by writing or removing a desktop entry file.
 * The file's path comes from the configuration home and a sanitised form of the program's name.
 * The entry is written to a temporary file and renamed into place.
 */
#include "platform/AutoStart.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// XDG_CONFIG_HOME is used only when it is an absolute path; otherwise $HOME/.config. With HOME
// unset as well, this gives "/.config".
std::string ConfigHome()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

// The Exec key's quoting: the path in double quotes, with the characters
// that are special inside them escaped, and "%" doubled.
std::string QuotedExec(const std::string &path)
{
    std::string q = "\"";
    for (char c : path) {
        // Two backslashes are written because the entry's string value is unescaped once before
        // the Exec quoting is read. The path /a$b is written as "/a\\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += "\\\\";
        if (c == '%')
            q += '%';
        q += c;
    }
    return q + "\"";
}

// A file name from the program's name: letters, digits, "-", "_" and ".".
std::string FileNameOf(const std::string &name)
{
    std::string f;
    for (char c : name)
        f += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return f.empty() ? "program" : f;
}

} // namespace

std::string AutoStartFileName(const std::string &name)
{
    return ConfigHome() + "/autostart/" + FileNameOf(name) + ".desktop";
}

bool AutoStartEnabled(const std::string &name)
{
    std::error_code ec;
    return fs::is_regular_file(AutoStartFileName(name), ec);
}

bool SetAutoStart(const std::string &name, const std::string &executable, bool on)
{
    const std::string file = AutoStartFileName(name);
    std::error_code ec;
    if (!on) {
        fs::remove(file, ec);
        // Success is judged by whether the file is gone, so turning off an entry that never
        // existed succeeds.
        return !fs::exists(file, ec);
    }
    // An error here is not checked; the write below then fails and reports it.
    fs::create_directories(fs::path(file).parent_path(), ec);
    const std::string temp = file + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << QuotedExec(executable)
            << "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
        // A write that fails leaves only the temporary file, and the existing entry is untouched.
        if (!out.flush())
            return false;
    }
    // The rename replaces the entry in one step, so the session never reads a half-written file.
    fs::rename(temp, file, ec);
    return !ec;
}
