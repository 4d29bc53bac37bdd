/*
 * Unit tests for the text, duration and date-time helpers declared in core/CommonU.h, written with
 * GoogleTest. Most groups are table-driven: a case struct holds the inputs and the expected
 * result, a TestWithParam fixture runs one check per case, and INSTANTIATE_TEST_SUITE_P supplies
 * the rows. TDateTime values are doubles that count days from 1899-12-30, with the time of day as
 * the fraction. Several tests compare them exactly after round trips through time_t, QDateTime and
 * the fixed text forms. Tests that read the current time allow a five-second window.
 */
#include "core/CommonU.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {

// --- Text -----------------------------------------------------------------

struct GetFieldCase {
    std::string text;
    int n;
    std::string field;
};

class GetFieldTest : public ::testing::TestWithParam<GetFieldCase> {};

TEST_P(GetFieldTest, GivesTheNthField)
{
    const auto &c = GetParam();
    // Fields are counted from 1. A number below 1 or past the last field gives empty text, and an
    // empty field between two separators is kept, so field 2 of "a||c" is empty and field 3 is
    // "c".
    EXPECT_EQ(GetField(c.text, c.n, '|'), c.field);
}

INSTANTIATE_TEST_SUITE_P(Cases, GetFieldTest,
                         ::testing::Values(GetFieldCase{"a|bb|ccc", 1, "a"}, GetFieldCase{"a|bb|ccc", 2, "bb"},
                                           GetFieldCase{"a|bb|ccc", 3, "ccc"}, GetFieldCase{"a|bb|ccc", 4, ""},
                                           GetFieldCase{"alone", 1, "alone"}, GetFieldCase{"alone", 2, ""},
                                           GetFieldCase{"a||c", 2, ""}, GetFieldCase{"a||c", 3, "c"},
                                           GetFieldCase{"a|b|", 3, ""}, GetFieldCase{"|x", 1, ""},
                                           GetFieldCase{"a|b", 0, ""}, GetFieldCase{"a|b", -1, ""},
                                           GetFieldCase{"", 1, ""}));

TEST(SplitFirstTest, ChannelValueKeepsTheWholeNameAfterTheId)
{
    // SplitFirst returns the text before the first separator and leaves only what follows it in
    // the argument. Later separators stay, so the id comes off while a name holding " - " survives
    // whole.
    std::string text = "100023-Radio One - News-Talk";
    EXPECT_EQ(SplitFirst(text, "-"), "100023");
    EXPECT_EQ(text, "Radio One - News-Talk");
}

TEST(SplitFirstTest, MultiCharacterSeparatorIsRemovedWhole)
{
    std::string text = "http://a||http://b||http://c";
    EXPECT_EQ(SplitFirst(text, "||"), "http://a");
    EXPECT_EQ(text, "http://b||http://c");
}

TEST(SplitFirstTest, WithoutSeparatorTheWholeTextIsTakenAndTextEmptied)
{
    // With no separator, the whole text becomes the head and the argument is left empty.
    std::string text = "no separator";
    EXPECT_EQ(SplitFirst(text, "||"), "no separator");
    EXPECT_EQ(text, "");
}

TEST(SplitFirstTest, SeparatorAtTheStartGivesAnEmptyHead)
{
    std::string text = "-rest";
    EXPECT_EQ(SplitFirst(text, "-"), "");
    EXPECT_EQ(text, "rest");
}

