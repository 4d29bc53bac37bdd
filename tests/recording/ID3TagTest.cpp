/*
 * Unit tests for TID3Tag on hand-built files in a TempDir, with byte-exact checks. Helpers
 * assemble version 2.3 frames and tags, a 128-byte version 1 block and filler audio; each test
 * writes a file, reads or rewrites it through TID3Tag and compares the bytes. The tests fix rules
 * the class keeps: a write with nothing changed returns false and leaves the file as is, and bytes
 * outside the tag stay as they were. One object can mix version 1 and version 2 calls, and a
 * missing file raises std::system_error.
 */
#include "recording/ID3Tag.h"
#include "TestSupport.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace std::string_literals;

namespace {

// Stand-in audio: bytes no tag reader would take for a tag.
const std::string kAudio = [] {
    // Bytes run from 0x80 (i=0) to 0xF7 (i=17), all above ASCII, so neither "ID3" nor "TAG" can
    // appear in them.
    std::string a;
    for (int i = 0; i < 3000; ++i)
        a += char(0x80 + (i * 7) % 120);
    return a;
}();

// Seven bits per byte, most significant first, top bits clear: 152 = 1*128 + 24 gives 00 00 01 18.
std::string SyncSafe(std::uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// A version 2.3 frame: a four-character id, a plain 32-bit big-endian data size that is not
// sync-safe, and two zero flag bytes, 10 bytes before the data.
std::string Frame(const std::string &id, const std::string &data)
{
    const auto n = std::uint32_t(data.size());
    return id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + "\0\0"s + data;
}

// Version 3.0 header with the given flags byte; the sync-safe size counts frames plus padding, not
// the 10-byte header.
std::string V2Tag(const std::string &frames, std::uint32_t padding = 0, char flags = 0)
{
    return "ID3\x03\0"s + flags + SyncSafe(std::uint32_t(frames.size() + padding)) + frames +
           std::string(padding, '\0');
}

// Field offsets in the 128-byte block: title at 3 (30 bytes), artist at 33, year at 93, and the
// genre byte last at 127.
std::string V1Tag(const std::string &title, std::uint8_t genre)
{
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(33, 6, "Artist");
    tag.replace(93, 4, "1999");
    tag[127] = char(genre);
    return tag;
}

TID3Tag TagOn(const std::string &file)
{
    TID3Tag tag;
    tag.SetFileName(file);
    return tag;
}

} // namespace

TEST(ID3v1, FileWithoutTagGetsOneAppended)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", kAudio);
    TID3Tag tag = TagOn(dir / "a.mp3");
    EXPECT_FALSE(tag.ReadID3v1());
    EXPECT_EQ(tag.V1Title(), "");
    // With no field set there is nothing to write, so false is returned.
    EXPECT_FALSE(tag.WriteID3v1()); // nothing modified: the file stays as it is
    EXPECT_EQ(ReadFileBytes(dir / "a.mp3"), kAudio);

    // The 35-letter title is cut to 30 and the year to its first four characters, and "rock"
    // matches the genre list in any case, as number 17.
    tag.SetV1Title(std::string(35, 'T'));
    tag.SetV1Artist("Artist");
    tag.SetV1Year("2024-05-01");
    tag.SetV1Comment("Comment");
    tag.SetV1Genre("rock");
    ASSERT_TRUE(tag.WriteID3v1());
    const std::string bytes = ReadFileBytes(dir / "a.mp3");
    ASSERT_EQ(bytes.size(), kAudio.size() + 128);
    EXPECT_EQ(bytes.substr(0, kAudio.size()), kAudio);
    EXPECT_EQ(bytes.substr(kAudio.size(), 33), "TAG" + std::string(30, 'T'));
    EXPECT_EQ(bytes.substr(kAudio.size() + 93, 4), "2024");
    EXPECT_EQ(std::uint8_t(bytes.back()), 17);

