// TRadioTable: the station record, its operations, the ID rule and the
// reference lists.
#include "StationTestSupport.h"
#include "ProgramFolderTest.h"
#include "core/GlobalUnit.h"
#include "cipher/Encipher.h"
#include "stations/RadioTextDB.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A full record has 15 tab-separated columns in the order of the fields checked below; the last
// column holds two stream addresses joined by "||".
const std::string FullLine = "12\tJazz FM\tJazz\tUnited Kingdom\tEngland\tLondon\tEnglish\t2\t3\t128K\t102.2 FM\t"
                             "none\thttp://jazz.example/\thttp://jazz.example/schedule\thttp://a.example/live||"
                             "http://b.example/live";

// Splits at every tab and keeps empty columns, so n tabs always give n + 1 columns; for example
// "a\t\tb" gives "a", "", "b".
std::vector<std::string> Columns(const std::string &line)
{
    std::vector<std::string> c;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        c.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return c;
        start = tab + 1;
    }
}

// Builds on the program-folder fixture, whose dir_ is the root of the data and language paths
// checked below; each test gets a fresh table.
class RadioTableTest : public ProgramFolderTest {
protected:
    TRadioTable table;
};

} // namespace

TEST(RadioRecord, FullLineParsesAndComposesBack)
{
    TRadioTable t;
    // ParseRecord fills the fields in column order, and ComposeRecord gives the same line back
    // byte for byte.
    t.ParseRecord(FullLine);
    EXPECT_EQ(t.VID, "12");
    EXPECT_EQ(t.VRadioName, "Jazz FM");
    EXPECT_EQ(t.VGenre, "Jazz");
    EXPECT_EQ(t.VCountry, "United Kingdom");
    EXPECT_EQ(t.VState, "England");
    EXPECT_EQ(t.VCity, "London");
    EXPECT_EQ(t.VLanguage, "English");
    EXPECT_EQ(t.VFormat, "2");
    EXPECT_EQ(t.VValidity, "3");
    EXPECT_EQ(t.VSpeed, "128K");
    EXPECT_EQ(t.VFrequency, "102.2 FM");
    EXPECT_EQ(t.VProxy, "none");
    EXPECT_EQ(t.VHomepage, "http://jazz.example/");
    EXPECT_EQ(t.VSchedule, "http://jazz.example/schedule");
    EXPECT_EQ(t.VStreamURL, "http://a.example/live||http://b.example/live");
    EXPECT_EQ(t.ComposeRecord(), FullLine);
}

TEST(RadioRecord, ThreeColumns)
{
    TRadioTable t;
    // With three columns, the first two are ID and name and the last is taken as the stream
    // address; every other field is emptied.
    t.ParseRecord("7\tA Station\thttp://s.example/x");
    EXPECT_EQ(t.VID, "7");
    EXPECT_EQ(t.VRadioName, "A Station");
    EXPECT_EQ(t.VStreamURL, "http://s.example/x");
    for (const std::string *f : {&t.VGenre, &t.VCountry, &t.VState, &t.VCity, &t.VLanguage, &t.VFormat,
                                 &t.VValidity, &t.VSpeed, &t.VFrequency, &t.VProxy, &t.VHomepage, &t.VSchedule})
        EXPECT_EQ(*f, "");
    // Composing always writes all 15 columns, here with 12 empty ones between name and address.
    const auto c = Columns(t.ComposeRecord());
    ASSERT_EQ(c.size(), 15u);
    EXPECT_EQ(std::count(c.begin(), c.end(), std::string()), 12);
    EXPECT_EQ(c[14], "http://s.example/x");
}

TEST(RadioRecord, FourColumnsGiveScheduleAndAddress)
{
    TRadioTable t;
    // With four columns, the third is the schedule rather than the genre: the last two columns
    // count from the end as schedule and address.
    t.ParseRecord("8\tName\thttp://sched.example/\thttp://s.example/y");
    EXPECT_EQ(t.VRadioName, "Name");
    EXPECT_EQ(t.VSchedule, "http://sched.example/");
    EXPECT_EQ(t.VStreamURL, "http://s.example/y");
    EXPECT_EQ(t.VGenre, "");
    EXPECT_EQ(t.VHomepage, "");
}

