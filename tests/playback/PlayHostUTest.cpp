/*
 * Unit tests for how a player host opens its current address through PlayCurURL: which player kind
 * each address form gets, how "->" and "novideo" split or trim it, the order the host's hooks run
 * in, when a player is kept or replaced, and how refusals, unready players and exceptions end the
 * call. TFakeHost answers every hook by appending to Log, and the TFakePlayer objects it creates
 * write into that same log, so one vector shows host and player calls interleaved. The last test
 * checks CreatePlayerOfKind on its own, without a host.
 */
#include "FakePlayer.h"
#include "TestSupport.h"

#include "playback/PlayHostU.h"
#include "playback/StreamUrlParserUnit.h"
#include "playback/FlvPlayerU.h"
#include "playback/RPlayerU.h"
#include "playback/WMPlayerU.h"
#include "platform/WMPControl.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A host that records every hook and hands out fake players.
class TFakeHost : public TPlayerHost {
public:
    // Returned by CurrentAddress; left empty, PlayCurURL calls no hook at all, as
    // EmptyAddressDoesNothing checks.
    std::string Address;
    // Shared with every fake player this host creates, which add entries such as "IsReady" and
    // "Url=..." to it, so host and player calls appear in one order.
    std::vector<std::string> Log;
    // One entry per CreatePlayer call, so a second PlayCurURL that reuses the player leaves it
    // unchanged.
    std::vector<char> CreatedKinds;
    // Every state code delivered to the host, with its sender, so a test can check that a replaced
    // player's codes never arrive.
    std::vector<std::pair<TPlayer *, int>> States;
    // Passed to each new fake player; false makes it answer not ready, which sends the host to
    // PlayerNotReady before any address is given.
    bool PlayersReady = true;
    // What AcceptKind answers; false ends PlayCurURL before any player is created.
    bool Accept = true;
    bool ThrowOnCreate = false;
    // Set inside CreatePlayer from the application's override cursor, so a test can see whether
    // the busy cursor was on while the player was made.
    bool CursorBusyAtCreate = false;
    // Optional; lets a test rewrite the proposed kind inside AcceptKind, and the host then creates
    // a player of the rewritten kind.
    std::function<void(char &)> KindRule;
    QWidget Panel;

protected:
    std::string CurrentAddress() const override { return Address; }
    QWidget *PlayerPanel() override { return &Panel; }
    void BeginOpen() override { Log.push_back("BeginOpen"); }
    bool AcceptKind(char &kind) override
    {
        // The kind is logged as proposed, before KindRule may change it.
        Log.push_back(std::string("AcceptKind=") + kind);
        if (KindRule)
            KindRule(kind);
        return Accept;
    }
    TPlayer *CreatePlayer(char kind, QWidget *panel) override
    {
        // Taken before the throw, so the exception test still learns that the cursor was on.
        CursorBusyAtCreate = QGuiApplication::overrideCursor() != nullptr;
        if (ThrowOnCreate)
            throw std::runtime_error("no player today");
        CreatedKinds.push_back(kind);
        Log.push_back(std::string("Create=") + kind);
        // The host keeps this raw pointer; a later player of another kind destroys it, as
        // SameKindKeepsThePlayerOtherKindReplacesIt checks.
        return new TFakePlayer(panel, Log, PlayersReady);
    }
    void PlayerNotReady() override { Log.push_back("NotReady"); }
    void ApplySound(TPlayer &player) override
    {
        // Records whether the player's state hook is already connected when sound is applied; the
        // calling-order test expects it to be.
        Log.push_back(player.OnStateChange() ? "ApplySound(attached)" : "ApplySound(detached)");
    }
    void EnableCheckTimer() override { Log.push_back("EnableCheckTimer"); }
    void StateChange(TPlayer *sender, int state) override { States.emplace_back(sender, state); }
    void OpenFailed(const std::exception &e) override { Log.push_back(std::string("OpenFailed=") + e.what()); }
};

struct TRouteCase {
    const char *Address;
    // CurKind before the call; the rows show it can decide the result, as the same mms address
    // gives '5' from '0' but keeps '3'.
    char KindBefore;
    char Kind;          // the kind the player is created for
    const char *Played; // what the player's Url gets
    // Empty for the plain http rows; the ftp row keeps its whole address as the page.
    const char *Page;   // the page address kept for a web player
    // False wherever "novideo" appears; it is cut out together with its "?" or "&", so
    // "x.asf?novideo&a=1" plays "x.asf?a=1" and "x.asf&novideo" plays "x.asf".
    bool VideoAllowed;
};

