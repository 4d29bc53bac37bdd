// The parts of the downloaders that work on text alone: address options, the
// default Referer, FTP addresses and the choice of downloader.

#include "network/DownloaderU.h"
#include "network/DownloaderUnit.h"
#include "network/FtpDownloaderU.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(SplitAddressTokens, BlanksSeparateAndQuotesJoin)
{
    using Tokens = std::vector<std::string>;
    // Spaces and tabs both separate tokens; blanks at either end yield no empty tokens.
    EXPECT_EQ(SplitAddressTokens("  http://a/b   x\ty "), (Tokens{"http://a/b", "x", "y"}));
    EXPECT_EQ(SplitAddressTokens("a \"b c\" d"), (Tokens{"a", "b c", "d"}));
    // Quotes only group characters and are dropped, so text joined to a quoted part stays in the
    // same token.
    EXPECT_EQ(SplitAddressTokens("a x\"b c\"y"), (Tokens{"a", "xb cy"}));
    // An empty pair of quotes still makes a token, unlike blanks alone, which give none.
    EXPECT_EQ(SplitAddressTokens("a \"\""), (Tokens{"a", ""}));
    EXPECT_EQ(SplitAddressTokens("   "), Tokens{});
}

// Address is what remains after the options; Headers holds the accepted names with their values.
struct TOptionsCase {
    const char *Text;
    const char *Address;
    std::map<std::string, std::string> Headers;
};

class AddressOptions : public ::testing::TestWithParam<TOptionsCase> {};

TEST_P(AddressOptions, RecognisedHeaderLinesOnly)
{
    const TOptionsCase &c = GetParam();
    const TAddressOptions options = ParseAddressOptions(c.Text);
    EXPECT_EQ(options.Address, c.Address);
    // Values are trimmed, e.g. "  Agent 1 " gives "Agent 1", and unknown tokens such as "other"
    // are dropped.
    EXPECT_EQ(options.Headers, c.Headers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressOptions,
    ::testing::Values(
        TOptionsCase{"http://h/p", "http://h/p", {}},
        TOptionsCase{"http://h/p -headers \"Referer: http://r/\\r\\nUser-Agent:  Agent 1 \"",
                     "http://h/p",
                     {{"Referer", "http://r/"}, {"User-Agent", "Agent 1"}}},
        // Names with their exact case only; other lines are ignored.
        TOptionsCase{"http://h/p -headers \"referer: x\\r\\nCookie: c=1\\r\\nAccept-Language: de\"",
                     "http://h/p",
                     {{"Accept-Language", "de"}}},
        TOptionsCase{"http://h/p -headers Accept:text/plain", "http://h/p", {{"Accept", "text/plain"}}},
        TOptionsCase{"http://h/p -headers \"Accept-Encoding: gzip\"", "http://h/p", {{"Accept-Encoding", "gzip"}}},
        // "-headers" as the last token has nothing after it.
        TOptionsCase{"http://h/p -headers", "http://h/p", {}},
        TOptionsCase{"http://h/p other -headers \"Referer: a\" -headers \"Referer: b\"",
                     "http://h/p",
                     {{"Referer", "b"}}},
        // A control byte in a value would travel into the request.
        TOptionsCase{"http://h/p -headers \"Referer: a\x01z\"", "http://h/p", {}}));

TEST(RefererOf, SchemeAndHostWithTrailingSlash)
{
    // Everything after the host is cut back to a single slash.
    EXPECT_EQ(RefererOf("http://host/path/page.htm"), "http://host/");
    EXPECT_EQ(RefererOf("https://host:8080/x"), "https://host:8080/");
    // Without a path the address is returned as it is, with no slash added.
    EXPECT_EQ(RefererOf("http://host"), "http://host");
    // With no scheme, the text up to the first slash counts as the host.
    EXPECT_EQ(RefererOf("host/x/y"), "host/");
}

struct TFtpCase {
    const char *Address;
    bool Valid;
    // The defaults are compared only for valid cases; invalid ones end the test after the first
    // check.
    const char *User = "", *Password = "", *Host = "";
    int Port = 0;
    const char *Directory = "", *FileName = "";
};

class FtpAddress : public ::testing::TestWithParam<TFtpCase> {};

TEST_P(FtpAddress, Parts)
{
    const TFtpCase &c = GetParam();
    TFtpAddress parts;
    // ASSERT stops here when validity differs, so parts from a failed parse are never compared.
    ASSERT_EQ(ParseFtpAddress(c.Address, parts), c.Valid) << c.Address;
    if (!c.Valid)
        return;
    EXPECT_EQ(parts.User, c.User);
    EXPECT_EQ(parts.Password, c.Password);
    EXPECT_EQ(parts.Host, c.Host);
    EXPECT_EQ(parts.Port, c.Port);
    EXPECT_EQ(parts.Directory, c.Directory);
    EXPECT_EQ(parts.FileName, c.FileName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FtpAddress,
    ::testing::Values(TFtpCase{"ftp://host/file.zip", true, "anonymous", "", "host", 21, "", "file.zip"},
                      TFtpCase{"FTP://u:p@host:2121/a/b/c.txt", true, "u", "p", "host", 2121, "a/b/", "c.txt"},
                      TFtpCase{"ftp://u@host/d/f", true, "u", "", "host", 21, "d/", "f"},
                      TFtpCase{"ftp://u:p@x@host/f", true, "u", "p@x", "host", 21, "", "f"},
                      TFtpCase{"ftp://host:abc/f", true, "anonymous", "", "host", 21, "", "f"},
                      TFtpCase{"ftp://host:99999/f", true, "anonymous", "", "host", 21, "", "f"},
                      TFtpCase{"ftp://host", false},
                      TFtpCase{"ftp://host/dir/", false},
                      TFtpCase{"ftp:///f", false},
                      TFtpCase{"http://host/f", false},
                      TFtpCase{"ftp://host/a\r\nDELE b", false}));

TEST(FtpAddressForLog, LeavesThePasswordOut)
{
    // Only the password is masked. An @ or colon inside the path is left alone because it comes
    // after the host.
    EXPECT_EQ(FtpAddressForLog("ftp://u:secret@h/f"), "ftp://u:***@h/f");
    EXPECT_EQ(FtpAddressForLog("ftp://u@h/f"), "ftp://u@h/f");
    EXPECT_EQ(FtpAddressForLog("ftp://h/a@b:c"), "ftp://h/a@b:c");
}

TEST(IsFtpAddress, TheSchemeOfTheAddressDecides)
{
    EXPECT_TRUE(IsFtpAddress("ftp://h/f"));
    // The scheme is matched without regard to case, after leading blanks, and with options
    // following it.
    EXPECT_TRUE(IsFtpAddress("  FTP://h/f -headers x"));
    // Only the scheme at the start counts, not an ftp address inside a query.
    EXPECT_FALSE(IsFtpAddress("http://h/get?from=ftp://x/y"));
    EXPECT_FALSE(IsFtpAddress("https://h/f"));
    EXPECT_FALSE(IsFtpAddress(""));
}

} // namespace
