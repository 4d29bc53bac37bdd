/*
 * Reads and writes radio station records, stored one per line as TAB-separated columns in a text
 * table chosen by station ID: the system file for IDs up to MaxSystemStationId and the user file
 * for the rest. On a record line, ParseRecord cuts the ID and name from the front, the stream
 * address and schedule from the back, and fills the middle columns in order. When encry_ is set,
 * every column after the ID first goes through DecipherText. ComposeRecord writes the same fifteen
 * columns back, and the find methods scan the raw lines, then parse the first match into the
 * fields. The free functions read language-folder reference lists, where one leading TAB marks a
 * state and two mark a city.
 */
#include "stations/RadioTextDB.h"

#include "core/GlobalUnit.h"
#include "core/MessageTable.h"
#include "core/des_my.h"

#include <string_view>

namespace {

// Message keys of the station description and the format and rating names.
enum : int {
    // Keys without a value count on from the one before, so MsgGenre is 66 through MsgFrequency at
    // 76, and MsgGood through MsgUnknown are 83 to 86.
    MsgName = 65, MsgGenre, MsgLanguage, MsgPlace, MsgFormat, MsgSpeed, MsgValidity,
    MsgStreamUrl, MsgHomepage, MsgSchedule, MsgProxy, MsgFrequency,
    MsgAuto = 77, MsgRP = 78, MsgWMP = 79,
    MsgBad = 82, MsgGood, MsgBetter, MsgBest, MsgUnknown
};

// Cuts the first column off `rest` (up to the first TAB, or all of it).
std::string CutFront(std::string_view &rest)
{
    // For "a\tb\tc" this returns "a" and leaves "b\tc". Once `rest` is empty, further cuts return
    // empty strings, so missing columns come out empty rather than failing.
    const std::size_t tab = rest.find('\t');
    std::string col(rest.substr(0, tab));
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    return col;
}

// Cuts the last column off `rest` (after the last TAB, or all of it).
std::string CutBack(std::string_view &rest)
{
    const std::size_t tab = rest.rfind('\t');
    if (tab == std::string_view::npos) {
        std::string col(rest);
        rest = std::string_view();
        return col;
    }
    std::string col(rest.substr(tab + 1));
    rest = rest.substr(0, tab);
    return col;
}

// Only A to Z are folded; every other byte, including the bytes of multi-byte letters, is kept as
// it is.
std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view TrimView(std::string_view s)
{
    // The unsigned cast keeps bytes of 0x80 and above, so only control characters and blanks are
    // trimmed.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

bool IsBlank(const std::string &line) { return TrimView(line).empty(); }

// The ID, name and address columns of a plain line, split as ParseRecord does.
struct TKeyColumns {
    std::string id, name, url;
};

TKeyColumns KeyColumns(const std::string &line)
{
    // Only the ID, name and last column are split, and nothing passes through DecipherText here.
    std::string_view rest(line);
    TKeyColumns k;
    k.id = CutFront(rest);
    k.name = CutFront(rest);
    k.url = CutBack(rest);
    return k;
}

} // namespace

bool IsSystemStationId(int id) { return id <= MaxSystemStationId; }

std::string StationFileName(int id)
{
    return IsSystemStationId(id) ? DataFileName() : UserDataFileName();
}

void TRadioTable::SetEncry(bool value)
{
    // Index checking in the table is switched on exactly when encry_ is off.
    encry_ = value;
    SetNeedCheckIndex(!value);
}

void TRadioTable::SelectById(int id)
{
    SetTableName(StationFileName(id));
    SetEncry(IsSystemStationId(id));
}

void TRadioTable::ClearFields()
{
    for (std::string *f : {&VID, &VRadioName, &VGenre, &VCountry, &VState, &VCity, &VLanguage, &VFormat,
                           &VValidity, &VSpeed, &VFrequency, &VProxy, &VHomepage, &VSchedule, &VStreamURL})
        f->clear();
}

void TRadioTable::ParseRecord(const std::string &line)
{
    std::string_view rest(line);
    VID = CutFront(rest);
    std::string plain;
    if (encry_) {
        // `plain` lives in the outer scope because `rest` views into it for every cut that
        // follows.
        plain = DecipherText(std::string(rest));
        rest = plain;
    }
    VRadioName = CutFront(rest);
    // The back columns are cut before the middle ones, so a line with fewer middle columns still
    // gets its address and schedule right. Any extra middle columns beyond the eleven are dropped.
    VStreamURL = CutBack(rest);
    VSchedule = CutBack(rest);
    for (std::string *f : {&VGenre, &VCountry, &VState, &VCity, &VLanguage, &VFormat, &VValidity, &VSpeed,
                           &VFrequency, &VProxy, &VHomepage})
        *f = CutFront(rest);
}

std::string TRadioTable::ComposeRecord() const
{
    std::string line;
    bool first = true;
    // The order matches ParseRecord, so the line always holds fourteen TABs, and empty fields keep
    // their place.
    for (const std::string *f : {&VID, &VRadioName, &VGenre, &VCountry, &VState, &VCity, &VLanguage, &VFormat,
                                 &VValidity, &VSpeed, &VFrequency, &VProxy, &VHomepage, &VSchedule, &VStreamURL}) {
        if (!first)
            line += '\t';
        line += *f;
        first = false;
    }
    return line;
}

bool TRadioTable::LoadById(int id)
{
    const std::string line = ReadById(id);
    // An unknown ID gives an empty line, which parses to all-empty fields, so a failed load also
    // clears the previous record.
    ParseRecord(line);
    return !line.empty();
}

bool TRadioTable::SaveById(int id) { return ModifyById(id, ComposeRecord()); }

std::string TRadioTable::LoadLine(int line)
{
    std::string text = ReadLine(line);
    ParseRecord(text);
    return text;
}

bool TRadioTable::SaveLine(int line) { return ModifyLine(line, ComposeRecord()); }

bool TRadioTable::AppendRecord() { return AppendLine(ComposeRecord()); }

bool TRadioTable::InsertRecord(int line) { return InsertLine(line, ComposeRecord()); }

int TRadioTable::FindByNameOrUrl(const std::string &name, const std::string &url)
{
    const std::string lowerUrl = LowerAscii(url);
    const std::string lowerName = LowerAscii(name);
    int result = 0;
    TextDBFile::ReadTextLines(TableName(), [&](int, const std::string &text) {
        TKeyColumns k = KeyColumns(text);
        k.name = LowerAscii(k.name);
        k.url = LowerAscii(k.url);
        int r = 0;
        // An empty `url` is skipped, because it would otherwise be contained in every address.
        if (!lowerUrl.empty() && k.url.find(lowerUrl) != std::string::npos)
            r = 2;
        if (k.name == lowerName)
            r += 1;
        if (r == 0)
            return true;
        result = r;
        // The fields receive the lower-cased name and address, not the text as stored.
        VID = k.id;
        VRadioName = k.name;
        VStreamURL = k.url;
        return false;
    });
    return result;
}

int TRadioTable::FindInColumn(const std::string &text, int after, bool lastColumn)
{
    const std::string sought = LowerAscii(text);
    if (sought.empty())
        return 0;
    int found = 0;
    std::string foundLine;
    TextDBFile::ReadTextLines(TableName(), [&](int number, const std::string &line) {
        // Lines numbered up to `after` are passed over, so passing the last number found continues
        // the search behind it.
        if (number <= after)
            return true;
        const TKeyColumns k = KeyColumns(line);
        if (LowerAscii(lastColumn ? k.url : k.name).find(sought) == std::string::npos)
            return true;
        found = number;
        foundLine = line;
        return false;
    });
    // The match is parsed only after reading ends, so the fields change only when a line was
    // found.
    if (found > 0)
        ParseRecord(foundLine);
    return found;
}

int TRadioTable::FindName(const std::string &text, int after) { return FindInColumn(text, after, false); }

int TRadioTable::FindUrl(const std::string &text, int after) { return FindInColumn(text, after, true); }

// For example, "a||b" gives {"a","b"} and "a||" gives {"a",""}. An empty text gives no entries, so
// joining {""} and splitting again gives an empty list.
std::vector<std::string> TRadioTable::SplitAddresses(const std::string &joined)
{
    std::vector<std::string> list;
    if (joined.empty())
        return list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = joined.find("||", start);
        if (sep == std::string::npos) {
            list.push_back(joined.substr(start));
            return list;
        }
        list.push_back(joined.substr(start, sep - start));
        start = sep + 2;
    }
}