    TID3Tag again = TagOn(dir / "a.mp3");
    ASSERT_TRUE(again.ReadID3v1());
    EXPECT_EQ(again.V1Title(), std::string(30, 'T'));
    EXPECT_EQ(again.V1Artist(), "Artist");
    EXPECT_EQ(again.V1Year(), "2024");
    EXPECT_EQ(again.V1Comment(), "Comment");
    EXPECT_EQ(again.V1Genre(), "Rock");
    // A tag just read and not changed writes nothing.
    EXPECT_FALSE(again.WriteID3v1());
}

TEST(ID3v1, FieldsAreTrimmedAndUnknownGenresReadEmpty)
{
    TempDir dir;
    // Leading blanks, the tab, trailing space and the \x01 byte are trimmed. Genre 200 lies past
    // the 126-entry list (0 to 125), so it reads empty.
    WriteFileBytes(dir / "a.mp3", kAudio + V1Tag("  \tPadded title \x01", 200));
    TID3Tag tag = TagOn(dir / "a.mp3");
    ASSERT_TRUE(tag.ReadID3v1());
    EXPECT_EQ(tag.V1Title(), "Padded title");
    EXPECT_EQ(tag.V1Artist(), "Artist");
    EXPECT_EQ(tag.V1Genre(), "");
    // An empty or unknown genre writes "no genre".
    tag.SetV1Genre("No Such Genre");
    ASSERT_TRUE(tag.WriteID3v1());
    // 255 is written for "no genre".
    EXPECT_EQ(std::uint8_t(ReadFileBytes(dir / "a.mp3").back()), 255);
    // Lookup ignores case; "dance hall" is the last entry, 125.
    EXPECT_EQ(TID3Tag::GenreNumber("dance hall"), 125);
    EXPECT_EQ(TID3Tag::Genres().size(), 126u);
}

TEST(ID3v1, TextIsIso88591WhenItFitsAndUtf8Otherwise)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", kAudio);
    TID3Tag tag = TagOn(dir / "a.mp3");
    // "Grüße" fits ISO-8859-1, so it is stored as single bytes FC DF.
    tag.SetV1Title("Grüße");
    // 34 bytes of UTF-8: the cut at 30 bytes falls inside a character.
    tag.SetV1Artist("a日本の歌日本の歌日本の");
    ASSERT_TRUE(tag.WriteID3v1());
    const std::string bytes = ReadFileBytes(dir / "a.mp3").substr(kAudio.size());
    EXPECT_EQ(bytes.substr(3, 6), "Gr\xFC\xDF" "e\0"s);
    // The artist is 1 + 11*3 = 34 bytes. After "a" and nine characters, 28 bytes, the next
    // character would end at 31, so it is dropped whole and the last 2 bytes stay zero.
    EXPECT_EQ(bytes.substr(33, 30), "a日本の歌日本の歌日" + std::string(2, '\0'));
    TID3Tag again = TagOn(dir / "a.mp3");
    ASSERT_TRUE(again.ReadID3v1());
    EXPECT_EQ(again.V1Title(), "Grüße");
    EXPECT_EQ(again.V1Artist(), "a日本の歌日本の歌日");
}

TEST(ID3v1, DeleteCutsTheTagOnly)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", kAudio + V1Tag("Title", 17));
    TID3Tag tag = TagOn(dir / "a.mp3");
    // The first delete removes the trailing 128 bytes; the second finds no tag and returns false.
    EXPECT_TRUE(tag.DeleteID3v1());
    EXPECT_EQ(ReadFileBytes(dir / "a.mp3"), kAudio);
    EXPECT_FALSE(tag.DeleteID3v1());
    EXPECT_EQ(ReadFileBytes(dir / "a.mp3"), kAudio);
}

