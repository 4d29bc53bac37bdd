/*
 * Keeps the current language's numbered messages in one table shared by all threads, starting as
 * copies of the English defaults. InitLanguage picks the language code through StartLanguage, and
 * LoadMessageTable then overwrites the entries that the file's [Strings] section supplies.
 * TLanguageSection reads one section once into a lowercase-keyed map, and Text accepts only
 * non-empty, strictly valid UTF-8 values. Msg copies a text under the table's mutex, so workers
 * can read while a language is being loaded. ListLanguages scans a folder for language files that
 * carry an [Info] Language caption.
 */
#include "core/MessageTable.h"

#include "core/GlobalUnit.h"
#include "core/IniFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <mutex>

namespace {

// Entry key - 1 holds message key; some texts carry printf-style placeholders such as %s, %d and a
// literal %%.
const std::array<const char *, MessageCount> DefaultMessages = {
    /*   1 */ "Question",
    /*   2 */ "Information",
    /*   3 */ "Page Up Radio",
    /*   4 */ "Page Down Radio",
    /*   5 */ "Open Main Menu",
    /*   6 */ "Minimize/Hide Window",
    /*   7 */ "Exit %s",
    /*   8 */ "Start Record",
    /*   9 */ "Stop Record",
    /*  10 */ "Open Radio Menu",
    /*  11 */ "Hide PlayList",
    /*  12 */ "Show PlayList",
    /*  13 */ "Cancel Mute",
    /*  14 */ "Mute",
    /*  15 */ "Previous",
    /*  16 */ "Stop",
    /*  17 */ "Pause",
    /*  18 */ "Play",
    /*  19 */ "Next",
    /*  20 */ "Increase Volume",
    /*  21 */ "Decrease Volume",
    /*  22 */ "About %s",
    /*  23 */ "<< Get more skins! >>",
    /*  24 */ "Equation:%d%%Left",
    /*  25 */ "Equation:%d%%Right",
    /*  26 */ "Equation:Center",
    /*  27 */ "Volume:%d%%",
    /*  28 */ "Really Exit %s?",
    /*  29 */ "Select Play Directory:",
    /*  30 */ "Waiting...",
    /*  31 */ "Locating...",
    /*  32 */ "Connecting...",
    /*  33 */ "Opening...",
    /*  34 */ "Playing",
    /*  35 */ "Stopped",
    /*  36 */ "Paused",
    /*  37 */ "Title:",
    /*  38 */ "Author:",
    /*  39 */ "Copyright:",
    /*  40 */ "Length:",
    /*  41 */ "File Name:",
    /*  42 */ "Buffering",
    /*  43 */ "Volume Tune",
    /*  44 */ "Trcack Equation Tune",
    /*  45 */ "Play Guage",
    /*  46 */ "Switch to Music Mode",
    /*  47 */ "Switch to Radio Mode",
    /*  48 */ "Open Website",
    /*  49 */ "The Voice Clock",
    /*  50 */ "All Files",
    /*  51 */ "Bulletin",
    /*  52 */ "You must upgrade to the new version: %s",
    /*  53 */ "Data have been updated to %s.",
    /*  54 */ "You already have the latest data.",
    /*  55 */ "Errors in updating.",
    /*  56 */ "Really Delete \"%s\" ?",
    /*  57 */ "Cannot Find",
    /*  58 */ "Export Data",
    /*  59 */ "Import Data",
    /*  60 */ "Import Previous Data",
    /*  61 */ "Select Previous Data Directory:",
    /*  62 */ "Successfully done, Congratulations!",
    /*  63 */ "Radio Tree be changed, want to save?",
    /*  64 */ "Update mode - YES, Append mode - NO",
    /*  65 */ "Name :",
    /*  66 */ "Genre :",
    /*  67 */ "Language :",
    /*  68 */ "Place :",
    /*  69 */ "Format :",
    /*  70 */ "Speed :",
    /*  71 */ "Validity :",
    /*  72 */ "StreamURL :",
    /*  73 */ "Homepage :",
    /*  74 */ "Schedule :",
    /*  75 */ "Proxy :",
    /*  76 */ "Frequency :",
    /*  77 */ "Auto",
    /*  78 */ "RP",
    /*  79 */ "WMP",
    /*  80 */ "WMP6",
    /*  81 */ "WMP9",
    /*  82 */ "Bad",
    /*  83 */ "Good",
    /*  84 */ "Better",
    /*  85 */ "Best",
    /*  86 */ "Unknown",
    /*  87 */ "Executing a task, really want to abort?",
    /*  88 */ "-Good",
    /*  89 */ "-Bad",
    /*  90 */ "Done!",
    /*  91 */ "Continue",
    /*  92 */ "Testing",
    /*  93 */ "&Simple",
    /*  94 */ "&More",
    /*  95 */ "Local time:",
    /*  96 */ "Standard time:",
    /*  97 */ "Already corrected your computer time!",
    /*  98 */ "Error in setting system time.",
    /*  99 */ "Recorder",
    /* 100 */ "Recording",
    /* 101 */ "Wave Files",
    /* 102 */ "MP3 Audio Files",
    /* 103 */ "Save Guage:",
    /* 104 */ "Save Location:",
    /* 105 */ "Executing a task, really want to exit?",
    /* 106 */ "Bit",
    /* 107 */ "Mono",
    /* 108 */ "Stereo",
    /* 109 */ "Phone Quality",
    /* 110 */ "FM Quality",
    /* 111 */ "CD Quality,Commend",
    /* 112 */ "Please Select Save Directory:",
    /* 113 */ "Really Delete any temporary record files?",
    /* 114 */ "Please inpute Station Name.",
    /* 115 */ "It has existed, want to append a new record?",
    /* 116 */ "Sorry, you have not filled in Streaming URL.",
    /* 117 */ "Have succeeded in sending, thanks!",
    /* 118 */ "Sending failure, send to Email:%s?",
    /* 119 */ "Sorry, you have filled in nothing.",
    /* 120 */ "Yes",
    /* 121 */ "No",
    /* 122 */ "Joint-Stereo",
    /* 123 */ "Dual-Channel",
    /* 124 */ "Single-Channel",
    /* 125 */ "Size: %d bytes",
    /* 126 */ "Length: %d seconds",
    /* 127 */ "MPEG %s layer %d",
    /* 128 */ "%d kbit, %d frames",
    /* 129 */ "%d Hz %s",
    /* 130 */ "CRCs: %s",
    /* 131 */ "Copyrighted: %s",
    /* 132 */ "Original: %s",
    /* 133 */ "Encoder: %s",
    /* 134 */ "Text Files",
    /* 135 */ "Playlist Files",
    /* 136 */ "Real Media Files",
    /* 137 */ "Windows Media Files",
    /* 138 */ "Stereo Mix",
    /* 139 */ "Microphone",
    /* 140 */ "Please install Realplayer",
    /* 141 */ "Upgrade to the newer version : %s",
    /* 142 */ "Upgrade to %s",
    /* 143 */ "Downloading the audio files, please try again later",
    /* 144 */ "You already have the latest version(%s) of Orvane.",
    /* 145 */ "Manually update data",
    /* 146 */ "Flash.ocx does not match, will download flash.ocx, please wait a minute and try again.",
    /* 147 */ "Load flash object fails, will download flash.ocx, please wait a minute and try again.",
};

struct TMessageTable {
    // Texts start as the English defaults, so every key has a text even when no language file is
    // loaded.
    TMessageTable() { std::copy(DefaultMessages.begin(), DefaultMessages.end(), Texts.begin()); }
    // Both Msg and LoadMessageTable take this lock before touching Texts.
    std::mutex Lock; // workers format messages while the GUI thread may switch
    std::array<std::string, MessageCount> Texts;
};

TMessageTable &Messages()
{
    // The table is built on first use, so a Msg call made before InitLanguage still returns the
    // English default.
    static TMessageTable table;
    return table;
}

std::string AsciiLower(std::string s)
{
    // Converting to unsigned char first keeps std::tolower defined for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool EqualNoCase(const std::string &a, const std::string &b) { return AsciiLower(a) == AsciiLower(b); }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string &s)
{
    struct TLead {
        // For example, lead byte 0xC3 gives 0xC3 & 0xE0 == 0xC0, which is the two-byte form with
        // one continuation byte.
        unsigned char Mask, Bits; // lead byte & Mask == Bits
        int Follow;               // continuation bytes after it
        char32_t Least;           // smallest code point of that length
    };
    static constexpr TLead Leads[] = {{0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};

    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        const TLead *lead = std::find_if(std::begin(Leads), std::end(Leads),
                                         [c](const TLead &l) { return (c & l.Mask) == l.Bits; });
        // A continuation byte in lead position (0x80 to 0xBF), a byte 0xF8 or above, or a sequence
        // cut short by the end of the string all fail here.
        if (lead == std::end(Leads) || end - p < lead->Follow)
            return false;
        // Clearing the marker bits leaves the payload: "é" is C3 A9, so 0xC3 gives 0x03, and (0x03
        // << 6) | 0x29 = 0xE9.
        char32_t cp = c & static_cast<unsigned char>(~lead->Mask);
        for (int i = 0; i < lead->Follow; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        // Overlong forms fail the Least test; for example, C0 80 decodes to 0, which is below
        // 0x80.
        if (cp < lead->Least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}

bool IsRegularFile(const std::string &path)
{
    struct stat st{};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A code names files and folders under the program folder: it must stay there.
bool IsPlainFileName(const std::string &code)
{
    // An empty code, ".", ".." or any slash or backslash is rejected, so LanguageFileName cannot
    // leave the language folder.
    return !code.empty() && code != "." && code != ".." && code.find_first_of("/\\") == std::string::npos;
}

} // namespace

std::string Msg(int key)
{
    if (key < 1 || key > MessageCount)
        return {};
    TMessageTable &table = Messages();
    std::lock_guard<std::mutex> guard(table.Lock);
    // A copy is returned, so the caller keeps a stable text even if another language is loaded
    // later.
    return table.Texts[key - 1];
}

std::string DefaultMsg(int key)
{
    if (key < 1 || key > MessageCount)
        return {};
    // There is no lock here because DefaultMessages never changes.
    return DefaultMessages[key - 1];
}

// The code is appended as given; StartLanguage is what keeps separators out of the code chosen at
// start.
std::string LanguageFileName(const std::string &code) { return LanguagePath() + code + ".ini"; }

TLanguageSection::TLanguageSection(const std::string &fileName, const std::string &section)
{
    const IniFile file(fileName);
    exists_ = file.SectionExists(section);
    for (auto &[key, value] : file.ReadSectionValues(section))
        values_.emplace(AsciiLower(key), std::move(value));
}

std::optional<std::string> TLanguageSection::Text(const std::string &key) const
{
    const auto it = values_.find(AsciiLower(key));
    // An empty or invalid value yields nullopt, so the caller keeps the text it already had.
    if (it == values_.end() || it->second.empty() || !IsValidUtf8(it->second))
        return std::nullopt;
    return it->second;
}

bool LoadMessageTable()
{
    // The file is read before the lock is taken, so file access never blocks Msg.
    const TLanguageSection strings(LanguageFileName(CurLng()), "Strings");
    if (!strings.Exists())
        return false;
    TMessageTable &table = Messages();
    std::lock_guard<std::mutex> guard(table.Lock);
    // Only keys present in the file are overwritten, so after switching languages a key the new
    // file lacks keeps the previous language's text, not the default.
    for (int key = 1; key <= MessageCount; ++key) {
        if (auto text = strings.Text(std::to_string(key)))
            table.Texts[key - 1] = std::move(*text);
    }
    return true;
}

std::string StartLanguage(const std::string &userIniFileName, int systemLanguageId)
{
    // An empty stored code fails IsPlainFileName, so the system language is used.
    const std::string code = IniFile(userIniFileName).ReadString("Language", "CurLng", "");
    return IsPlainFileName(code) ? code : LanguageForSystemId(systemLanguageId);
}

void InitLanguage()
{
    // SetCurLng must come first because LoadMessageTable reads CurLng(); a false result is
    // ignored, leaving the defaults in place.
    SetCurLng(StartLanguage(UserIniFileName(), SystemDefaultLanguageId()));
    LoadMessageTable();
}

std::vector<TLanguageEntry> ListLanguages(const std::string &folder, const std::string &currentCode)
{
    std::vector<TLanguageEntry> entries;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    // A missing trailing "/" is added; an empty folder stays empty.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        const size_t dot = name.rfind('.');
        // The extension is the text after the last dot, compared without case: "de.INI" passes
        // with code "de", while "de.ini.bak" fails on ".bak".
        if (name.front() == '.' || dot == std::string::npos || !EqualNoCase(name.substr(dot), ".ini") ||
            !IsRegularFile(base + name))
            continue;
        // A file with no usable [Info] Language value (missing, empty or not UTF-8) is left out of
        // the menu.
        if (auto caption = TLanguageSection(base + name, "Info").Text("Language")) {
            std::string code = name.substr(0, dot);
            // The match is case-insensitive, so "DE.ini" is checked when the current code is "de".
            const bool checked = EqualNoCase(code, currentCode);
            entries.push_back({std::move(*caption), std::move(code), checked});
        }
    }
    closedir(dir);
    return entries;
}
