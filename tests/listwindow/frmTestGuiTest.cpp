// The station test window with players that play nothing: the list window's
// Test Radio command, the result groups for nested sub-groups, pause and
// continue, the nodes it keeps from being deleted, closing while paused, a
// Real address where no Real control can be made, the time-out, and stored
// positions that no longer fit the tree. The real servers are in
// frmTestE2ETest.cpp.

#include "PlayListFixture.h"
#include "ProgramFolderTest.h"
#include "StationTreeSupport.h"
#include "TestSupport.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "listwindow/frmTestU.h"
#include "playback/FakePlayer.h"
#include "stations/TreeCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using Lines = std::vector<std::string>;

// Menu entry and opening, on the list window's small tree.
class TestRadioCommand : public PlayListFixture {};

TEST_F(TestRadioCommand, OpensOnAGroupWithStationsOnlyAndKeepsARunningTest)
{
    const std::pair<const char *, bool> enabled[] = {
        {"One", false}, {"Channels", true}, {"Jazz", true}, {"J1", true}, {"Sub", true}};
    for (const auto &[caption, want] : enabled) {
        Select(caption);
        Q_EMIT list_->findChild<QMenu *>("pmTreeMenu")->aboutToShow();
        EXPECT_EQ(list_->findChild<QAction *>("nTestRadio")->isEnabled(), want) << caption;
    }
    Select("J1"); // a station: nothing to test below it
    Trigger("nTestRadio");
    EXPECT_EQ(list_->TestWindow(), nullptr);
    Select("Mine");
    Trigger("nTestRadio");
    TfrmTest *window = list_->TestWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->StartNode(), Node("Mine"));
    EXPECT_EQ(window->parentWidget(), list_.get());
    // Shown already: choosing another node does not change what it tests.
    Select("Sub");
    Trigger("nTestRadio");
    EXPECT_EQ(list_->TestWindow(), window);
    EXPECT_EQ(window->StartNode(), Node("Mine"));
    window->close();
    Trigger("nTestRadio");
    EXPECT_EQ(window->StartNode(), Node("Sub"));
}

// A player that plays nothing: the test says what it reports.
class TFakeTest : public TfrmTest {
public:
    using TfrmTest::TfrmTest;
    Lines Log;
    bool RealCreatable = true;
    TFakePlayer *Fake() const { return dynamic_cast<TFakePlayer *>(Player()); }
    std::string Url() const { return Player() ? Player()->Url() : std::string(); }
    void Report(int code)
    {
        Player()->NotifyState(code);
        PumpEvents(20);
    }

protected:
    TPlayer *CreatePlayer(char, QWidget *panel) override { return new TFakePlayer(panel, Log); }
    bool RealPlayerCreatable() override { return RealCreatable; }
};

class TestWindow : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SetMessageBoxHandler([this](const std::string &caption, const std::string &text) {
            boxes_.push_back(caption + ": " + text);
            return answer_;
        });
        const std::string d = DataPath();
        WriteFileBytes(d + "treesys.dat", "");
        WriteFileBytes(d + "treeuser.dat", "5/-1/-101/Mine=tree_user1.dat\r\n");
        WriteFileBytes(d + "tree_user1.dat", "5/-1/-101/Mine\r\n\t1/-1/-1/Top\r\n\t\t0/-1/100001/A\r\n"
                                             "\t\t1/-1/-1/G1\r\n\t\t\t0/-1/100002/B\r\n\t\t\t1/-1/-1/G2\r\n"
                                             "\t\t\t\t0/-1/100003/C\r\n\t\t0/-1/100004/D\r\n\t0/-1/100005/Out\r\n");
        auto line = [](int id, const std::string &format, const std::string &urls) {
            return std::to_string(id) + "\tS" + std::to_string(id) + "\t\t\t\t\t\t" + format +
                   "\t0\t\t\t\t\t\t" + urls + "\r\n";
        };
        WriteFileBytes(UserDataFileName(), line(100001, "2", "a1||a2") + line(100002, "2", "b1||b2") +
                                               line(100003, "2", "c1") + line(100004, "2", "d1") +
                                               line(100005, "2", "o1"));
        commands_.ReloadTree(-1, -1);
        commands_.Tree().Select(FindNode(commands_, "Top"));
        window_ = std::make_unique<TFakeTest>(commands_, nullptr);
        window_->show();
    }
    void TearDown() override
    {
        window_.reset();
        SetMessageBoxHandler(nullptr);
        ProgramFolderTest::TearDown();
    }
    // The tree below the top level, groups loaded.
    Lines Dump() { return DumpCaptions(commands_); }
    Lines Output() const
    {
        Lines out;
        for (const QString &l : window_->mmoOutput->toPlainText().split('\n', Qt::SkipEmptyParts))
            out.push_back(l.toStdString());
        return out;
    }
    std::string Stored(const char *key) const { return IniFile(UserIniFileName()).ReadString("frmTest", key, "?"); }

    TTreeCommands commands_;
    std::unique_ptr<TFakeTest> window_;
    Lines boxes_;
    bool answer_ = false;
};