TEST(RadioRecord, EmptyScheduleAndAddressKeepHomepage)
{
    TRadioTable t;
    // A full line ending in two empty columns still keeps its homepage and proxy in their places.
    t.ParseRecord("1\tN\tG\tC\tS\tCi\tL\t0\t0\t64K\tF\tP\thttp://home.example/\t\t");
    EXPECT_EQ(t.VHomepage, "http://home.example/");
    EXPECT_EQ(t.VSchedule, "");
    EXPECT_EQ(t.VStreamURL, "");
    EXPECT_EQ(t.VProxy, "P");
}

TEST(RadioRecord, ShortAndOddLines)
{
    TRadioTable t;
    // A field set before parsing shows that an empty line clears earlier values.
    t.VRadioName = "old";
    t.ParseRecord("");
    EXPECT_EQ(t.VID, "");
    EXPECT_EQ(t.VRadioName, "");
    // One column gives only the ID; two give ID and name with no address.
    t.ParseRecord("42");
    EXPECT_EQ(t.VID, "42");
    EXPECT_EQ(t.VRadioName, "");
    t.ParseRecord("42\tName only");
    EXPECT_EQ(t.VRadioName, "Name only");
    EXPECT_EQ(t.VStreamURL, "");
    // Extra columns between homepage and schedule are dropped.
    t.ParseRecord("1\tN\tG\tC\tS\tCi\tL\t0\t0\t64K\tF\tP\tH\tEXTRA1\tEXTRA2\tSch\tURL");
    EXPECT_EQ(t.VHomepage, "H");
    EXPECT_EQ(t.VSchedule, "Sch");
    EXPECT_EQ(t.VStreamURL, "URL");
}

// After ClearFields all 15 columns are empty, so composing gives only the 14 separators.
TEST(RadioRecord, ClearFields)
{
    TRadioTable t;
    t.ParseRecord(FullLine);
    t.ClearFields();
    EXPECT_EQ(t.ComposeRecord(), std::string(14, '\t'));
}

TEST(RadioRecord, EncipheredLine)
{
    // Only the text after the first tab is enciphered, and the ID stays plain.
    const std::string rest = FullLine.substr(FullLine.find('\t') + 1);
    const std::string line = "12\t" + EncipherText(rest);
    TRadioTable t;
    // Encry is off by default, and NeedCheckIndex reads as its opposite each time it is set here.
    EXPECT_FALSE(t.Encry());
    EXPECT_TRUE(t.NeedCheckIndex());
    t.SetEncry(true);
    EXPECT_FALSE(t.NeedCheckIndex());
    t.ParseRecord(line);
    EXPECT_EQ(t.ComposeRecord(), FullLine); // composing is always plain
    // A cipher text cut short deciphers what whole blocks there are.
    t.ParseRecord(line.substr(0, 3 + 8 + 5));
    EXPECT_EQ(t.VID, "12");
    EXPECT_EQ(t.VRadioName, "Jazz FM");
    // Text that does not decipher into columns keeps the ID but leaves name and address empty.
    t.ParseRecord("12\tshort");
    EXPECT_EQ(t.VID, "12");
    EXPECT_EQ(t.VRadioName, "");
    EXPECT_EQ(t.VStreamURL, "");
    t.SetEncry(false);
    EXPECT_TRUE(t.NeedCheckIndex());
}

