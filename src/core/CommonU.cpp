/*
 * Implements the shared text, number and date-time helpers over plain byte strings. A date-time is
 * a double counting days from 1899-12-30, with the time of day as the fraction. EncodeDateTime and
 * DecodeDateTime convert between that double and calendar parts through std::chrono's civil
 * calendar. The time_t, QDateTime and text conversions all pass through these two functions in
 * local time. The parsers check each range before encoding and, on any failure, return false or
 * the caller's default.
 */
#include "core/CommonU.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string_view>

namespace {

// 1970-01-01 counted from 1899-12-30.
constexpr int kUnixEpochDay = 25569;
// Milliseconds in a day; DecodeDateTime rounds a value to whole milliseconds with it before
// splitting off the day.
constexpr std::int64_t kMsPerDay = 86400000;
// 0001-01-01 and 10000-01-01 counted from 1899-12-30: the years a four-digit
// date can show.
constexpr int kFirstYearDay = -693593;
// Exclusive upper bound; DateTimeToText compares seconds against both bounds times 86400.
constexpr int kPastLastYearDay = 2958466;

// Clamping the width to 0..20 keeps the output well inside buf, since a 64-bit number with its
// sign takes at most 20 characters; the width goes to printf's "*".
std::string FormatNumber(const char *format, std::int64_t number, int width)
{
    width = std::clamp(width, 0, 20);
    char buf[48];
    std::snprintf(buf, sizeof buf, format, width, static_cast<long long>(number));
    return buf;
}

// The bytes UrlEncode copies unchanged; every other byte, including a blank, is written as "%XX".
bool KeptByUrlEncode(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
           c == '-' || c == '.' || c == '@' || c == '_';
}

// Only upper-case hex letters count, so "a" yields 0 just like a non-hex character.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Days, hours, minutes and seconds joined by ":", leading zero parts dropped
// while more than minParts remain; width 2 pads each part with a zero.
std::string JoinClockParts(std::int64_t seconds, size_t minParts, int width)
{
    // Example: 90061 seconds gives {1, 1, 1, 1}, i.e. 1 day, 1 hour, 1 minute, 1 second.
    const std::array<std::int64_t, 4> parts = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60,
                                               seconds % 60};
    size_t first = 0;
    // Stops early enough to keep at least minParts parts. For 65 seconds the parts are {0,0,1,5}:
    // with minParts 3 the loop stops at index 1 ("00:01:05" at width 2); with minParts 1 it stops
    // at index 2 ("1:5" at width 0).
    while (first < parts.size() - minParts && parts[first] == 0)
        ++first;
    std::string text;
    for (size_t i = first; i < parts.size(); ++i) {
        if (i > first)
            text += ':';
        text += ZeroPad(parts[i], width);
    }
    return text;
}

struct TDecoded {
    int Year, Month, Day, Hour, Minute, Second, Msec;
};

TDecoded DecodeDateTime(TDateTime value)
{
    // Rounds to whole milliseconds first, then floors to whole days. For -0.25, ms is -21600000,
    // so days becomes -1 and ms becomes 64800000, which is 18:00 on the day before the base date.
    std::int64_t ms = std::llround(value * kMsPerDay);
    std::int64_t days = ms / kMsPerDay;
    ms %= kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    using namespace std::chrono;
    // sys_days counts from 1970-01-01, so the base offset is removed here.
    const year_month_day ymd{sys_days{std::chrono::days{days - kUnixEpochDay}}};
    return {int(ymd.year()),
            int(unsigned(ymd.month())),
            int(unsigned(ymd.day())),
            int(ms / 3600000),
            int(ms / 60000 % 60),
            int(ms / 1000 % 60),
            int(ms % 1000)};
}

// struct tm counts years from 1900 and months from 0.
TDateTime FromTm(const std::tm &tm, int msec)
{
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, msec);
}

bool ValidDate(int year, int month, int day)
{
    using namespace std::chrono;
    // ok() checks the month range and the day against the month's length, leap years included, so
    // a 29th of February in a common year is rejected.
    return year_month_day{std::chrono::year{year}, std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))}
        .ok();
}

} // namespace

std::string SplitFirst(std::string &text, const std::string &separator)
{
    // An empty separator is treated as not found, so the whole text is returned.
    const size_t pos = separator.empty() ? std::string::npos : text.find(separator);
    std::string head;
    if (pos == std::string::npos) {
        // The swap hands the whole text to head and leaves text empty.
        head.swap(text);
    } else {
        head = text.substr(0, pos);
        text.erase(0, pos + separator.size());
    }
    return head;
}

