/*
 * Runs TID3Tag against outside tools on real MP3 files, each made in its own TempDir as a
 * two-second ffmpeg tone. In one direction ffmpeg or the id3v2 tool write the tags and TID3Tag
 * reads them; in the other, TID3Tag writes and ffprobe or id3v2 read them back. A chain of
 * rewrites and deletes must leave the audio bytes and decoded length unchanged. All tools run
 * through RunCommand, so ffmpeg, ffprobe and id3v2 must be on the path. ffprobe's TAG:key=value
 * lines are parsed into a map with lower-case keys.
 */
#include "recording/ID3Tag.h"
#include "TestSupport.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace std::string_literals;

namespace {

// ffprobe's view of the file's tags, keys in lower case.
std::map<std::string, std::string> ProbeTags(const std::string &file)
{
    // -of default=nw=1 prints one key=value per line without section wrappers, and format tags
    // come prefixed with "TAG:".
    std::istringstream lines(
        RunCommand("ffprobe -v error -show_entries format_tags -of default=nw=1 '" + file + "'"));
    std::map<std::string, std::string> tags;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        // rfind with position 0 tests only the prefix; lines without "TAG:" or without '=' are
        // skipped.
        if (line.rfind("TAG:", 0) != 0 || eq == std::string::npos)
            continue;
        // The key sits between the four-character prefix and the first '=': "TAG:TITLE=Plain
        // title" gives key "title" and value "Plain title". A value may hold further '=' signs.
        std::string key = line.substr(4, eq - 4);
        for (char &ch : key)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // If ffprobe lists a key twice, the last value is kept.
        tags[key] = line.substr(eq + 1);
    }
    return tags;
}

// A two-second tone as 128 kbit/s MP3, with FFmpeg's options for the tags.
std::string MakeMp3(const TempDir &dir, const std::string &tagOptions)
{
    const std::string file = dir / "a.mp3";
    // The lavfi sine source gives 440 Hz for 2 s, encoded by libmp3lame at 128 kbit/s. tagOptions
    // sit before the output name so they act as output options, and -y lets a later call overwrite
    // a.mp3.
    RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=2' -c:a libmp3lame -b:a 128k " +
               tagOptions + " '" + file + "'");
    return file;
}

// name labels the test instance, version goes to -id3v2_version, and title is both written and
// expected back.
struct ForeignCase {
    const char *name;
    const char *version;
    const char *title;
};

const ForeignCase kForeignCases[] = {
    {"AsciiIso88591", "3", "Plain title"},   // stored as ISO-8859-1
    {"NonAsciiUtf16", "3", "Grüße 日本 ♪"}, // stored as UTF-16 with a byte order mark
    {"Version24Utf8", "4", "Grüße 日本 ♪"}, // stored as UTF-8
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const ForeignCase &c, std::ostream *os)
{
    *os << c.name;
}

class ForeignTag : public ::testing::TestWithParam<ForeignCase> {};

} // namespace

TEST_P(ForeignTag, TagsWrittenByFfmpegRead)
{
    const ForeignCase &c = GetParam();
    TempDir dir;
    const std::string file =
        MakeMp3(dir, "-id3v2_version " + std::string(c.version) + " -write_id3v1 1 -metadata title='" + c.title +
                         "' -metadata artist=Artist -metadata album='The Album' -metadata genre=Rock"
                         " -metadata date=2024 -metadata track=7 -metadata composer=Composer"
                         " -metadata copyright='(c) Someone' -metadata encoded_by=Encoder");
    ASSERT_TRUE(FileExists(file));
    TID3Tag tag;
    tag.SetFileName(file);
    ASSERT_TRUE(tag.ReadID3v2());
    EXPECT_EQ(tag.V2Title(), c.title);
    EXPECT_EQ(tag.V2Artist(), "Artist");
    EXPECT_EQ(tag.V2Album(), "The Album");
    EXPECT_EQ(tag.V2Genre(), "Rock");
    EXPECT_EQ(tag.V2Track(), "7");
    EXPECT_EQ(tag.V2Composer(), "Composer");
    EXPECT_EQ(tag.V2Copyright(), "(c) Someone");
    EXPECT_EQ(tag.V2Encodedby(), "Encoder");
    // Version 2.4 has a recording time frame in place of the year.
    if (std::string(c.version) == "3") {
        EXPECT_EQ(tag.V2Year(), "2024");
    }

    ASSERT_TRUE(tag.ReadID3v1());
    // Even the longest title is 18 bytes of UTF-8, within the 30-byte field, so it is read back
    // uncut.
    EXPECT_EQ(tag.V1Title(), c.title); // FFmpeg stores the UTF-8 bytes
    EXPECT_EQ(tag.V1Artist(), "Artist");
    EXPECT_EQ(tag.V1Album(), "The Album");
    EXPECT_EQ(tag.V1Year(), "2024");
    // ffmpeg stores the genre in version 1 as a number, which TID3Tag turns back into "Rock".
    EXPECT_EQ(tag.V1Genre(), "Rock");
}