TEST(RadioRecord, Addresses)
{
    using V = std::vector<std::string>;
    // Splitting scans "||" from the left, so "a|||b" splits at the first pair and keeps "|b". A
    // trailing "||" gives a trailing empty address, while an empty text gives no address at all.
    EXPECT_EQ(TRadioTable::SplitAddresses("a||b||"), (V{"a", "b", ""}));
    EXPECT_EQ(TRadioTable::SplitAddresses(""), V{});
    EXPECT_EQ(TRadioTable::SplitAddresses("one"), V{"one"});
    EXPECT_EQ(TRadioTable::SplitAddresses("||x"), (V{"", "x"}));
    EXPECT_EQ(TRadioTable::SplitAddresses("a|||b"), (V{"a", "|b"}));
    EXPECT_EQ(TRadioTable::JoinAddresses({"a", "b"}), "a||b");
    EXPECT_EQ(TRadioTable::JoinAddresses({}), "");
    // Joining what was split gives the same text back, trailing empty address included.
    EXPECT_EQ(TRadioTable::JoinAddresses(TRadioTable::SplitAddresses("a||b||")), "a||b||");
}

TEST(RadioRecord, FormatAndValidityNames)
{
    // Codes outside the named ones, the empty code included, fall back to "Auto" for the format
    // and "Unknown" for validity rather than failing.
    EXPECT_EQ(TRadioTable::FormatName("1"), "RP");
    EXPECT_EQ(TRadioTable::FormatName("3"), "RP");
    EXPECT_EQ(TRadioTable::FormatName("2"), "WMP");
    EXPECT_EQ(TRadioTable::FormatName("4"), "WMP");
    EXPECT_EQ(TRadioTable::FormatName("0"), "Auto");
    EXPECT_EQ(TRadioTable::FormatName(""), "Auto");
    EXPECT_EQ(TRadioTable::FormatName("7"), "Auto");
    EXPECT_EQ(TRadioTable::ValidityName("0"), "Unknown");
    EXPECT_EQ(TRadioTable::ValidityName(""), "Unknown");
    EXPECT_EQ(TRadioTable::ValidityName("1"), "Bad");
    EXPECT_EQ(TRadioTable::ValidityName("2"), "Good");
    EXPECT_EQ(TRadioTable::ValidityName("3"), "Better");
    EXPECT_EQ(TRadioTable::ValidityName("4"), "Best");
    EXPECT_EQ(TRadioTable::ValidityName("9"), "Unknown");
}

TEST(RadioRecord, StationInfoText)
{
    TRadioTable t;
    t.ParseRecord(FullLine);
    // Each line reads "Label :  value", joined by CR LF with none after the last line. The place
    // joins country, state and city with spaces; format "2" and validity "3" are shown by name,
    // and only the first stream address is shown.
    EXPECT_EQ(t.StationInfoText(), "Name :  Jazz FM\r\n"
                                   "Genre :  Jazz\r\n"
                                   "Language :  English\r\n"
                                   "Place :  United Kingdom England London\r\n"
                                   "Format :  WMP\r\n"
                                   "Speed :  128K\r\n"
                                   "Validity :  Better\r\n"
                                   "StreamURL :  http://a.example/live\r\n"
                                   "Homepage :  http://jazz.example/\r\n"
                                   "Schedule :  http://jazz.example/schedule\r\n"
                                   "Proxy :  none\r\n"
                                   "Frequency :  102.2 FM");
    t.SetEncry(true); // a maker's station never shows its addresses
    EXPECT_EQ(t.StationInfoText().find("StreamURL"), std::string::npos);
    t.SetEncry(false);
    // The shown address is the first one before "||", with the spaces around it trimmed.
    t.VStreamURL = "  http://x.example/  ||http://y";
    EXPECT_NE(t.StationInfoText().find("StreamURL :  http://x.example/\r\n"), std::string::npos);
}