TEST_F(TestWindow, NestedSubGroupsAreMirroredAndContinueTestsThePausedStationAgain)
{
    TFakeTest &w = *window_;
    w.btnStart->click();
    EXPECT_EQ(w.Url(), "a1");
    EXPECT_TRUE(w.Fake()->Mute());
    EXPECT_EQ(w.Fake()->Volume(), 0);
    EXPECT_TRUE(w.tmrCheck->isActive());
    w.Report(psFailed);
    EXPECT_EQ(w.Url(), "a2");
    w.Report(psPlaying); // A plays on its second address
    EXPECT_EQ(w.Url(), "b1");

    // Paused while B is tried: the nodes it works with cannot go.
    w.btnPause->click();
    EXPECT_TRUE(w.Paused());
    EXPECT_EQ(w.btnPause->text().toStdString(), Msg(91));
    EXPECT_EQ(w.InfoLbl->text().toStdString(), Msg(36));
    EXPECT_FALSE(w.tmrCheck->isActive());
    w.Report(psPlaying); // late news of B while paused is not a result
    EXPECT_EQ(Output().size(), 1u);
    for (const auto &[caption, removable] : std::vector<std::pair<const char *, bool>>{
             {"Mine", false}, {"Top", false}, {"G1", false}, {"B", false}, {"Top-Good", false},
             {"G2", true}, {"C", true}, {"D", true}, {"Out", true}})
        EXPECT_EQ(commands_.IsRemovable(FindNode(commands_, caption)), removable) << caption;
    EXPECT_EQ(Stored("sCurNode"), "Top->G1");
    EXPECT_EQ(Stored("dNodeGood"), "Top-Good->G1");

    w.btnPauseClick(); // Continue: B again from its first address
    EXPECT_EQ(w.btnPause->text().toStdString(), Msg(17));
    EXPECT_EQ(w.Url(), "b1");
    w.Report(psFailed);
    w.Report(psFailed); // B is bad
    EXPECT_EQ(w.Url(), "c1");
    w.Report(psPlaying);
    EXPECT_EQ(w.Url(), "d1");
    w.Report(psFailed);
    EXPECT_EQ(boxes_, Lines{"Information: " + Msg(90)});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Output(), (Lines{"100001\tA\t-Good\t0\t2/2", "100002\tB\t-Bad\t0\t2/2", "100003\tC\t-Good\t0\t1/1",
                               "100004\tD\t-Bad\t0\t1/1"}));
    EXPECT_EQ(Dump(), (Lines{"Mine", " Top-Good -1", "  A 100001", "  G1 -1", "   G2 -1", "    C 100003",
                             " Top-Bad -1", "  G1 -1", "   B 100002", "   G2 -1", "  D 100004", " Top -1",
                             "  A 100001", "  G1 -1", "   B 100002", "   G2 -1", "    C 100003", "  D 100004",
                             " Out 100005"}));
    // The sub-groups were written to the group's own file.
    TTreeCommands again;
    again.ReloadTree(-1, -1);
    EXPECT_EQ(DumpCaptions(again), Dump());
}

TEST_F(TestWindow, ClosingWhilePausedAsksAndNoKeepsThePause)
{
    TFakeTest &w = *window_;
    w.btnStart->click();
    w.btnPause->click();
    answer_ = false;
    w.close();
    EXPECT_EQ(boxes_, Lines{"Question: " + Msg(87)});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Testing());
    EXPECT_TRUE(w.Paused());
    answer_ = true;
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Testing());
    EXPECT_EQ(w.InfoLbl->text().toStdString(), Msg(35));
    EXPECT_EQ(w.btnPause->text().toStdString(), Msg(17));
}