std::string GetField(const std::string &text, int n, char separator)
{
    if (n < 1)
        return {};
    size_t start = 0;
    // Skips n-1 separators; for "a,b,c" with n = 2, start becomes 2 and end 3, giving "b".
    for (int i = 1; i < n; ++i) {
        const size_t sep = text.find(separator, start);
        if (sep == std::string::npos)
            return {};
        start = sep + 1;
    }
    const size_t end = text.find(separator, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string ReplaceAll(const std::string &text, const std::string &oldText, const std::string &newText)
{
    if (oldText.empty())
        return text;
    std::string result;
    size_t start = 0;
    // Each search resumes after the occurrence just replaced, so replacing "aa" with "b" in "aaa"
    // gives "ba".
    for (size_t pos; (pos = text.find(oldText, start)) != std::string::npos; start = pos + oldText.size())
        result.append(text, start, pos - start).append(newText);
    return result.append(text, start);
}

int LastCharPos(char c, const std::string &text)
{
    const size_t pos = text.rfind(c);
    // Converts the 0-based index to the 1-based position; no match gives 0.
    return pos == std::string::npos ? 0 : int(pos) + 1;
}

void ReplaceChar(std::string &text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

std::string ZeroPad(std::int64_t number, int width) { return FormatNumber("%0*lld", number, width); }

std::string SpacePad(std::int64_t number, int width) { return FormatNumber("%*lld", number, width); }

std::string UrlEncode(const std::string &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (KeptByUrlEncode(c)) {
            out += char(c);
        } else {
            out += '%';
            // High nibble first: a blank (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string HexToBytes(const std::string &text)
{
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // The loop runs only over complete pairs, so an odd last character is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += char(HexDigitValue(text[i]) << 4 | HexDigitValue(text[i + 1]));
    return bytes;
}

std::string RemoveInvalidFileChars(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (std::string_view("\"*/:<>?\\|").find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

std::string NormalizeSiteUrl(const std::string &url)
{
    if (url.empty())
        return url;
    // Only the first four characters are compared below, so "https" and any other "http..." prefix
    // also count as a scheme.
    std::string result = url.back() == '/' ? url : url + '/';
    std::string scheme = result.substr(0, 4);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" ? result : "http://" + result;
}

std::string IncludeBackslash(const std::string &path)
{
    return path.empty() || path.back() == '/' ? path : path + '/';
}

std::string FileNameWithoutExt(const std::string &path)
{
    // When there is no "/", npos + 1 wraps to 0 and the whole path is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

THostPort SplitHostPort(const std::string &text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return {text, "8080"};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

std::string SecondsToClock(std::int64_t seconds)
{
    // Three minimum parts give at least "hh:mm:ss"; days appear only when they are non-zero. 0
    // becomes "00:00:00".
    return seconds < 0 ? std::string() : JoinClockParts(seconds, 3, 2);
}

std::string SecondsToText(std::int64_t seconds)
{
    if (seconds < 0)
        return {};
    // Zero is handled separately because JoinClockParts with one minimum part and no padding would
    // return "0".
    return seconds == 0 ? "00:00:00" : JoinClockParts(seconds, 1, 0);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    using namespace std::chrono;
    const auto date = sys_days{std::chrono::year{year} / month / day}.time_since_epoch().count();
    // 60LL carries the sum in 64 bits, so large hour counts cannot overflow int.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    // Example: noon on the Unix epoch day gives 25569 + 0.5 = 25569.5.
    return TDateTime(date + kUnixEpochDay) + double(ms) / kMsPerDay;
}

TDateTime DateTimeFromTimeT(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return FromTm(tm, 0);
}

std::time_t DateTimeToTimeT(TDateTime value)
{
    const TDecoded d = DecodeDateTime(value);
    std::tm tm{};
    tm.tm_year = d.Year - 1900;
    tm.tm_mon = d.Month - 1;
    tm.tm_mday = d.Day;
    tm.tm_hour = d.Hour;
    tm.tm_min = d.Minute;
    // Rounds to the nearest second. tm_isdst = -1 lets mktime decide daylight saving, and mktime
    // also carries a second of 60 into the next minute.
    tm.tm_sec = d.Second + (d.Msec >= 500 ? 1 : 0);
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TDateTime DateTimeFromQt(const QDateTime &value)
{
    // Converts to local time first, because TDateTime is a local-time value.
    const QDateTime local = value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                          time.msec());
}

QDateTime DateTimeToQt(TDateTime value)
{
    const TDecoded d = DecodeDateTime(value);
    return QDateTime(QDate(d.Year, d.Month, d.Day), QTime(d.Hour, d.Minute, d.Second, d.Msec), Qt::LocalTime);
}

TDateTime NowDateTime() { return DateTimeFromQt(QDateTime::currentDateTime()); }

std::string NowStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // Dots instead of colons keep the stamp usable in file names.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H.%M.%S", &tm);
    return buf;
}

TDateTime StrToDateTimeSafe(const std::string &text, TDateTime def)
{
    static const std::regex kForm(R"(\s*(\d{4})/(\d{1,2})/(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*)");
    std::string normal = text;
    // Turning "-" into "/" lets one pattern accept both separators.
    ReplaceChar(normal, '-', '/');
    std::smatch m;
    if (!std::regex_match(normal, m, kForm))
        return def;
    // Missing optional groups read as 0. Each group holds at most four digits, so stoi cannot
    // overflow.
    auto part = [&m](size_t i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
    const int year = part(1), month = part(2), day = part(3);
    const int hour = part(4), minute = part(5), second = part(6);
    if (year < 1 || !ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return def;
    return EncodeDateTime(year, month, day, hour, minute, second);
}

std::string DateTimeToText(TDateTime value)
{
    // Whole seconds first, so 23:59:59.6 becomes the next day and not "23:59:60".
    const double seconds = std::round(value * 86400);
    // The negated test also rejects NaN, because every comparison with NaN is false.
    if (!(seconds >= kFirstYearDay * 86400.0 && seconds < kPastLastYearDay * 86400.0))
        return {};
    // Decodes the already rounded seconds, so the time part never shows 60 seconds.
    const TDecoded d = DecodeDateTime(seconds / 86400);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                  d.Second);
    return text;
}

bool TextToDateTime(const std::string &text, TDateTime &value)
{
    static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != sizeof kForm - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // Each "d" slot must be a digit and every other position must match the literal character
        // exactly.
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i])
            return false;
    }
    // Every slot was checked to hold digits, so stoi always succeeds here.
    auto part = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    const int year = part(0, 4), month = part(5, 2), day = part(8, 2);
    const int hour = part(11, 2), minute = part(14, 2), second = part(17, 2);
    if (year < 1 || !ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return false;
    value = EncodeDateTime(year, month, day, hour, minute, second);
    return true;
}

std::string FormatMessage(const std::string &pattern, std::initializer_list<TFormatArg> args)
{
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char kind = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // A "%" followed by anything other than s, d or %, or at the pattern's end, is copied as
        // it is.
        if (c != '%' || (kind != 's' && kind != 'd' && kind != '%')) {
            out += c;
            continue;
        }
        ++i;
        if (kind == '%')
            out += '%';
        else if (next != args.end())
            out += (next++)->text;
    }
    return out;
}

std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool ParseInt(const std::string &text, int &value)
{
    std::string t = Trim(text);
    // A leading "+" is removed because from_chars does not accept one.
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty())
        return false;
    int v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars reports out-of-range values as an error, and the pointer test rejects trailing
    // characters.
    if (ec != std::errc() || ptr != t.data() + t.size())
        return false;
    value = v;
    return true;
}

bool ParseTimeOfDay(const std::string &text, double &value)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::string t = Trim(text);
    size_t pos = 0;
    while (count < 3) {
        size_t colon = t.find(':', pos);
        std::string part = t.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        // Each part must be one or two digits only.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 2)
            return false;
        parts[count++] = std::stoi(part);
        if (colon == std::string::npos)
            break;
        pos = colon + 1;
        // A colon after the third part makes the text unreadable.
        if (count == 3)
            return false;
    }
    // At least hours and minutes are required; seconds default to 0.
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return false;
    // Example: "1:30" gives 5400 / 86400 = 0.0625.
    value = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
    return true;
}

std::string FormatTimeOfDay(double value)
{
    double frac = value - std::floor(value);
    // Only the fraction counts. The modulo wraps a time rounded up to a whole day (e.g.
    // 23:59:59.6) back to "0:00:00", and 0.0625 prints as "1:30:00".
    long secs = std::lround(frac * 86400.0) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", secs / 3600, (secs / 60) % 60, secs % 60);
    return buf;
}