TEST_F(RadioTableTest, IdRuleChoosesTheFile)
{
    // IDs up to 100000 are system stations in data.dat under the current language folder, and
    // higher ones are user stations in datauser.dat. A system table is enciphered and skips the
    // index check; a user table is the reverse.
    EXPECT_TRUE(IsSystemStationId(100000));
    EXPECT_FALSE(IsSystemStationId(100001));
    EXPECT_EQ(StationFileName(100000), dir_ / "Data/eng/data.dat");
    EXPECT_EQ(StationFileName(100001), dir_ / "Data/eng/datauser.dat");
    table.SelectById(100000);
    EXPECT_EQ(table.TableName(), DataFileName());
    EXPECT_TRUE(table.Encry());
    EXPECT_FALSE(table.NeedCheckIndex());
    table.SelectById(100001);
    EXPECT_EQ(table.TableName(), UserDataFileName());
    EXPECT_FALSE(table.Encry());
    EXPECT_TRUE(table.NeedCheckIndex());
    // Changing the language moves system IDs such as 5 into that language's folder.
    SetCurLng("chs");
    table.SelectById(5);
    EXPECT_EQ(table.TableName(), dir_ / "Data/chs/data.dat");
}

TEST_F(RadioTableTest, UserStationsRoundTrip)
{
    // Starting from an empty user file, NextFreeId(MaxSystemStationId) gives the first ID above
    // the system range not in use: 100001 here, and 100003 once 100001 and 100002 exist.
    WriteFileBytes(UserDataFileName(), "");
    table.SelectById(100001);
    ASSERT_TRUE(table.Open());
    const int id = table.NextFreeId(MaxSystemStationId);
    EXPECT_EQ(id, 100001);
    table.ParseRecord(FullLine);
    table.VID = std::to_string(id);
    ASSERT_TRUE(table.AppendRecord());
    table.ClearFields();
    table.VID = "100002";
    table.VRadioName = "Second";
    table.VStreamURL = "http://second.example/";
    ASSERT_TRUE(table.InsertRecord(1));
    table.ClearFields();
    ASSERT_TRUE(table.LoadById(100001));
    EXPECT_EQ(table.VRadioName, "Jazz FM");
    table.VValidity = "1";
    ASSERT_TRUE(table.SaveById(100001));
    table.ClearFields();
    // LoadLine returns the raw line and also parses it into the fields.
    const std::string raw = table.LoadLine(2);
    EXPECT_EQ(raw.substr(0, 15), "100001\tJazz FM\t");
    EXPECT_EQ(table.VID, "100001");
    EXPECT_EQ(table.VValidity, "1");
    EXPECT_EQ(table.VStreamURL, "http://a.example/live||http://b.example/live");
    table.LoadLine(1);
    EXPECT_EQ(table.VRadioName, "Second");
    table.VRadioName = "Second, renamed";
    ASSERT_TRUE(table.SaveLine(1));
    // Loading an ID that is not there returns false and empties the fields; saving it also fails.
    EXPECT_FALSE(table.LoadById(100003));
    EXPECT_EQ(table.VRadioName, "");
    EXPECT_EQ(table.VID, "");
    ASSERT_TRUE(table.LoadById(100002));
    EXPECT_EQ(table.VRadioName, "Second, renamed");
    EXPECT_EQ(table.NextFreeId(MaxSystemStationId), 100003);
    EXPECT_FALSE(table.SaveById(100009));
    table.Close();
}

TEST_F(RadioTableTest, EncipheredSystemTable)
{
    const std::string rest = FullLine.substr(FullLine.find('\t') + 1);
    // Each data line is a plain ID, a tab and cipher text, ended by CR LF.
    std::vector<std::string> lines = {"3\t" + EncipherText(rest), "12\t" + EncipherText("Other\t\t\t\t\t\t\t\t\t\t\t\t\t\turl")};
    // Write the files as the data tool does (the cipher text may hold CR or LF).
    std::string table1, idp, idi;
    // Writes the value's four bytes lowest first; for example 258 gives 02 01 00 00.
    auto le = [](std::int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
        return s;
    };
    // The offset file starts at 0 and adds the end offset of each line, which is where the next
    // line begins, followed by eight zero bytes.
    idp = le(0);
    for (const auto &l : lines) {
        table1 += l + "\r\n";
        idp += le(static_cast<std::int32_t>(table1.size()));
    }
    idp += std::string(8, '\0');
    // The ID file pairs each ID with its line: 3 with 1 and 12 with 2.
    idi = le(3) + le(1) + le(12) + le(2);
    WriteFileBytes(DataFileName(), table1);
    WriteFileBytes(dir_ / "Data/eng/data.idp", idp);
    WriteFileBytes(dir_ / "Data/eng/data.idi", idi);
    table.SelectById(3);
    ASSERT_TRUE(table.Open());
    ASSERT_TRUE(table.LoadById(3));
    EXPECT_EQ(table.VRadioName, "Jazz FM");
    EXPECT_EQ(table.VStreamURL, "http://a.example/live||http://b.example/live");
    ASSERT_TRUE(table.LoadById(12));
    EXPECT_EQ(table.VRadioName, "Other");
    EXPECT_EQ(table.VStreamURL, "url");
    EXPECT_EQ(table.RecordCount(), 2);
    // The stale stamp is never looked at: the files stay as they came.
    EXPECT_EQ(ReadFileBytes(DataFileName()), table1);
    EXPECT_EQ(ReadFileBytes(dir_ / "Data/eng/data.idp"), idp);
}