// With "->", the part before the first "->" is played and all after it is kept as the page, so
// "a->b->c" plays "a" with page "b->c". Here the rtsp row gets '4', the http and empty rows '6',
// and the mms and "a" rows '5' from kind '0' or '2'; a kind such as 'x' passes through unchanged.
const TRouteCase RouteCases[] = {
    // (An unrecognised http address is asked what it is first: the web
    // player's tests cover that.)
    {"ftp://host/live", '0', '6', "ftp://host/live", "ftp://host/live", true},
    {"http://host/live", '2', '2', "http://host/live", "", true},
    {"mms://host/x->http://site/page.htm", '0', '5', "mms://host/x", "http://site/page.htm", true},
    {"mms://host/x->http://site/page.htm", '3', '3', "mms://host/x", "http://site/page.htm", true},
    {"rtsp://host/x->http://site/p", '0', '4', "rtsp://host/x", "http://site/p", true},
    {"http://host/x->http://site/p", '0', '6', "http://host/x", "http://site/p", true},
    {"->http://site/p", '0', '6', "", "http://site/p", true},
    {"a->b->c", '2', '5', "a", "b->c", true},
    {"http://host/x.asf?novideo&a=1", '2', '2', "http://host/x.asf?a=1", "", false},
    {"http://host/x.asf?novideo", '0', '2', "http://host/x.asf", "", false},
    {"http://host/x.asf&novideo", '0', '2', "http://host/x.asf", "", false},
    {"http://host/song.mp3", '0', '2', "http://host/song.mp3", "", true},
    {"rtmp://host/app", '0', '3', "rtmp://host/app", "", true},
    {"http://host/x", 'x', 'x', "http://host/x", "", true},
};

TEST(PlayCurURL, RoutesEachAddressFormToItsKind)
{
    for (const auto &c : RouteCases) {
        // A fresh host per row, so no player or kind carries over from the row before.
        TFakeHost host;
        host.Address = c.Address;
        host.CurKind = c.KindBefore;
        host.PlayCurURL();
        EXPECT_EQ(host.CreatedKinds, std::vector<char>{c.Kind}) << c.Address;
        EXPECT_EQ(host.CurKind, c.Kind) << c.Address;
        ASSERT_NE(host.Player(), nullptr) << c.Address;
        EXPECT_EQ(host.Player()->Url(), c.Played) << c.Address;
        EXPECT_EQ(host.PageUrl(), c.Page) << c.Address;
        EXPECT_EQ(host.VideoAllowed(), c.VideoAllowed) << c.Address;
        EXPECT_FALSE(host.LocalFile()) << c.Address;
        EXPECT_EQ(host.PlayerKind(), c.Kind) << c.Address;
    }
}