struct ReplaceAllCase {
    std::string text, oldText, newText, result;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceAllCase> {};

TEST_P(ReplaceAllTest, ReplacesEveryOccurrence)
{
    const auto &c = GetParam();
    // Matches are taken left to right, each search starting after the last replacement. So "aaa"
    // with "aa" gives "b" plus the leftover "a", and an inserted "aa" is never matched again. An
    // empty old text leaves the input unchanged.
    EXPECT_EQ(ReplaceAll(c.text, c.oldText, c.newText), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(ReplaceAllCase{"a-b-c", "-", "+", "a+b+c"},
                      // left to right, no overlap
                      ReplaceAllCase{"aaaa", "aa", "b", "bb"}, ReplaceAllCase{"aaa", "aa", "b", "ba"},
                      // the replacement is not searched again
                      ReplaceAllCase{"ab", "a", "aa", "aab"},
                      // case-sensitive
                      ReplaceAllCase{"Abc abc", "abc", "x", "Abc x"},
                      ReplaceAllCase{"abc", "", "x", "abc"}, ReplaceAllCase{"abc", "b", "", "ac"},
                      ReplaceAllCase{"", "a", "b", ""}, ReplaceAllCase{"%s and %s", "%s", "x", "x and x"}));

TEST(LastCharPosTest, CountsFromOneAndGivesZeroWhenMissing)
{
    // The position is 1-based: the last '/' in "a/b/c" sits at zero-based index 3 and is reported
    // as 4, which leaves 0 free to mean not found.
    EXPECT_EQ(LastCharPos('/', "a/b/c"), 4);
    EXPECT_EQ(LastCharPos('a', "a"), 1);
    EXPECT_EQ(LastCharPos('x', "abc"), 0);
    EXPECT_EQ(LastCharPos('x', ""), 0);
}

TEST(ReplaceCharTest, ReplacesEveryCharacter)
{
    std::string text = "2008-10-01 12-00";
    // ReplaceChar works on its argument in place; the result is read back from text.
    ReplaceChar(text, '-', '/');
    EXPECT_EQ(text, "2008/10/01 12/00");
}

struct PadCase {
    std::int64_t number;
    int width;
    std::string zero, space;
};

class PadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadTest, PadsToTheWidth)
{
    const auto &c = GetParam();
    // ZeroPad puts the zeros after a minus sign, so -5 at width 4 gives "-005", while SpacePad
    // puts the spaces before it, giving "  -5". Both count the sign in the width and never shorten
    // a longer number.
    EXPECT_EQ(ZeroPad(c.number, c.width), c.zero);
    EXPECT_EQ(SpacePad(c.number, c.width), c.space);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PadTest,
    ::testing::Values(PadCase{7, 3, "007", "  7"}, PadCase{42, 2, "42", "42"},
                      // never cut
                      PadCase{12345, 3, "12345", "12345"}, PadCase{5, 0, "5", "5"}, PadCase{5, -3, "5", "5"},
                      PadCase{0, 2, "00", " 0"}, PadCase{-5, 4, "-005", "  -5"},
                      // widths above 20 count as 20
                      PadCase{1, 25, std::string(19, '0') + "1", std::string(19, ' ') + "1"},
                      PadCase{1, 20, std::string(19, '0') + "1", std::string(19, ' ') + "1"}));

TEST(UrlEncodeTest, KeepsTheSafeSetAndEscapesEverythingElse)
{
    // Letters, digits and the five characters - . _ * @ pass through. Every other byte, control
    // bytes and NUL included, becomes '%' and two upper-case hex digits, so a space is %20 and '/'
    // is %2F.
    EXPECT_EQ(UrlEncode("AZaz09-._*@"), "AZaz09-._*@");
    EXPECT_EQ(UrlEncode("a b/c"), "a%20b%2Fc");
    EXPECT_EQ(UrlEncode("?=&:+%~"), "%3F%3D%26%3A%2B%25%7E");
    // bytes above 127 (UTF-8 here) in upper-case hex
    EXPECT_EQ(UrlEncode("\xE4\xB8\xAD"), "%E4%B8%AD");
    // The length argument is needed so the NUL byte is part of the input rather than its end.
    EXPECT_EQ(UrlEncode(std::string("\0\n", 2)), "%00%0A");
}

TEST(HexToBytesTest, PairsBecomeBytes)
{
    // Each pair of upper-case hex digits forms one byte, high digit first. In "af4G", 'a' and 'f'
    // read as 0, giving byte 0x00, and '4' with 'G' gives 0x40.
    EXPECT_EQ(HexToBytes("00FF7A41"), std::string("\x00\xFF\x7A\x41", 4));
    // an odd last digit is ignored
    EXPECT_EQ(HexToBytes("414"), "A");
    // lower case and other characters count as 0
    EXPECT_EQ(HexToBytes("af4G"), std::string("\x00\x40", 2));
    EXPECT_EQ(HexToBytes(""), "");
}

TEST(RemoveInvalidFileCharsTest, RemovesOnlyForbiddenCharacters)
{
    EXPECT_EQ(RemoveInvalidFileChars("Radio 1: News/Talk?"), "Radio 1 NewsTalk");
    EXPECT_EQ(RemoveInvalidFileChars("a\"b*c/d:e<f>g?h\\i|j"), "abcdefghij");
    EXPECT_EQ(RemoveInvalidFileChars("keep. these-_()[]'&,!"), "keep. these-_()[]'&,!");
}

struct UrlCase {
    std::string in, out;
};

class NormalizeSiteUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(NormalizeSiteUrlTest, AddsSchemeAndSlash)
{
    // A scheme is added only when the text does not start with "http" in either letter case. A '/'
    // is added only when the text does not already end with one. Empty text stays empty.
    EXPECT_EQ(NormalizeSiteUrl(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeSiteUrlTest,
                         ::testing::Values(UrlCase{"www.example.com", "http://www.example.com/"},
                                           UrlCase{"http://example.com/", "http://example.com/"},
                                           UrlCase{"HTTPS://example.com", "HTTPS://example.com/"},
                                           UrlCase{"example.com/radio/", "http://example.com/radio/"},
                                           // only the first four characters are looked at
                                           UrlCase{"httpbin.org", "httpbin.org/"}, UrlCase{"", ""}));

TEST(IncludeBackslashTest, AppendsTheSeparatorOnce)
{
    // The appended separator is '/', and empty text stays empty rather than becoming a root path.
    EXPECT_EQ(IncludeBackslash("/tmp/a"), "/tmp/a/");
    EXPECT_EQ(IncludeBackslash("/tmp/a/"), "/tmp/a/");
    EXPECT_EQ(IncludeBackslash(""), "");
}

TEST(FileNameWithoutExtTest, TakesTheNameAndCutsTheLastExtension)
{
    // Only the part after the last '/' is used, so dots in folder names are ignored, and only its
    // last extension is cut. A path ending in '/' gives empty text.
    EXPECT_EQ(FileNameWithoutExt("/opt/Orvane/orvane"), "orvane");
    EXPECT_EQ(FileNameWithoutExt("/opt/a.b/song.live.mp3"), "song.live");
    EXPECT_EQ(FileNameWithoutExt("song.mp3"), "song");
    EXPECT_EQ(FileNameWithoutExt("/folder/"), "");
}

TEST(SplitHostPortTest, SplitsAtTheFirstColonAndDefaultsTo8080)
{
    // Only the first colon splits, so the port of "a:1:2" is "1:2". With no colon, the port is the
    // text "8080".
    const THostPort withPort = SplitHostPort("proxy.local:3128");
    EXPECT_EQ(withPort.Host, "proxy.local");
    EXPECT_EQ(withPort.Port, "3128");
    const THostPort without = SplitHostPort("proxy.local");
    EXPECT_EQ(without.Host, "proxy.local");
    EXPECT_EQ(without.Port, "8080");
    const THostPort twoColons = SplitHostPort("a:1:2");
    EXPECT_EQ(twoColons.Host, "a");
    EXPECT_EQ(twoColons.Port, "1:2");
}

// --- Durations ------------------------------------------------------------

struct DurationCase {
    std::int64_t seconds;
    std::string clock, text;
};

class DurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTest, FormatsBothForms)
{
    const auto &c = GetParam();
    // SecondsToClock pads every part to at least two digits, while SecondsToText drops the padding
    // and shows only the parts that are needed. Both add a day part once the count reaches 86400,
    // and a negative count gives empty text. For 185: 3 minutes and 5 seconds give "00:03:05" and
    // "3:5".
    EXPECT_EQ(SecondsToClock(c.seconds), c.clock);
    EXPECT_EQ(SecondsToText(c.seconds), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, DurationTest,
                         ::testing::Values(DurationCase{-1, "", ""}, DurationCase{0, "00:00:00", "00:00:00"},
                                           DurationCase{5, "00:00:05", "5"}, DurationCase{59, "00:00:59", "59"},
                                           DurationCase{60, "00:01:00", "1:0"}, DurationCase{61, "00:01:01", "1:1"},
                                           DurationCase{185, "00:03:05", "3:5"},
                                           DurationCase{3600, "01:00:00", "1:0:0"},
                                           DurationCase{3661, "01:01:01", "1:1:1"},
                                           DurationCase{86399, "23:59:59", "23:59:59"},
                                           DurationCase{86400, "01:00:00:00", "1:0:0:0"},
                                           DurationCase{90061, "01:01:01:01", "1:1:1:1"},
                                           DurationCase{100 * 86400 + 5, "100:00:00:05", "100:0:0:5"}));

// --- Date-time values -----------------------------------------------------

TEST(DateTimeTest, CountsDaysFrom18991230)
{
    // Whole days count from 1899-12-30 and the time of day is the fraction. 1900-01-01 is two days
    // later, so 2.0, and 18:00 is 0.75 of a day, so 2008-10-01 18:00 is 39722.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 0, 0, 0), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2008, 10, 1, 18, 0, 0), 39722.75);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1, 6, 0, 0), 25569.25);
}

TEST(DateTimeTest, TimeTRoundTripsInLocalTime)
{
    // local midsummer noon and a winter evening, so both DST states are met
    for (const TDateTime value : {EncodeDateTime(2021, 7, 1, 12, 0, 0), EncodeDateTime(2023, 1, 15, 21, 30, 15)}) {
        // DateTimeToTimeT treats the value as local time. Splitting the time_t back with
        // localtime_r and encoding its fields must give the same value, and DateTimeFromTimeT must
        // undo the conversion.
        const std::time_t t = DateTimeToTimeT(value);
        std::tm tm{};
        localtime_r(&t, &tm);
        EXPECT_EQ(EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
                  value);
        EXPECT_DOUBLE_EQ(DateTimeFromTimeT(t), value);
    }
}

TEST(DateTimeTest, QDateTimeRoundTripsWithMilliseconds)
{
    // Qt::LocalTime matches the local-time meaning of TDateTime. The 125 ms must survive both
    // directions, so the fraction carries milliseconds and DateTimeToQt returns an equal
    // QDateTime.
    const QDateTime qt(QDate(2009, 2, 28), QTime(23, 59, 58, 125), Qt::LocalTime);
    const TDateTime value = DateTimeFromQt(qt);
    EXPECT_DOUBLE_EQ(value, EncodeDateTime(2009, 2, 28, 23, 59, 58, 125));
    EXPECT_EQ(DateTimeToQt(value), qt);
}

TEST(DateTimeTest, NowAgreesWithTheSystemClock)
{
    const TDateTime now = NowDateTime();
    const TDateTime fromClock = DateTimeFromTimeT(std::time(nullptr));
    // The tolerance is five seconds written in days, since one TDateTime unit is a day.
    EXPECT_NEAR(now, fromClock, 5.0 / 86400);
}

TEST(NowStampTest, HasTheFileNameFriendlyForm)
{
    const std::string stamp = NowStamp();
    std::smatch m;
    // The time uses dots instead of colons. The captured fields are encoded again and compared
    // with the clock.
    ASSERT_TRUE(std::regex_match(stamp, m, std::regex(R"((\d{4})-(\d{2})-(\d{2}) (\d{2})\.(\d{2})\.(\d{2}))")))
        << stamp;
    const TDateTime parsed = EncodeDateTime(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                                            std::stoi(m[5]), std::stoi(m[6]));
    EXPECT_NEAR(parsed, NowDateTime(), 5.0 / 86400);
}

struct ParseCase {
    std::string text;
    TDateTime value; // -1: the default
};

class StrToDateTimeSafeTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToDateTimeSafeTest, ParsesTheFixedFormsOrGivesTheDefault)
{
    // The default -1 is returned unchanged whenever the text is rejected. Accepted forms use '/'
    // or '-' between date parts and allow one-digit parts, an optional hh:mm or hh:mm:ss, and
    // surrounding spaces. Out-of-range values such as 2007-02-29 or hour 24 are rejected, as is an
    // hour without minutes.
    EXPECT_DOUBLE_EQ(StrToDateTimeSafe(GetParam().text, -1), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateTimeSafeTest,
    ::testing::Values(ParseCase{"2008/10/01 18:30:15", EncodeDateTime(2008, 10, 1, 18, 30, 15)},
                      ParseCase{"2008-10-01 18:30:15", EncodeDateTime(2008, 10, 1, 18, 30, 15)},
                      ParseCase{"2008-10-01 18:30", EncodeDateTime(2008, 10, 1, 18, 30, 0)},
                      ParseCase{"2008-10-01", EncodeDateTime(2008, 10, 1, 0, 0, 0)},
                      ParseCase{"2008/1/5 7:05", EncodeDateTime(2008, 1, 5, 7, 5, 0)},
                      ParseCase{" 2008-10-01 ", EncodeDateTime(2008, 10, 1, 0, 0, 0)},
                      ParseCase{"2008-02-29", EncodeDateTime(2008, 2, 29, 0, 0, 0)},
                      // impossible dates and times
                      ParseCase{"2007-02-29", -1}, ParseCase{"2008-13-01", -1}, ParseCase{"2008-00-10", -1},
                      ParseCase{"2008-10-01 24:00", -1}, ParseCase{"2008-10-01 12:60", -1},
                      // other forms and rubbish
                      ParseCase{"", -1}, ParseCase{"yesterday", -1}, ParseCase{"01/10/2008", -1},
                      ParseCase{"2008-10-01 18", -1}, ParseCase{"2008-10-01x", -1}));

TEST(DateTimeTextTest, WritesAndReadsTheOneFixedForm)
{
    // Each value must format to exactly this text and parse back to the identical double. The rows
    // cover the epoch, the first and last four-digit years, a leap day and a date before the
    // epoch, whose value is negative.
    struct Case { TDateTime value; const char *text; } cases[] = {
        {0, "1899-12-30 00:00:00"},
        {EncodeDateTime(1900, 1, 5, 22, 15, 0), "1900-01-05 22:15:00"},
        {EncodeDateTime(2024, 2, 29, 23, 59, 59), "2024-02-29 23:59:59"},
        {EncodeDateTime(1, 1, 1, 0, 0, 0), "0001-01-01 00:00:00"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
        {EncodeDateTime(1850, 6, 1, 12, 0, 0), "1850-06-01 12:00:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateTimeToText(c.value), c.text);
        TDateTime read = -1;
        ASSERT_TRUE(TextToDateTime(c.text, read)) << c.text;
        EXPECT_EQ(read, c.value) << c.text << ": exactly the value written";
    }
    // Rounded to the second, into the next day when it must.
    EXPECT_EQ(DateTimeToText(EncodeDateTime(2024, 1, 5, 23, 59, 59, 600)), "2024-01-06 00:00:00");
    EXPECT_EQ(DateTimeToText(EncodeDateTime(2024, 1, 5, 10, 0, 0, 400)), "2024-01-05 10:00:00");
    // Beyond four-digit years there is no text.
    EXPECT_EQ(DateTimeToText(EncodeDateTime(10000, 1, 1, 0, 0, 0)), "");
    // Year 0 is also outside the four-digit range, and NaN gives empty text rather than a date.
    EXPECT_EQ(DateTimeToText(EncodeDateTime(0, 12, 31, 23, 59, 59)), "");
    EXPECT_EQ(DateTimeToText(std::nan("")), "");

    // TextToDateTime accepts only "YYYY-MM-DD hh:mm:ss" with fixed widths: no surrounding spaces,
    // no 'T', no sign, and a year of at least 0001. On failure the output must stay untouched,
    // which is why read starts at -1 and is checked afterwards.
    for (const char *bad : {"", "2024-01-05", "2024-01-05 10:00", "2024/01/05 10:00:00", "2024-1-05 10:00:00",
                            " 2024-01-05 10:00:00", "2024-01-05 10:00:00 ", "2024-01-05T10:00:00",
                            "2024-02-30 10:00:00", "2024-01-05 24:00:00", "2024-01-05 10:60:00",
                            "2024-01-05 10:00:60", "0000-01-01 00:00:00", "+024-01-05 10:00:00"}) {
        TDateTime read = -1;
        EXPECT_FALSE(TextToDateTime(bad, read)) << bad;
        EXPECT_EQ(read, -1) << bad;
    }
}

} // namespace

// FormatMessage fills %s and %d in order and turns %% into '%'. Any other % sequence, including a
// lone '%', is copied verbatim. A placeholder beyond the supplied arguments becomes empty, so "%s
// and %s" with one argument gives "a and ".
TEST(FormatMessage, FillsPlaceholdersAndNeverReadsPastTheArguments)
{
    struct Case { const char *pattern; std::vector<std::string> args; const char *expected; } cases[] = {
        {"Upgrade to the newer version : %s", {"1.2.3.4"}, "Upgrade to the newer version : 1.2.3.4"},
        {"Volume:%d%%", {"40"}, "Volume:40%"},
        {"%s and %s", {"a"}, "a and "},
        {"%n%x%5d %", {"z"}, "%n%x%5d %"},
        {"%", {}, "%"},
    };
    for (const auto &c : cases) {
        std::string got;
        // The arguments go in as a braced list, so the call is written out for each argument
        // count; every row here has at most one.
        if (c.args.empty())
            got = FormatMessage(c.pattern, {});
        else if (c.args.size() == 1)
            got = FormatMessage(c.pattern, {c.args[0]});
        EXPECT_EQ(got, c.expected) << c.pattern;
    }
    // Integers are accepted as arguments as well.
    EXPECT_EQ(FormatMessage("%d of %d", {3, 7}), "3 of 7");
}
