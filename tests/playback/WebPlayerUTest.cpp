// The web page player's pure parts: the template scrambling and the shipped
// templates, which OBJECT elements it takes and what stream they name, and
// how an unrecognised web address's answer is read.

#include "TestSupport.h"

#include "platform/WebBrowser.h"
#include "playback/MediaTypeProbe.h"
#include "playback/WebPlayerU.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Root of the source tree, taken from the ORVANE_SOURCE_DIR macro; the template test joins it with
// relative paths to reach both the plain pages and the shipped files.
const std::string Source = ORVANE_SOURCE_DIR;

// The key repeats by position: five zero bytes give "tilkt", so the fifth byte uses the key's
// first letter again.
TEST(PageTemplates, ScrambleIsExclusiveOrWithTheKeyTilkByPosition)
{
    // "tilk" is 74 69 6C 6B.
    EXPECT_EQ(ScrambleTemplate(std::string("\0\0\0\0\0", 5)), "tilkt");
    EXPECT_EQ(ScrambleTemplate("tilk"), std::string(4, '\0'));
    // Worked: 'A' is 0x41, and 0x41^0x74=0x35 '5', 0x41^0x69=0x28 '(', 0x41^0x6C=0x2D '-',
    // 0x41^0x6B=0x2A '*'.
    EXPECT_EQ(ScrambleTemplate("AAAA"), "5(-*");
    const std::string page = "<html>%URL%</html>\r\n";
    // Exclusive or undoes itself, so scrambling twice gives back the page, line ending included.
    EXPECT_EQ(ScrambleTemplate(ScrambleTemplate(page)), page);
}

// The shipped templates are the plain pages kept beside their tool, and
// each holds an object of its kind's player with the address marker.
TEST(PageTemplates, ShippedTemplatesAreTheKeptPagesScrambled)
{
    // Kind is the digit in the file pair ovsfN.html / ovsfN.dat; Class is the player class the
    // page's object must be read as.
    struct TCase {
        char Kind;
        TPageObjectClass Class;
    };
    // Kind '4' must name a Real object, and kinds '5' and '6' a Windows Media one.
    for (const TCase c : {TCase{'4', TPageObjectClass::Real}, TCase{'5', TPageObjectClass::WindowsMedia},
                          TCase{'6', TPageObjectClass::WindowsMedia}}) {
        const std::string kind(1, c.Kind);
        const std::string plain = ReadFileBytes(Source + "/tools/playback/templates/ovsf" + kind + ".html");
        const std::string shipped = ReadFileBytes(Source + "/data/Script/ovsf" + kind + ".dat");
        // An empty read means the kept page was not found; asserting here stops that kind before
        // the find checks below report confusing failures.
        ASSERT_FALSE(plain.empty()) << kind;
        EXPECT_EQ(ScrambleTemplate(shipped), plain) << kind << ": rebuild with --target page_templates";
        EXPECT_NE(plain.find("%URL%"), std::string::npos) << kind;
        // The marker appearing in clear text in the shipped bytes would show the file was stored
        // unscrambled.
        EXPECT_EQ(shipped.find("%URL%"), std::string::npos) << kind << " is shipped unscrambled";
        const auto classid = plain.find("classid=\"");
        ASSERT_NE(classid, std::string::npos) << kind;
        // 9 is the length of classid=" and the id runs to the next quote; classid="clsid:X" yields
        // clsid:X.
        const std::string id = plain.substr(classid + 9, plain.find('"', classid + 9) - classid - 9);
        EXPECT_EQ(ClassOfPageObject(id), c.Class) << kind << " " << id;
        // PageFromTemplate takes the shipped, scrambled bytes itself, so this checks the
        // unscramble and the substitution together.
        EXPECT_NE(PageFromTemplate(shipped, "http://h/x").find("value=\"http://h/x\""), std::string::npos) << kind;
    }
}

// The marker is case sensitive, only its first occurrence is replaced, and a template without it
// gives an empty page; &, ", < and > in the address become &amp;, &quot;, &lt; and &gt;.
TEST(PageTemplates, PageTakesTheAddressAtTheFirstMarkerOnly)
{
    struct TCase {
        const char *Page, *Address, *Want;
    };
    const TCase cases[] = {
        {"<p>%URL%</p>", "http://h/x", "<p>http://h/x</p>"},
        {"%URL% %URL%", "a", "a %URL%"},
        // Markup in an address stays text of the attribute it goes into.
        {"<param value=\"%URL%\">", "http://h/a?x=1&y=\"2\"<b>", "<param value=\"http://h/a?x=1&amp;y=&quot;2&quot;&lt;b&gt;\">"},
        {"no marker here", "a", ""},
        {"%url% is not it", "a", ""},
        {"", "a", ""},
    };
    // Each plain page is scrambled first, because PageFromTemplate reads the shipped form and
    // would otherwise see noise.
    for (const TCase &c : cases)
        EXPECT_EQ(PageFromTemplate(ScrambleTemplate(c.Page), c.Address), c.Want) << c.Page;
    // A template stored without scrambling reads as noise: no marker.
    EXPECT_EQ(PageFromTemplate("<p>%URL%</p>", "a"), "");
}