std::string TRadioTable::JoinAddresses(const std::vector<std::string> &addresses)
{
    std::string joined;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0)
            joined += "||";
        joined += addresses[i];
    }
    return joined;
}

std::string TRadioTable::FormatName(const std::string &code)
{
    // Any other code, the empty one included, falls through to MsgAuto.
    if (code == "1" || code == "3")
        return Msg(MsgRP);
    if (code == "2" || code == "4")
        return Msg(MsgWMP);
    return Msg(MsgAuto);
}

std::string TRadioTable::ValidityName(const std::string &code)
{
    if (code == "1")
        return Msg(MsgBad);
    if (code == "2")
        return Msg(MsgGood);
    if (code == "3")
        return Msg(MsgBetter);
    if (code == "4")
        return Msg(MsgBest);
    return Msg(MsgUnknown);
}

std::string TRadioTable::StationInfoText() const
{
    auto line = [](int key, const std::string &value) { return Msg(key) + "  " + value; };
    std::string text;
    text += line(MsgName, VRadioName) + "\r\n";
    text += line(MsgGenre, VGenre) + "\r\n";
    text += line(MsgLanguage, VLanguage) + "\r\n";
    text += line(MsgPlace, VCountry + " " + VState + " " + VCity) + "\r\n";
    text += line(MsgFormat, FormatName(VFormat)) + "\r\n";
    text += line(MsgSpeed, VSpeed) + "\r\n";
    text += line(MsgValidity, ValidityName(VValidity)) + "\r\n";
    if (!encry_) {
        const std::size_t sep = VStreamURL.find("||");
        // Only the first of the "||"-joined addresses is shown, trimmed. With no separator, `sep`
        // is npos and the whole text is kept.
        text += line(MsgStreamUrl, std::string(TrimView(std::string_view(VStreamURL).substr(0, sep)))) + "\r\n";
    }
    text += line(MsgHomepage, VHomepage) + "\r\n";
    text += line(MsgSchedule, VSchedule) + "\r\n";
    text += line(MsgProxy, VProxy) + "\r\n";
    // The last line has no CRLF, so the text does not end in an empty line.
    text += line(MsgFrequency, VFrequency);
    return text;
}