TEST(ID3v1, TAGInsideAVersionTwoTagIsNoVersionOneTag)
{
    // The last 128 bytes begin with "TAG" but start inside the leading tag's
    // padding, 40 bytes of audio after it.
    TempDir dir;
    // Only 40 audio bytes follow the tag, so the last-128-byte window starts 88 bytes before the
    // tag's end.
    std::string file = V2Tag(Frame("TIT2", "\0Song"), 185) + kAudio.substr(0, 40);
    file.replace(file.size() - 128, 3, "TAG");
    WriteFileBytes(dir / "a.mp3", file);
    TID3Tag tag = TagOn(dir / "a.mp3");
    EXPECT_FALSE(tag.ReadID3v1());
    EXPECT_FALSE(tag.DeleteID3v1());
    EXPECT_EQ(ReadFileBytes(dir / "a.mp3"), file);
    tag.SetV1Title("New");
    // With no version 1 tag found, writing appends 128 bytes rather than touching the "TAG" inside
    // the padding.
    ASSERT_TRUE(tag.WriteID3v1());
    const std::string written = ReadFileBytes(dir / "a.mp3");
    EXPECT_EQ(written.substr(0, file.size()), file) << "a new tag is appended; nothing before it changes";
    EXPECT_EQ(written.size(), file.size() + 128);
}

TEST(ID3v2, FirstTagOnAFileWithOnlyATitle)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", kAudio);
    TID3Tag tag = TagOn(dir / "a.mp3");
    EXPECT_FALSE(tag.ReadID3v2());
    tag.SetV2Title("Hello");
    ASSERT_TRUE(tag.WriteID3v2());
    const std::string bytes = ReadFileBytes(dir / "a.mp3");
    // Twelve frames of 11 bytes, 4 more for the comment's language and
    // description, 1 for the URL's empty description, the title and 10 bytes
    // of padding.
    EXPECT_EQ(bytes.substr(0, 10), "ID3\x03\0\0"s + SyncSafe(152));
    // The 10-byte header plus the 152-byte body puts the audio at offset 162.
    ASSERT_EQ(bytes.size(), 162 + kAudio.size());
    EXPECT_EQ(bytes.substr(162), kAudio);
    // The title is the last frame, then the padding.
    EXPECT_EQ(bytes.substr(136, 26), "TIT2\0\0\0\x06\0\0\0Hello"s + std::string(10, '\0'));
    TID3Tag again = TagOn(dir / "a.mp3");
    EXPECT_TRUE(again.ReadID3v2());
    EXPECT_EQ(again.V2Title(), "Hello");
    // Reading back and writing with no change returns false.
    EXPECT_FALSE(again.WriteID3v2());
}

TEST(ID3v2, AllFieldsRoundTripInTheEncodingTheyNeed)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", kAudio);
    TID3Tag tag = TagOn(dir / "a.mp3");
    // "Grüße" fits ISO-8859-1; the Japanese title needs UTF-16, with a
    // character outside the basic plane for the surrogate pairs.
    tag.SetV2Title("日本の歌 \xF0\x9F\x8E\xB5");
    tag.SetV2Artist("Grüße");
    tag.SetV2Album("Album");
    tag.SetV2Year("2024");
    tag.SetV2Comment("Ça va — bien");
    tag.SetV2Genre("Rock");
    tag.SetV2Composer("Composer");
    tag.SetV2OrigArtist("Original");
    tag.SetV2Copyright("(c) 2024");
    tag.SetV2URL("http://example.org/a?b=c");
    tag.SetV2Encodedby("Orvane");
    tag.SetV2Track("3/12");
    ASSERT_TRUE(tag.WriteID3v2());
    const std::string bytes = ReadFileBytes(dir / "a.mp3");
    // TPE1 has size 6: encoding byte 0 and the five ISO-8859-1 bytes of "Grüße".
    EXPECT_NE(bytes.find("TPE1\0\0\0\x06\0\0\0Gr\xFC\xDF" "e"s), std::string::npos);
    // Encoding byte 1 is followed by the little-endian byte order mark FF FE.
    EXPECT_NE(bytes.find("\x01\xFF\xFE\xE5\x65"s), std::string::npos); // 日 in UTF-16LE
    EXPECT_EQ(AudioBytes(bytes), kAudio);

    TID3Tag again = TagOn(dir / "a.mp3");
    ASSERT_TRUE(again.ReadID3v2());
    EXPECT_EQ(again.V2Title(), tag.V2Title());
    EXPECT_EQ(again.V2Artist(), tag.V2Artist());
    EXPECT_EQ(again.V2Album(), tag.V2Album());
    EXPECT_EQ(again.V2Year(), tag.V2Year());
    EXPECT_EQ(again.V2Comment(), tag.V2Comment());
    EXPECT_EQ(again.V2Genre(), tag.V2Genre());
    EXPECT_EQ(again.V2Composer(), tag.V2Composer());
    EXPECT_EQ(again.V2OrigArtist(), tag.V2OrigArtist());
    EXPECT_EQ(again.V2Copyright(), tag.V2Copyright());
    EXPECT_EQ(again.V2URL(), tag.V2URL());
    EXPECT_EQ(again.V2Encodedby(), tag.V2Encodedby());
    EXPECT_EQ(again.V2Track(), tag.V2Track());
}