TEST_F(RadioTableTest, FindByNameOrUrl)
{
    // The table is only named with SetTableName and never opened, so these searches read the file
    // on their own.
    WriteFileBytes(UserDataFileName(),
                   "100001\tRadio One\tPop\t\t\t\t\t\t\t\t\t\t\t\thttp://Stream.Example/One.mp3\r\n"
                   "100002\tJazz Two\tJazz\t\t\t\t\t\t\t\t\t\t\t\thttp://jazz.example/two||http://mirror.example/two\r\n"
                   "100003\tBoth\t\t\t\t\t\t\t\t\t\t\t\t\thttp://both.example/\r\n");
    table.SetTableName(UserDataFileName());
    // A match on the name or on an address is found case-insensitively, and the 1-based line
    // number is returned. The loaded name and address come back in lower case.
    EXPECT_EQ(table.FindByNameOrUrl("radio ONE", "http://nowhere/"), 1);
    EXPECT_EQ(table.VID, "100001");
    EXPECT_EQ(table.VRadioName, "radio one");
    EXPECT_EQ(table.VStreamURL, "http://stream.example/one.mp3");
    // Part of any one of a record's addresses is enough, here the mirror.
    EXPECT_EQ(table.FindByNameOrUrl("Unknown", "MIRROR.example/TWO"), 2);
    EXPECT_EQ(table.VID, "100002");
    EXPECT_EQ(table.FindByNameOrUrl("both", "http://BOTH.example/"), 3);
    EXPECT_EQ(table.VID, "100003");
    table.VID = "keep";
    // With no match, 0 is returned and the fields keep their values.
    EXPECT_EQ(table.FindByNameOrUrl("nobody", "http://none/"), 0);
    EXPECT_EQ(table.VID, "keep");
    EXPECT_EQ(table.FindByNameOrUrl("nobody", ""), 0); // an empty address matches nothing
    // A missing table file gives 0.
    table.SetTableName(dir_ / "missing.dat");
    EXPECT_EQ(table.FindByNameOrUrl("Radio One", "x"), 0);
}

TEST_F(RadioTableTest, FindNameAndUrl)
{
    // The lines end in LF, in CR LF, and in no break at all.
    WriteFileBytes(UserDataFileName(),
                   "100001\tRock Alpha\tRock\t\t\t\t\t\t\t\t\t\t\t\thttp://alpha.example/live\n"
                   "100002\tJazz Beta\tJazz\t\t\t\t\t\t\t\t\t\t\t\thttp://beta.example/LIVE\r\n"
                   "100003\tRock Gamma\tRock\t\t\t\t\t\t\t\t\t\t\t\thttp://gamma.example/x");
    table.SetTableName(UserDataFileName());
    // FindName and FindUrl search the lines after the given 1-based line, case-insensitively, for
    // a name or address that contains the text. On a match they load the whole record; they give 0
    // when nothing further matches or the text is empty.
    EXPECT_EQ(table.FindName("rock", 0), 1);
    EXPECT_EQ(table.VRadioName, "Rock Alpha");
    EXPECT_EQ(table.FindName("ROCK", 1), 3);
    EXPECT_EQ(table.VID, "100003");
    EXPECT_EQ(table.VGenre, "Rock");
    EXPECT_EQ(table.FindName("rock", 3), 0);
    EXPECT_EQ(table.FindName("", 0), 0);
    EXPECT_EQ(table.FindUrl("/live", 0), 1);
    EXPECT_EQ(table.FindUrl("/live", 1), 2);
    EXPECT_EQ(table.VStreamURL, "http://beta.example/LIVE");
    EXPECT_EQ(table.FindUrl("/live", 2), 0);
}