TEST_F(TestWindow, RealAddressWithoutARealControlWaitsAndAnAddressThatNeverAnswersTimesOut)
{
    WriteFileBytes(UserDataFileName(), "100001\tS\t\t\t\t\t\t1\t0\t\t\t\t\t\trtsp://host/a.rm\r\n"
                                       "100002\tS\t\t\t\t\t\t2\t0\t\t\t\t\t\tb1\r\n");
    TFakeTest &w = *window_;
    w.RealCreatable = false;
    w.btnStart->click();
    EXPECT_EQ(boxes_, Lines{"Information: " + Msg(140)});
    EXPECT_EQ(w.Player(), nullptr);
    EXPECT_FALSE(w.tmrCheck->isActive()); // waits for its user
    PumpEvents(400);
    EXPECT_TRUE(Output().empty());

    w.btnStop->click();
    w.RealCreatable = true;
    w.SetAddressTimeout(0);
    w.btnStart->click();
    ASSERT_NE(w.Player(), nullptr);
    EXPECT_EQ(w.PlayerKind(), '4') << "a Real stream goes through the Real page template";
    ASSERT_TRUE(WaitRunningEvents([&] { return Output().size() == 1; }, 5000));
    EXPECT_EQ(Output().front().substr(0, 15), "100001\tA\t-Bad\t1");
}

TEST_F(TestWindow, NextRunTakesUpTheStoredPositionUnlessItNoLongerFitsTheTree)
{
    window_->btnStart->click();
    window_->Report(psPlaying); // A
    EXPECT_EQ(window_->Url(), "b1");
    window_->btnStop->click();
    EXPECT_EQ(Stored("sCurNode"), "Top->G1");

    // In the same run a Go after Stop starts afresh; the output stays while
    // the stored position fits.
    window_->btnStart->click();
    EXPECT_EQ(window_->Url(), "a1");
    EXPECT_EQ(Output().size(), 1u);
    window_->btnStop->click();

    // A later run takes it up at the station under test.
    window_ = std::make_unique<TFakeTest>(commands_, nullptr);
    window_->show();
    window_->btnStart->click();
    EXPECT_EQ(window_->Url(), "b1");
    window_->Report(psFailed);
    window_->Report(psFailed);
    EXPECT_EQ(Output(), Lines{"100002\tB\t-Bad\t0\t2/2"});
    window_->btnStop->click();

    // A position whose captions changed meanwhile: the first station, and
    // the output cleared.
    IniFile(UserIniFileName()).WriteString("frmTest", "sPreNodeGood", "Top->Renamed");
    window_->btnStart->click();
    EXPECT_EQ(window_->Url(), "a1");
    EXPECT_TRUE(Output().empty());
}

TEST(StationTestPaths, StoredFromTheReferenceAndResolvedOnlyBelowIt)
{
    TStationTree tree;
    TStationNode *top = tree.Insert(tree.Root(), 0, TStationNode::NewGroup("Top", 0, -1, "-101,a.dat", true));
    TStationNode *sub = tree.Insert(top, 0, std::make_unique<TStationNode>("Sub", 0, -1, -1));
    TStationNode *leaf = tree.Insert(sub, 0, std::make_unique<TStationNode>("Leaf", 0, -1, 7));
    TStationNode *other = tree.Insert(tree.Root(), 1, TStationNode::NewGroup("Other", 0, -1, "-101,b.dat", true));
    EXPECT_EQ(StoredNodePath(leaf, sub), "Sub->Leaf");
    EXPECT_EQ(StoredNodePath(sub, sub), "Sub");
    EXPECT_EQ(StoredNodePath(leaf, other), "Top->Sub->Leaf"); // no ancestor: from the top level
    EXPECT_EQ(StoredNodePath(nullptr, top), "");
    EXPECT_EQ(ResolveNodePath("Top->Sub->Leaf", top), leaf);
    EXPECT_EQ(ResolveNodePath("Sub", sub), sub);
    EXPECT_EQ(ResolveNodePath("Top->Sub->Leaf", other), nullptr);
    EXPECT_EQ(ResolveNodePath("Top->Sub->Nothing", top), nullptr);
    EXPECT_EQ(ResolveNodePath("", top), nullptr);
    EXPECT_EQ(NextInTreeOrder(leaf), other);
    EXPECT_EQ(PreviousInTreeOrder(other), leaf);
    EXPECT_EQ(PreviousInTreeOrder(sub), top);
    EXPECT_EQ(PreviousInTreeOrder(top), nullptr);
}

} // namespace