// The lambda names each instance after its case, such as NonAsciiUtf16.
INSTANTIATE_TEST_SUITE_P(Ffmpeg, ForeignTag, ::testing::ValuesIn(kForeignCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ID3TagPeers, TagsWrittenByOrvaneReadByFfprobe)
{
    TempDir dir;
    // Version 0 and -write_id3v1 0 make ffmpeg write no tag, so the file is bare audio and
    // TID3Tag's write is the first.
    const std::string file = MakeMp3(dir, "-id3v2_version 0 -write_id3v1 0");
    ASSERT_TRUE(FileExists(file));
    // With no tag present, the whole file is the audio to compare against.
    const std::string audio = ReadFileBytes(file);
    TID3Tag tag;
    tag.SetFileName(file);
    tag.SetV2Title("日本の歌 ♪");
    tag.SetV2Artist("Grüße");
    tag.SetV2Album("Album");
    tag.SetV2Year("2023");
    tag.SetV2Comment("A comment");
    tag.SetV2Genre("Jazz");
    tag.SetV2Composer("Composer");
    tag.SetV2Copyright("(c) 2023");
    tag.SetV2Encodedby("Orvane");
    tag.SetV2Track("5");
    ASSERT_TRUE(tag.WriteID3v2());
    EXPECT_EQ(AudioBytes(ReadFileBytes(file)), audio);

    const auto tags = ProbeTags(file);
    // ffprobe reports the year as "date", the track as "track" and the encoder as "encoded_by".
    const std::map<std::string, std::string> expected = {
        {"title", "日本の歌 ♪"}, {"artist", "Grüße"},      {"album", "Album"},      {"date", "2023"},
        {"comment", "A comment"}, {"genre", "Jazz"},        {"composer", "Composer"}, {"copyright", "(c) 2023"},
        {"encoded_by", "Orvane"}, {"track", "5"},
    };
    for (const auto &[key, value] : expected) {
        // Asserting stops the loop before at() would throw on a missing key.
        ASSERT_TRUE(tags.count(key)) << key;
        EXPECT_EQ(tags.at(key), value) << key;
    }

    // A version 1 tag alone, after the version 2 tag went away.
    ASSERT_TRUE(tag.DeleteID3v2());
    tag.SetV1Title("Version one");
    tag.SetV1Artist("Artist");
    tag.SetV1Genre("Blues");
    ASSERT_TRUE(tag.WriteID3v1());
    const auto v1 = ProbeTags(file);
    // The count guard turns a missing key into an empty string, so the failure shows a value
    // rather than throwing.
    EXPECT_EQ(v1.count("title") ? v1.at("title") : "", "Version one");
    EXPECT_EQ(v1.count("genre") ? v1.at("genre") : "", "Blues");
    EXPECT_EQ(AudioBytes(ReadFileBytes(file)), audio);
}

TEST(ID3TagPeers, RemoveAndRewriteKeepFfmpegsFramesByteIdentical)
{
    TempDir dir;
    const std::string file = MakeMp3(dir, "-id3v2_version 3 -write_id3v1 1 -metadata title=Original"
                                          " -metadata artist=Someone");
    ASSERT_TRUE(FileExists(file));
    const std::string audio = AudioBytes(ReadFileBytes(file));
    // 2 s at 128 kbit/s is about 32000 bytes, so less than 30000 means the tone was not encoded as
    // expected.
    ASSERT_GT(audio.size(), 30000u);
    TID3Tag tag;
    tag.SetFileName(file);
    ASSERT_TRUE(tag.ReadID3v2());
    ASSERT_TRUE(tag.ReadID3v1());

    // Lambdas without captures convert to plain function pointers, which lets the steps share one
    // table.
    struct Step {
        const char *name;
        bool (*run)(TID3Tag &);
    };
    // The 3000-character title makes the tag larger than the one ffmpeg wrote, the one-letter
    // title makes it small again, and the last step writes a version 2 tag after both tags were
    // deleted.
    const Step steps[] = {
        {"rewrite v2 larger", [](TID3Tag &t) { t.SetV2Title(std::string(3000, 'L')); return t.WriteID3v2(); }},
        {"rewrite v1", [](TID3Tag &t) { t.SetV1Title("Other"); return t.WriteID3v1(); }},
        {"rewrite v2 smaller", [](TID3Tag &t) { t.SetV2Title("S"); return t.WriteID3v2(); }},
        {"delete v2", [](TID3Tag &t) { return t.DeleteID3v2(); }},
        {"delete v1", [](TID3Tag &t) { return t.DeleteID3v1(); }},
        {"first v2 again", [](TID3Tag &t) { t.SetV2Artist("Back"); return t.WriteID3v2(); }},
    };
    for (const Step &step : steps) {
        ASSERT_TRUE(step.run(tag)) << step.name;
        const std::string bytes = ReadFileBytes(file);
        // Comparing hashes keeps a failure message to two numbers instead of some 30 KB of audio.
        EXPECT_EQ(std::hash<std::string>{}(AudioBytes(bytes)), std::hash<std::string>{}(audio)) << step.name;
    }
    // The audio still decodes to its full length.
    const std::string duration = RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
    // csv=p=0 prints the bare duration; it must stay within 0.1 s of the 2 s tone.
    EXPECT_NEAR(std::stod(duration), 2.0, 0.1);
}

TEST(ID3TagPeers, TagsWrittenByDebiansId3v2Read)
{
    TempDir dir;
    const std::string file = MakeMp3(dir, "-id3v2_version 0 -write_id3v1 0");
    // -g 17 gives the genre by number and -T 4 the track.
    RunCommand("id3v2 -t 'Grüße' -a Artist -A Album -y 2020 -g 17 -c 'Comment text' -T 4 '" + file + "'");
    TID3Tag tag;
    tag.SetFileName(file);
    ASSERT_TRUE(tag.ReadID3v2());
    EXPECT_EQ(tag.V2Title(), "Grüße"); // stored as ISO-8859-1
    EXPECT_EQ(tag.V2Artist(), "Artist");
    EXPECT_EQ(tag.V2Album(), "Album");
    EXPECT_EQ(tag.V2Year(), "2020");
    // The frame keeps the number in parentheses, while the version 1 byte 17 reads as "Rock"
    // below.
    EXPECT_EQ(tag.V2Genre(), "(17)"); // the genre's number, as the frame holds it
    EXPECT_EQ(tag.V2Comment(), "Comment text");
    EXPECT_EQ(tag.V2Track(), "4");
    ASSERT_TRUE(tag.ReadID3v1());
    EXPECT_EQ(tag.V1Title(), "Grüße"); // stored as ISO-8859-1 too
    EXPECT_EQ(tag.V1Genre(), "Rock");
    EXPECT_EQ(tag.V1Comment(), "Comment text");
}

// The two titles make TID3Tag pick ISO-8859-1 for one and UTF-16 for the other.
TEST(ID3TagPeers, TagsWrittenByOrvaneReadByDebiansId3v2)
{
    // ISO-8859-1 and UTF-16 titles; id3v2 prints both as UTF-8.
    for (const std::string title : {"Plain Ünïcode", "日本の歌"}) {
        TempDir dir;
        const std::string file = MakeMp3(dir, "-id3v2_version 0 -write_id3v1 0");
        TID3Tag tag;
        tag.SetFileName(file);
        tag.SetV2Title(title);
        tag.SetV2Artist("Grüße");
        tag.SetV2Comment("A comment");
        tag.SetV2Year("2021");
        tag.SetV2URL("http://example.org/");
        ASSERT_TRUE(tag.WriteID3v2());
        tag.SetV1Title("Version one");
        tag.SetV1Genre("Jazz");
        ASSERT_TRUE(tag.WriteID3v1());
        // Each expected line is searched as a substring of the listing, and "Genre: Jazz (8)"
        // shows Jazz was stored as number 8.
        const std::string listing = RunCommand("id3v2 -l '" + file + "'");
        for (const std::string &line : {"TIT2 (Title/songname/content description): " + title,
                                       "TPE1 (Lead performer(s)/Soloist(s)): Grüße"s,
                                       "COMM (Comments): ()[eng]: A comment"s, "TYER (Year): 2021"s,
                                       "WXXX (User defined URL link): (): http://example.org/"s,
                                       "Title  : Version one"s, "Genre: Jazz (8)"s}) {
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
        }
    }
}