TEST_F(RadioTableTest, ReferenceListPaths)
{
    // Reference lists sit in the Language folder of the current language. LoadChoiceList drops
    // empty lines and lines of only spaces.
    EXPECT_EQ(ReferenceListFileName("genre.txt"), dir_ / "Language/eng/genre.txt");
    WriteFileBytes(dir_ / "Language/eng/genre.txt", "Pop\r\n\r\n  \r\nRock\nJazz");
    EXPECT_EQ(LoadChoiceList(ReferenceListFileName("genre.txt")), (std::vector<std::string>{"Pop", "Rock", "Jazz"}));
    EXPECT_TRUE(LoadChoiceList(ReferenceListFileName("missing.txt")).empty());
}

TEST(ReferenceLists, CountryOutline)
{
    // Leading tabs give the depth: none for a country, one for a state, two for a city. Blank
    // lines and lines of only spaces or tabs don't end a group, so Shenzhen stays under Guangdong.
    const std::vector<std::string> lines = {
        "China",
        "\tBeijing",
        "\t\tBeijing",
        "\tGuangdong",
        "\t\tGuangzhou",
        "  ",
        "\t\tShenzhen",
        "\t",
        "United States",
        "\tCalifornia",
        "\t\tLos Angeles",
        "\t\tSan Francisco",
        "\tNew York",
        "\t\tNew York City",
        "",
        "Iceland",
        "Georgia",
        "\tTbilisi",
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(CountryList(lines), (V{"China", "United States", "Iceland", "Georgia"}));
    EXPECT_EQ(StateList(lines, "China"), (V{"Beijing", "Guangdong"}));
    EXPECT_EQ(StateList(lines, "United States"), (V{"California", "New York"}));
    // A country with no states gives an empty list, and Georgia's state directly follows it. Names
    // are compared exactly, and a state and its city may share a name.
    EXPECT_EQ(StateList(lines, "Iceland"), V{});
    EXPECT_EQ(StateList(lines, "Georgia"), V{"Tbilisi"});
    EXPECT_EQ(StateList(lines, "Nowhere"), V{});
    EXPECT_EQ(StateList(lines, "china"), V{}); // compared as it stands
    EXPECT_EQ(CityList(lines, "China", "Guangdong"), (V{"Guangzhou", "Shenzhen"}));
    EXPECT_EQ(CityList(lines, "China", "Beijing"), V{"Beijing"});
    EXPECT_EQ(CityList(lines, "United States", "California"), (V{"Los Angeles", "San Francisco"}));
    EXPECT_EQ(CityList(lines, "United States", "New York"), V{"New York City"});
    EXPECT_EQ(CityList(lines, "United States", "Texas"), V{});
    EXPECT_EQ(CityList(lines, "Nowhere", "Beijing"), V{});
}

TEST(ReferenceLists, ReadTextLinesAcceptsAnyLineBreak)
{
    TempDir dir;
    // Lines may end in CR LF, LF or a lone CR; leading tabs are kept, and a missing file gives no
    // lines.
    WriteFileBytes(dir / "c.txt", "A\r\n\tB\n\t\tC\rD");
    EXPECT_EQ(ReadTextLines(dir / "c.txt"), (std::vector<std::string>{"A", "\tB", "\t\tC", "D"}));
    EXPECT_TRUE(ReadTextLines(dir / "none.txt").empty());
}