std::string ReferenceListFileName(const std::string &name)
{
    // The reference list file of the current language inside the language folder.
    return LanguagePath() + CurLng() + "/" + name;
}

std::vector<std::string> ReadTextLines(const std::string &fileName)
{
    std::vector<std::string> lines;
    // Every line is kept, blank ones too, because StateList and CityList walk the lines in their
    // file order.
    TextDBFile::ReadTextLines(fileName, [&lines](int, const std::string &text) {
        lines.push_back(text);
        return true;
    });
    return lines;
}

std::vector<std::string> LoadChoiceList(const std::string &fileName)
{
    std::vector<std::string> list;
    for (std::string &line : ReadTextLines(fileName))
        if (!IsBlank(line))
            list.push_back(std::move(line));
    return list;
}

std::vector<std::string> CountryList(const std::vector<std::string> &lines)
{
    std::vector<std::string> list;
    for (const std::string &line : lines)
        if (!IsBlank(line) && line[0] != '\t')
            list.push_back(line);
    return list;
}

std::vector<std::string> StateList(const std::vector<std::string> &lines, const std::string &country)
{
    std::vector<std::string> list;
    std::size_t i = 0;
    // When `country` is missing, `i` ends at the size. The increment then takes it past the end,
    // and the result is empty.
    while (i < lines.size() && lines[i] != country)
        ++i;
    for (++i; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (IsBlank(line))
            continue;
        if (line[0] != '\t')
            break;
        // Lines with two leading TABs are cities of the current state and are skipped. The state
        // list stops at the next line without a leading TAB, which is the next country.
        if (line.size() >= 2 && line[1] != '\t')
            list.push_back(line.substr(1));
    }
    return list;
}

std::vector<std::string> CityList(const std::vector<std::string> &lines, const std::string &country,
                                  const std::string &state)
{
    std::vector<std::string> list;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != country)
        ++i;
    const std::string stateLine = "\t" + state;
    // Finds the state line exactly as stored with its one TAB; when it is missing, the city loop
    // starts past the end.
    for (++i; i < lines.size() && lines[i] != stateLine; ++i) {
    }
    for (++i; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (IsBlank(line))
            continue;
        // The first line that is not indented twice ends the state's cities.
        if (line.size() < 2 || line[0] != '\t' || line[1] != '\t')
            break;
        list.push_back(line.substr(2));
    }
    return list;
}
