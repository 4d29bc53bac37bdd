// The parts of the Real and Flash controls that read text from outside:
// metafiles, the movie's query and the external-interface requests.

#include "platform/FlashControl.h"
#include "platform/RealControl.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

using TEntries = std::vector<std::string>;

// One metafile text and the addresses it should yield; `name` becomes the test's name.
struct MetafileCase {
    const char *name;
    const char *text;
    TEntries entries;
};

// RAM: lines are trimmed, CRLF and blank lines pass, "#" lines and non-addresses are dropped, and
// "--stop--" ends the list. PLS: entries go by their number, not their place, so File2, file1,
// File10 give one, two, ten (numbers compare as numbers, "file" matches in any case). A File key
// with no number, a non-number or an overflowing one gives nothing.
const MetafileCase kMetafiles[] = {
    {"RamLinesWithCommentsAndBlanks", "# list\r\n\r\nrtsp://h/a.rm\r\n  pnm://h/b.ra  \r\nnot an address\r\n",
     {"rtsp://h/a.rm", "pnm://h/b.ra"}},
    {"RamStopsAtItsStopLine", "rtsp://h/a\n--stop--\nrtsp://h/b\n", {"rtsp://h/a"}},
    {"PlsInTheOrderOfItsNumbers",
     "[playlist]\nNumberOfEntries=3\nFile2=http://h/two\nTitle1=One\nfile1=http://h/one\nFile10=http://h/ten\n",
     {"http://h/one", "http://h/two", "http://h/ten"}},
    {"PlsKeysThatAreNoFiles", "[Playlist]\nFileX=http://h/x\nFile=http://h/y\nFile99999999999999=http://h/z\n", {}},
    {"Empty", "", {}},
    {"Binary", "\x01\x02\xff\xfe", {}},
};

class Metafile : public ::testing::TestWithParam<MetafileCase> {};

} // namespace

TEST_P(Metafile, ListsItsAddresses) { EXPECT_EQ(MetafileEntries(GetParam().text), GetParam().entries); }

// Names each instance after its case, e.g. Texts/Metafile.ListsItsAddresses/Empty.
INSTANTIATE_TEST_SUITE_P(Texts, Metafile, ::testing::ValuesIn(kMetafiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RealMetafile, IsKnownByItsExtensionBeforeAnyQuery)
{
    // Only the path's own extension counts, in any case: ".ram", ".rpm" and ".pls" (the query in
    // "a.pls?x=1" is ignored); an extension inside the query, in a middle segment, with no dot or
    // of a media file (".rm", ".ra") is refused.
    for (const char *yes : {"a.ram", "http://h/LIST.RAM", "/x/y.rpm", "http://h/a.pls?x=1"})
        EXPECT_TRUE(IsRealMetafile(yes)) << yes;
    for (const char *no : {"a.rm", "http://h/a.ram/b.ra", "ram", "http://h/?a.ram", ".ra"})
        EXPECT_FALSE(IsRealMetafile(no)) << no;
}

TEST(MovieQuery, NamesTheStream)
{
    // url= is percent-decoded and used whole; otherwise streamer and file are joined with one "/"
    // in either order, even when streamer ends in "/"; a lone file is decoded; empty values or no
    // stream key give ""; bad escapes are kept as written.
    const std::pair<const char *, const char *> cases[] = {
        {"url=rtmp%3A%2F%2Fh%2Fapp%2Fs%3Fa%3D1%26b%3D2", "rtmp://h/app/s?a=1&b=2"},
        {"streamer=rtmp://h/app&file=live", "rtmp://h/app/live"},
        {"file=live&streamer=rtmp://h/app/", "rtmp://h/app/live"},
        {"file=http%3A%2F%2Fh%2Fv.flv", "http://h/v.flv"},
        {"url=&file=", ""},
        {"width=320", ""},
        {"url=%zz%4", "%zz%4"}, // bad escapes stay as they are
        {"", ""},
    };
    for (const auto &[query, stream] : cases)
        EXPECT_EQ(MovieStreamAddress(query), stream) << query;
}

TEST(FlashRequests, ReadBackWhatTheyCarry)
{
    std::string function;
    std::vector<TFlashArgument> arguments;
    // FlashRequest builds an invoke text that ParseFlashRequest must read back: the function name
    // and each argument's type and value, with <true/> giving type "true" and no value.
    ASSERT_TRUE(ParseFlashRequest(FlashRequest("handleCmd", "<string>STOP</string> <number>12</number><true/>"),
                                  function, arguments));
    EXPECT_EQ(function, "handleCmd");
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0].Type, "string");
    EXPECT_EQ(arguments[0].Value, "STOP");
    EXPECT_EQ(arguments[1].Value, "12");
    EXPECT_EQ(arguments[2].Type, "true");
    // XML entities inside an argument are decoded, "&lt;b&gt; &amp;" becoming "<b> &".
    ASSERT_TRUE(ParseFlashRequest(FlashRequest("OnError", "<string>a &lt;b&gt; &amp; c</string>"), function, arguments));
    EXPECT_EQ(arguments.at(0).Value, "a <b> & c");
}

TEST(FlashRequests, OfOtherShapesAreRefused)
{
    // Refused: empty text, a cut-off name, plain words, an unclosed argument, an object argument,
    // missing closing tags and a root element other than invoke.
    for (const char *bad : {"", "<invoke name=\"x", "getProperty", "<invoke name=\"x\"><arguments><string>a</arguments></invoke>",
                            "<invoke name=\"x\"><arguments><object/></arguments></invoke>",
                            "<invoke name=\"x\"><arguments><number>1</number>", "<call name=\"x\"/>"}) {
        std::string function;
        std::vector<TFlashArgument> arguments;
        EXPECT_FALSE(ParseFlashRequest(bad, function, arguments)) << bad;
    }
}

TEST(FlashControlRequests, WithoutAMovieOrOfBadShapeAreAnsweredEmpty)
{
    QWidget owner;
    FlashControl flash(&owner);
    // The fixed version value the control reports, checked as it stands.
    EXPECT_EQ(flash.FlashVersion(), 0x000B0002);
    // With no movie loaded, well-formed getProperty and handleCmd requests, a number where a
    // string belongs, and text that is no request are all answered with "".
    for (const char *request :
         {"<invoke name=\"getProperty\" returntype=\"xml\"><arguments><string>DURATION</string></arguments></invoke>",
          "<invoke name=\"handleCmd\" returntype=\"xml\"><arguments><string>PAUSE</string></arguments></invoke>",
          "<invoke name=\"getProperty\"><arguments><number>DURATION</number></arguments></invoke>", "garbage", ""})
        EXPECT_EQ(flash.CallFunction(request), "") << request;
}