TEST(ID3v2, CommentWithoutDescriptionWinsAndOtherFramesSurviveARewrite)
{
    TempDir dir;
    // A frame TID3Tag does not handle must come through the rewrite byte for byte.
    const std::string other = Frame("APIC", "\0image/png\0\x03\0PNGDATA"s);
    // The first comment has a description and the second has none, and the one without it must
    // win. The lower-case "tit2" id is still read as the title.
    const std::string frames = Frame("COMM", "\0engiTunNORM\0 0000 1111"s) +
                               Frame("COMM", "\0eng\0The comment"s) + other +
                               Frame("tit2", "\0Lower-case id"s);
    // With 4000 bytes of padding, the new frames fit in the old tag's space.
    WriteFileBytes(dir / "a.mp3", V2Tag(frames, 4000) + kAudio);
    TID3Tag tag = TagOn(dir / "a.mp3");
    ASSERT_TRUE(tag.ReadID3v2());
    EXPECT_EQ(tag.V2Comment(), "The comment");
    EXPECT_EQ(tag.V2Title(), "Lower-case id");

    tag.SetV2Title("New title");
    ASSERT_TRUE(tag.WriteID3v2());
    const std::string bytes = ReadFileBytes(dir / "a.mp3");
    EXPECT_NE(bytes.find(other), std::string::npos);
    // A larger old tag keeps its size: the audio does not move.
    EXPECT_EQ(bytes.size(), V2Tag(frames, 4000).size() + kAudio.size());
    EXPECT_EQ(AudioBytes(bytes), kAudio);
    TID3Tag again = TagOn(dir / "a.mp3");
    ASSERT_TRUE(again.ReadID3v2());
    EXPECT_EQ(again.V2Title(), "New title");
    EXPECT_EQ(again.V2Comment(), "The comment");
}

TEST(ID3Tag, VersionOneWriteAfterVersionTwoChangesFindsTheCurrentEnd)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", V2Tag(Frame("TIT2", "\0Old"s)) + kAudio + V1Tag("Old", 17));
    TID3Tag tag = TagOn(dir / "a.mp3");
    ASSERT_TRUE(tag.ReadID3v1());
    ASSERT_TRUE(tag.ReadID3v2());
    // The tag grows by about 500 bytes, shifting the audio and the version 1 tag, so the version 1
    // write must land on the file's new last 128 bytes.
    tag.SetV2Title(std::string(500, 'x')); // the file grows at its start
    ASSERT_TRUE(tag.WriteID3v2());
    tag.SetV1Title("New");
    ASSERT_TRUE(tag.WriteID3v1());
    const std::string bytes = ReadFileBytes(dir / "a.mp3");
    EXPECT_EQ(AudioBytes(bytes), kAudio);
    EXPECT_EQ(bytes.substr(bytes.size() - 128, 6), "TAGNew");

    EXPECT_TRUE(tag.DeleteID3v2());
    EXPECT_FALSE(tag.DeleteID3v2());
    EXPECT_TRUE(tag.DeleteID3v1());
    EXPECT_EQ(ReadFileBytes(dir / "a.mp3"), kAudio);
    // Only a.mp3 may remain in the directory.
    EXPECT_EQ(EntryCount(dir.Path()), 1u); // no temporary file left behind
}

TEST(ID3Tag, MissingFileRaisesTheSystemError)
{
    TempDir dir;
    TID3Tag tag = TagOn(dir / "missing.mp3");
    EXPECT_THROW(tag.ReadID3v1(), std::system_error);
    EXPECT_THROW(tag.ReadID3v2(), std::system_error);
    EXPECT_THROW(tag.DeleteID3v2(), std::system_error);
}