TEST(PlayCurURL, HooksRunInTheHostsCallingOrder)
{
    TFakeHost host;
    host.Address = "http://host/a.wma";
    host.PlayCurURL();
    // The player is given its address only after its state hook, its sound and the check timer are
    // set up.
    EXPECT_EQ(host.Log, (std::vector<std::string>{"BeginOpen", "AcceptKind=2", "Create=2", "IsReady",
                                                  "ApplySound(attached)", "EnableCheckTimer",
                                                  "Url=http://host/a.wma"}));
    // The busy cursor is on while the player is created and gone again once PlayCurURL returns.
    EXPECT_TRUE(host.CursorBusyAtCreate);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(PlayCurURL, EmptyAddressDoesNothing)
{
    TFakeHost host;
    host.PlayCurURL();
    EXPECT_TRUE(host.Log.empty());
    EXPECT_EQ(host.Player(), nullptr);
}

TEST(PlayCurURL, LocalFileOfUnknownKindIsNoWebPageAndShowsNoHourglass)
{
    TempDir dir;
    // A file on disk whose extension no rule knows: it is played as kind '0', gets no page and is
    // opened without the busy cursor.
    WriteFileBytes(dir / "tune.xyz", "data");
    TFakeHost host;
    host.Address = dir / "tune.xyz";
    host.PlayCurURL();
    EXPECT_TRUE(host.LocalFile());
    EXPECT_EQ(host.CreatedKinds, std::vector<char>{'0'});
    EXPECT_EQ(host.PageUrl(), "");
    EXPECT_FALSE(host.CursorBusyAtCreate);
}

TEST(PlayCurURL, SameKindKeepsThePlayerOtherKindReplacesIt)
{
    TFakeHost host;
    host.Address = "http://host/one.asf";
    host.CurKind = '2';
    host.PlayCurURL();
    // QPointer becomes null when its object is deleted, which is how the check further down
    // detects destruction.
    QPointer<TPlayer> first = host.Player();
    host.Address = "http://host/two.asf";
    host.CurKind = '2';
    host.PlayCurURL();
    EXPECT_EQ(host.Player(), first.data());
    // The kept player simply receives the new address.
    EXPECT_EQ(host.Player()->Url(), "http://host/two.asf");

    // "0" and "2" both make a Windows Media player, but the kinds differ.
    host.Address = "http://host/three";
    host.CurKind = '0';
    host.KindRule = [](char &kind) { kind = '0'; }; // keep it from becoming a web page
    host.PlayCurURL();
    EXPECT_TRUE(first.isNull()) << "the old player must be destroyed";
    EXPECT_EQ(host.CreatedKinds, (std::vector<char>{'2', '0'}));
    EXPECT_EQ(host.Player()->Url(), "http://host/three");
}

TEST(PlayCurURL, ReplacedPlayerDeliversNoMoreCodes)
{
    TFakeHost host;
    host.Address = "http://host/one.asf";
    host.PlayCurURL();
    TPlayer *old = host.Player();
    // This code is still queued when the player is replaced; the single entry expected below shows
    // it is dropped with the old player.
    old->NotifyState(psPlaying);
    host.Address = "rtmp://host/app";
    host.CurKind = '0';
    host.PlayCurURL(); // kind "3" replaces the kind "2" player
    host.Player()->NotifyState(psBuffering);
    // Queued codes are delivered here, so only what the host still accepts ends up in States.
    QCoreApplication::processEvents();
    ASSERT_EQ(host.States.size(), 1u);
    EXPECT_EQ(host.States[0].first, host.Player());
    EXPECT_EQ(host.States[0].second, psBuffering);
}

TEST(PlayCurURL, PlayerWithoutControlStopsBeforeTheAddress)
{
    TFakeHost host;
    host.PlayersReady = false;
    host.Address = "http://host/a.asf";
    host.PlayCurURL();
    // NotReady is the final hook: no ApplySound, timer or Url follows it.
    EXPECT_EQ(host.Log.back(), "NotReady");
    ASSERT_NE(host.Player(), nullptr) << "the player stays with the host";
    EXPECT_EQ(host.Player()->Url(), "");
    EXPECT_FALSE(host.Player()->OnStateChange());
    // A second attempt with the same unready setup ends the same way.
    host.PlayCurURL();
    EXPECT_EQ(host.Log.back(), "NotReady");
}

TEST(PlayCurURL, HostCheckMayChangeTheKindOrStop)
{
    TFakeHost host;
    host.Address = "rtsp://host/x";
    // The rule turns a proposed '1' into '4', and '4' is the kind created.
    host.KindRule = [](char &kind) { if (kind == '1') kind = '4'; };
    host.PlayCurURL();
    EXPECT_EQ(host.CreatedKinds, std::vector<char>{'4'});

    TFakeHost refusing;
    refusing.Address = "rtsp://host/x";
    refusing.Accept = false;
    refusing.PlayCurURL();
    // A refused kind creates nothing and leaves the host without a player.
    EXPECT_TRUE(refusing.CreatedKinds.empty());
    EXPECT_EQ(refusing.Player(), nullptr);
}

TEST(PlayCurURL, ExceptionGoesToTheHostAndTheCursorComesBack)
{
    TFakeHost host;
    host.Address = "http://host/a.asf";
    host.ThrowOnCreate = true;
    // The throw from CreatePlayer does not leave PlayCurURL: it reaches OpenFailed with its
    // message, and the cursor is restored.
    host.PlayCurURL();
    EXPECT_EQ(host.Log.back(), "OpenFailed=no player today");
    EXPECT_TRUE(host.CursorBusyAtCreate);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CreatePlayerOfKind, EachKindGetsItsVariantAndTheWebKindsNothingYet)
{
    // The Windows Media players made below use these engine options.
    WMPControl::SetDefaultOptions({"null", 3});
    QWidget panel;
    const auto check = [&panel](char kind, auto isVariant) {
        // No host owns these players, so the test deletes each one itself.
        std::unique_ptr<TPlayer> player(CreatePlayerOfKind(kind, &panel));
        EXPECT_TRUE(isVariant(player.get())) << kind;
        EXPECT_EQ(player->parentWidget(), &panel);
    };
    // '0', '2' and an unknown kind 'z' all fall to the Windows Media player.
    for (char kind : {'0', '2', 'z'})
        check(kind, [](TPlayer *p) { return dynamic_cast<TWMPlayer *>(p) != nullptr; });
    check('1', [](TPlayer *p) { return dynamic_cast<TRPlayer *>(p) != nullptr; });
    check('3', [](TPlayer *p) { return dynamic_cast<TFlvPlayer *>(p) != nullptr; });
    // Kinds 4 to 6 start the web browser: the web player's tests make them.
}

} // namespace
