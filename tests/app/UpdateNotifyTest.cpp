// What the main window does with each update report, and the info bar's
// shuffled rotation.

#include "app/InfoBarU.h"
#include "app/UpdateNotify.h"
#include "core/CommonU.h"
#include "core/MessageTable.h"
#include "network/UpdateThreadUnit.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Records every call the notifier makes, one line each.
struct TRecorder {
    // One line per call into the targets, in the order made.
    std::vector<std::string> Calls;
    // Entries the tree reports; 10 is well above the fewer than two that make a data fetch.
    int TreeCount = 10;
    bool Ready = false;
    bool Auto = true;

    // Each target appends a line to Calls or returns one of the fields. They capture this, so the
    // recorder must outlive any notifier built from them.
    TUpdateTargets Targets()
    {
        TUpdateTargets t;
        // Kinds show as numbers, and a forced start is marked.
        t.StartTask = [this](int kind, bool force) { Calls.push_back("start " + std::to_string(kind) + (force ? " forced" : "")); };
        t.SaveTree = [this] { Calls.push_back("save tree"); };
        t.NoteUpdateCheck = [this] { Calls.push_back("note check"); };
        t.ReloadTree = [this] { Calls.push_back("reload"); };
        t.TreeEntryCount = [this] { return TreeCount; };
        t.Report = [this](const std::string &text) { Calls.push_back("report " + text); };
        t.ShowBalloon = [this](const std::string &text) { Calls.push_back("balloon " + text); };
        t.ShowInfo = [this](const std::string &text) { Calls.push_back("info " + text); };
        t.UpgradeReady = [this] { return Ready; };
        t.LaunchUpgrade = [this] { Calls.push_back("launch"); };
        t.AutoUpdate = [this] { return Auto; };
        t.ProgramVersion = [] { return std::string("1.2.3.4"); };
        t.ShowBulletin = [this](int mode, const std::string &address, const std::string &size) {
            Calls.push_back("bulletin " + std::to_string(mode) + " " + address + " " + size);
        };
        t.SetInfoList = [this](int count, const std::string &list) { Calls.push_back("info list " + std::to_string(count) + " " + list); };
        t.EndUpdateMarker = [this] { Calls.push_back("end marker"); };
        t.SetMemoryTrimCountdown = [this](int ticks) { Calls.push_back("trim " + std::to_string(ticks)); };
        return t;
    }
};

// One report: the state the targets return, the report's code and result, and the calls expected
// from it.
struct TNotifyCase {
    const char *Name;
    bool ByHand;     // the menu entry was used first
    int TreeCount;
    bool Ready;
    bool Auto;
    int Code, Result;
    std::vector<std::string> Calls; // after the menu entry's own calls
};

// Short form for the message texts that the expected calls use.
std::string M(int key) { return Msg(key); }

class UpdateNotifyCases : public ::testing::TestWithParam<TNotifyCase> {};

TEST_P(UpdateNotifyCases, ReactsAsTheReportAsks)
{
    const TNotifyCase &c = GetParam();
    TRecorder r;
    r.TreeCount = c.TreeCount;
    r.Ready = c.Ready;
    r.Auto = c.Auto;
    TUpdateNotifier notifier(r.Targets());
    if (c.ByHand)
        c.Code == urData ? notifier.nUpdateDataClick() : notifier.nUpdateBinClick();
    // Only the calls made by the report itself are compared.
    r.Calls.clear();

    notifier.UpdateNotify(c.Code, {0, "2011.9.1", ""}, c.Result);

    EXPECT_EQ(r.Calls, c.Calls);
    // Whatever the report, both tasks count as finished afterwards.
    EXPECT_FALSE(notifier.DataUpdateRunning());
    EXPECT_FALSE(notifier.UpgradeRunning());
}