TEST(ID3v2, BrokenTagsReadWithoutCrashAndRewritesKeepTheAudio)
{
    struct Case {
        const char *name;
        std::string tag;
        bool whole;
        const char *title;
    };
    const std::string title = Frame("TIT2", "\0Title"s);
    // whole says ReadID3v2 should return true; a broken tag returns false yet keeps the fields
    // read before the break. FrameSizeLies has TALB claim 0x7FFFFFFF bytes. HeaderCutShort is five
    // bytes of header. Utf16OddLengthNoBom reads 41 00 as 'A' and drops the odd byte. The lone
    // surrogate D800 comes out as ED A0 80. In Unsynchronised, 0xFF read as ISO-8859-1 becomes C3
    // BF. ExtendedHeader's size 6 excludes its own four bytes. The version 2.4 frame flags 00 41
    // mark grouping and a data length, so size 11 = 1 + 4 + 6.
    const Case cases[] = {
        {"FrameSizeLies", V2Tag(title + "TALB\x7F\xFF\xFF\xFF\0\0abc"s), false, "Title"},
        // The audio after the title reads as part of the tag, and not as frames.
        {"TagLargerThanFile", "ID3\x03\0\0\x7F\x7F\x7F\x7F"s + title, false, "Title"},
        {"HeaderCutShort", "ID3\x03\0"s, false, ""},
        {"FrameHeaderCutShort", V2Tag(title + "TPE1\0\0"s), false, "Title"},
        {"UnknownEncoding", V2Tag(Frame("TIT2", "\x07Seven"s)), true, "Seven"},
        {"Utf16OddLengthNoBom", V2Tag(Frame("TIT2", "\x01\x41\0\x42"s)), true, "A"},
        {"Utf16LoneSurrogate", V2Tag(Frame("TIT2", "\x01\xFF\xFE\x00\xD8"s)), true, "\xED\xA0\x80"},
        {"EmptyFrames", V2Tag(Frame("TIT2", "") + Frame("COMM", "\0e"s)), true, ""},
        // A zero byte inserted after 0xFF; the frame size counts it out.
        {"Unsynchronised", V2Tag("TIT2\0\0\0\x04\0\0\0A\xFF\0B"s, 0, '\x80'), true, "A\xC3\xBF" "B"},
        {"ExtendedHeader", V2Tag("\0\0\0\x06\0\0\0\0\0\0"s + title, 0, '\x40'), true, "Title"},
        // Version 2.4: a group byte and a data length before the text.
        {"Version24FrameFlags", "ID3\x04\0\0"s + SyncSafe(21) + "TIT2"s + SyncSafe(11) + "\0\x41" "G"s +
                                    SyncSafe(6) + "\0Title"s, true, "Title"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        WriteFileBytes(dir / "b.mp3", c.tag + kAudio);
        TID3Tag tag = TagOn(dir / "b.mp3");
        EXPECT_EQ(tag.ReadID3v2(), c.whole) << c.name;
        EXPECT_EQ(tag.V2Title(), c.title) << c.name;
    }
    // A tag claiming more than the file holds hides where the audio starts:
    // the file is left alone.
    const std::string huge = cases[1].tag + kAudio;
    WriteFileBytes(dir / "b.mp3", huge);
    TID3Tag hidden = TagOn(dir / "b.mp3");
    hidden.SetV2Artist("Artist");
    EXPECT_FALSE(hidden.WriteID3v2());
    EXPECT_FALSE(hidden.DeleteID3v2());
    EXPECT_EQ(ReadFileBytes(dir / "b.mp3"), huge);
    // A broken tag is replaced whole; what follows its claimed end stays.
    WriteFileBytes(dir / "b.mp3", cases[0].tag + kAudio);
    TID3Tag tag = TagOn(dir / "b.mp3");
    tag.SetV2Artist("Artist");
    ASSERT_TRUE(tag.WriteID3v2());
    EXPECT_EQ(AudioBytes(ReadFileBytes(dir / "b.mp3")), kAudio);
}