// ClassOfPageObject drops the first six characters, the length of "clsid:", and compares the rest
// in any case. An id without the prefix therefore loses six of its own digits and matches nothing,
// and "clsid:" alone or an empty id gives Other.
TEST(PageObjects, ClassIdsAfterTheirSchemePrefixAnyCase)
{
    struct TCase {
        const char *ClassId;
        TPageObjectClass Want;
    };
    const TCase cases[] = {
        {"clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6", TPageObjectClass::WindowsMedia},
        {"CLSID:6bf52a52-394a-11d3-b153-00c04f79faa6", TPageObjectClass::WindowsMedia},
        {"clsid:22D6F312-B0F6-11D0-94AB-0080C74C7E95", TPageObjectClass::WindowsMedia},
        {"clsid:CFCDAA03-8BE4-11CF-B84B-0020AFBBCCFA", TPageObjectClass::Real},
        // The first six characters go, whatever they are.
        {"xxxxx:CFCDAA03-8BE4-11CF-B84B-0020AFBBCCFA", TPageObjectClass::Real},
        {"6BF52A52-394A-11D3-B153-00C04F79FAA6", TPageObjectClass::Other},
        {"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000", TPageObjectClass::Other}, // Flash
        {"clsid:", TPageObjectClass::Other},
        {"", TPageObjectClass::Other},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ClassOfPageObject(c.ClassId), c.Want) << c.ClassId;
}

TEST(PageObjects, StreamFromTheParametersOrTheDataAttribute)
{
    struct TCase {
        const char *Name;
        std::map<std::string, std::string> Params;
        const char *Data, *Base, *Want;
    };
    const TCase cases[] = {
        {"URL", {{"url", "http://h/a.asf"}}, "", "http://p/page.htm", "http://h/a.asf"},
        {"FileName of 6.4", {{"filename", "mms://h/x"}}, "", "about:blank", "mms://h/x"},
        {"Real SRC", {{"src", "rtsp://h/x.rm"}}, "", "about:blank", "rtsp://h/x.rm"},
        {"URL before SRC", {{"src", "http://h/2"}, {"url", "http://h/1"}}, "", "about:blank", "http://h/1"},
        {"blank URL passes on", {{"url", "  "}, {"src", "http://h/2"}}, "", "about:blank", "http://h/2"},
        {"relative to the page", {{"url", "live/x.asx"}}, "", "http://p:81/dir/page.htm", "http://p:81/dir/live/x.asx"},
        {"trimmed", {{"url", " http://h/a "}}, "", "about:blank", "http://h/a"},
        {"data attribute", {{"autostart", "1"}}, "http://p/clip.wmv", "http://p/", "http://p/clip.wmv"},
        {"nothing", {{"autostart", "true"}, {"volume", "50"}}, "", "http://p/", ""},
    };
    for (const TCase &c : cases) {
        // The object is filled field by field, so only the parameters, the data attribute and the
        // base address feed StreamOfPageObject here.
        TPageObject object;
        object.Params = c.Params;
        object.Data = c.Data;
        object.BaseUrl = c.Base;
        EXPECT_EQ(StreamOfPageObject(object), c.Want) << c.Name;
    }
}

// Every playlist type here also counts as media, while HTML, octet-stream, plain text and an empty
// type count as neither.
TEST(MediaTypeProbe, MediaAndPlaylistTypes)
{
    struct TCase {
        const char *Type;
        bool Media, Playlist;
    };
    const TCase cases[] = {
        {"audio/mpeg", true, false},      {"audio/aacp", true, false},
        {"video/mp2t", true, false},      {"application/ogg", true, false},
        {"audio/x-mpegurl", true, true},  {"application/vnd.apple.mpegurl", true, true},
        {"audio/x-scpls", true, true},    {"video/x-ms-asx", true, true},
        {"text/html", false, false},      {"application/octet-stream", false, false},
        {"text/plain", false, false},     {"", false, false},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(IsMediaContentType(c.Type), c.Media) << c.Type;
        EXPECT_EQ(IsPlaylistContentType(c.Type), c.Playlist) << c.Type;
    }
}

// m3u takes the first address line, and pls takes File1 even though File2 comes first. A list with
// #EXT-X-TARGETDURATION is played whole, so its own address comes back. asx takes the ref href,
// and a list of comments alone gives an empty result.
TEST(MediaTypeProbe, StreamOfAPlaylist)
{
    struct TCase {
        const char *Name, *Text, *Want;
    };
    const TCase cases[] = {
        {"m3u", "#EXTM3U\r\n#EXTINF:-1,Radio\r\nhttp://s/live\r\nhttp://s/backup\r\n", "http://s/live"},
        {"pls", "[playlist]\nNumberOfEntries=2\nFile2=http://s/2\nFile1=http://s/1\n", "http://s/1"},
        {"HLS is played as it is", "#EXTM3U\n#EXT-X-TARGETDURATION:6\nseg1.ts\n", "http://list/addr"},
        {"asx", "<asx version=\"3.0\">\n<entry><ref href=\"mms://s/x\"/></entry>\n</asx>\n", "mms://s/x"},
        {"nothing", "#EXTM3U\n# only comments\n", ""},
    };
    // The first argument is the playlist's own address, returned as is for the HLS case.
    for (const TCase &c : cases)
        EXPECT_EQ(PlaylistStream("http://list/addr", c.Text), c.Want) << c.Name;
}

// Only http and https count, in any case and after leading blanks; other schemes, file paths and
// an empty string are not probed.
TEST(MediaTypeProbe, OnlyWebAddressesAreAsked)
{
    for (const char *yes : {"http://h/live", "HTTPS://h:8000/", " http://h/"})
        EXPECT_TRUE(IsProbedAddress(yes)) << yes;
    for (const char *no : {"ftp://h/live", "/home/u/missing", "C:\\x", "mms://h/x", "about:blank", ""})
        EXPECT_FALSE(IsProbedAddress(no)) << no;
}

} // namespace