// The table shows that every data report ends with trim 2. A report asked for by hand adds its
// message, where a quiet one adds none. Result 2 with a one-entry tree reloads. A ready upgrade
// launches on result 1 only with automatic updates on, and on result 2 by hand even with them off.
// Sound reports are ignored. In Bulletin, the expected line means mode 0, an empty address and
// 2011.9.1 as the size.
INSTANTIATE_TEST_SUITE_P(
    Reports, UpdateNotifyCases,
    ::testing::Values(
        TNotifyCase{"DataFailedQuietly", false, 10, false, true, urData, 0, {"trim 2"}},
        TNotifyCase{"DataFailedByHand", true, 10, false, true, urData, 0, {"report " + M(55), "trim 2"}},
        TNotifyCase{"DataUpdated", false, 10, false, true, urData, 1,
                    {"reload", "report " + FormatMessage(M(53), {"2011.9.1"}), "trim 2"}},
        TNotifyCase{"DataCurrentQuietly", false, 10, false, true, urData, 2, {"trim 2"}},
        TNotifyCase{"DataCurrentByHand", true, 10, false, true, urData, 2, {"report " + M(54), "trim 2"}},
        TNotifyCase{"DataCurrentEmptyTree", false, 1, false, true, urData, 2, {"reload", "trim 2"}},
        TNotifyCase{"UpgradeFailedQuietly", false, 10, false, true, urProgram, 0, {}},
        TNotifyCase{"UpgradeFailedByHand", true, 10, false, true, urProgram, 0, {"report " + M(55)}},
        TNotifyCase{"UpgradeReadyAutomatic", false, 10, true, true, urProgram, 1, {"launch"}},
        TNotifyCase{"UpgradeReadyAutomaticOff", false, 10, true, false, urProgram, 1, {}},
        TNotifyCase{"UpgradeReadyByHandAutomaticOff", true, 10, true, false, urProgram, 2, {"launch"}},
        TNotifyCase{"UpgradeCurrentByHand", true, 10, false, true, urProgram, 2,
                    {"balloon " + FormatMessage(M(144), {"1.2.3.4"})}},
        TNotifyCase{"UpgradeCurrentQuietly", false, 10, false, true, urProgram, 2, {}},
        TNotifyCase{"PackageFailed", false, 10, false, true, urPackage, 0, {"end marker", "info " + M(55)}},
        TNotifyCase{"PackageInstalled", false, 10, false, true, urPackage, 1, {"reload"}},
        TNotifyCase{"Bulletin", false, 10, false, true, urBulletin, 1, {"bulletin 0  2011.9.1"}},
        TNotifyCase{"SoundReportIgnored", false, 10, false, true, ukSound, 1, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(UpdateNotify, MenuEntriesStartForcedTasksAndStayDisabledUntilTheirReport)
{
    TRecorder r;
    TUpdateNotifier notifier(r.Targets());
    notifier.nUpdateDataClick();
    EXPECT_TRUE(notifier.DataUpdateRunning());
    EXPECT_FALSE(notifier.UpgradeRunning());
    notifier.nUpdateBinClick();
    EXPECT_TRUE(notifier.UpgradeRunning());
    // Each menu entry saves the tree first, and only the data entry notes a check; the data task
    // is kind 2 and the program one kind 4.
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"save tree", "note check", "start 2 forced", "save tree", "start 4 forced"}));
    // A program report clears only the upgrade flag, so the data task still counts as running.
    notifier.UpdateNotify(urProgram, {}, 2);
    EXPECT_TRUE(notifier.DataUpdateRunning());
    EXPECT_FALSE(notifier.UpgradeRunning());
}

TEST(UpdateNotify, ATreeOfFewerThanTwoEntriesFetchesData)
{
    TRecorder r;
    TUpdateNotifier notifier(r.Targets());
    // Two entries are enough; one is fewer than two and starts the forced data task.
    notifier.FetchDataIfTreeEmpty(2);
    EXPECT_TRUE(r.Calls.empty());
    notifier.FetchDataIfTreeEmpty(1);
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"note check", "start 2 forced"}));
}

TEST(UpdateNotify, AdvertisementListGoesToTheInfoBar)
{
    TRecorder r;
    TUpdateNotifier notifier(r.Targets());
    // The count and the tab-ended list reach the info bar just as given.
    notifier.UpdateNotify(urAds, {2, "", "Fa\tUb\t"}, 1);
    EXPECT_EQ(r.Calls, std::vector<std::string>{"info list 2 Fa\tUb\t"});
}

// Random start positions from a list, in order.
TInfoDeck::TRandom Starts(std::deque<int> starts)
{
    // The lambda keeps its own mutable copy of the list. Each draw takes the next start and checks
    // that it is below n, the count the deck draws from; running out of starts fails the test.
    return [starts](int n) mutable {
        EXPECT_FALSE(starts.empty());
        const int r = starts.front();
        starts.pop_front();
        EXPECT_LT(r, n);
        return r;
    };
}

TEST(InfoDeck, OneEntryShowsOnceAndLaterRotationsChangeNothing)
{
    TInfoDeck deck;
    deck.SetList(1, "Fhttp://a\t");
    EXPECT_TRUE(deck.Next());
    EXPECT_EQ(deck.Current(), 1);
    // There is nothing else to rotate to, so Next reports no change.
    EXPECT_FALSE(deck.Next());
    // The stored entry has lost its trailing tab.
    EXPECT_EQ(deck.Entry(1), "Fhttp://a");
}

TEST(InfoDeck, ThreeEntriesShowEachOncePerRoundInTheDrawnOrder)
{
    // Round one: start 1 takes entry 2, start 1 then finds entry 3 past the
    // emptied slot, start 0 takes entry 1; the deck is dealt again.
    TInfoDeck deck(Starts({1, 1, 0, 2, 1, 0}));
    deck.SetList(3, "F1\tF2\tF3\t");
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(deck.Next());
        shown.push_back(deck.Current());
    }
    // Round two draws 2, 1, 0 from a full deck again, which gives entry 3, then 2, then 1.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 3, 2, 1}));
}

} // namespace
