// The station editor's trial play against real servers on loopback: the
// addresses of a station are played one after another, silently, until one
// plays; the station is then rated with its bit rate and the address that
// played goes first. Esc ends a trial at once.

#include "Peers.h"
#include "PlaybackFixture.h"
#include "StationTreeSupport.h"
#include "TestSupport.h"
#include "appearance/MessageBoxes.h"
#include "listwindow/frmEditorU.h"
#include "playback/PlayerU.h"
#include "stations/TreeCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>
#include <regex>

namespace {

using Addresses = std::vector<std::string>;

// Before each test, the small station tree is written and reloaded, "Mine" is selected and an
// editor is opened on a new station. Every message box is recorded in boxes_ and answered true
// instead of being shown.
class StationEditorTrial : public SilentEngineTest {
protected:
    void SetUp() override
    {
        SilentEngineTest::SetUp();
        SetMessageBoxHandler([this](const std::string &caption, const std::string &text) {
            boxes_.push_back(caption + ": " + text);
            return true;
        });
        // Both loopback servers must have started: radio_ gives the address that plays, and the
        // web folder gives an address for a file it never gets.
        ASSERT_TRUE(radio_.Started());
        ASSERT_TRUE(web_.Started());
        // A port taken from FreeLoopbackPort gives an address that no test server here listens on.
        dead_ = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/dead.mp3";
        missing_ = web_.Url("missing.mp3");
        WriteSmallStationTree(DataPath());
        commands_.ReloadTree(-1, -1);
        commands_.Tree().Select(FindNode(commands_, "Mine"));
        editor_ = std::make_unique<TfrmEditor>(commands_, nullptr);
        // Counting TrialEnded lets RunTrial tell a finished trial from one that has not yet ended.
        QObject::connect(editor_.get(), &TfrmEditor::TrialEnded, [this] { ++trialsEnded_; });
        editor_->EditNewStation(0);
        editor_->show();
    }
    void TearDown() override
    {
        // The editor is destroyed first, while the recording message box handler is still set.
        editor_.reset();
        SetMessageBoxHandler(nullptr);
        SilentEngineTest::TearDown();
    }
    // The addresses typed into the multi-line editor, one a line.
    void TypeAddresses(const Addresses &addresses)
    {
        TfrmEditor &e = *editor_;
        // The first click opens the multi-line editor and the second closes it; closing is when
        // the typed lines become the address list.
        e.btnMoreUrsClick();
        QString text;
        for (const std::string &a : addresses)
            text += QString::fromStdString(a) + "\n";
        e.mmoUrls->setPlainText(text);
        e.btnMoreUrsClick();
        ASSERT_EQ(e.AddressList(), addresses);
    }
    bool RunTrial()
    {
        const int before = trialsEnded_;
        editor_->btnVerify->click();
        // The wait succeeds only once a new TrialEnded has arrived and the editor no longer
        // reports a running trial, with a limit of 60000 ms.
        return WaitRunningEvents([&] { return trialsEnded_ > before && !editor_->TrialRunning(); }, 60000);
    }

    TIcecastStream radio_;
    TempDir webRoot_;
    THttpFolder web_{webRoot_.Path()};
    std::string dead_, missing_;
    TTreeCommands commands_;
    std::unique_ptr<TfrmEditor> editor_;
    std::vector<std::string> boxes_;
    int trialsEnded_ = 0;
};

TEST_F(StationEditorTrial, DeadPlayingAndMissingAddressesRateTheStationAndPutThePlayingOneFirst)
{
    TfrmEditor &e = *editor_;
    e.edtStationName->setText("Loopback Radio");
    TypeAddresses({dead_, radio_.Url(), missing_});
    EXPECT_EQ(e.cbbValidity->currentIndex(), -1);
    ASSERT_TRUE(RunTrial());

    EXPECT_EQ(boxes_, std::vector<std::string>{});
    // Playing at all makes it at least "Good"; how fast decides the rest.
    EXPECT_GE(e.cbbValidity->currentIndex(), 2) << e.cbbValidity->currentText().toStdString();
    EXPECT_TRUE(std::regex_match(e.cbbSpeed->currentText().toStdString(), std::regex("[1-9][0-9]*K")))
        << e.cbbSpeed->currentText().toStdString();
    // The address that played moves to the front, and the other two keep their order behind it.
    EXPECT_EQ(e.AddressList(), (Addresses{radio_.Url(), dead_, missing_}));
    EXPECT_EQ(e.cbbStreamUrl->currentIndex(), 0);
    ASSERT_NE(e.Player(), nullptr);
    EXPECT_TRUE(e.Player()->Mute()) << "a trial is never heard";
    EXPECT_TRUE(e.btnClose->isEnabled());
    EXPECT_TRUE(e.btnAppend->isEnabled());

    // What the trial found is what Append stores.
    e.btnAppend->click();
    // The appended station is read back from the table by its id, the first user id 100001.
    TRadioTable t;
    t.SelectById(100001);
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(t.LoadById(100001));
    t.Close();
    EXPECT_EQ(t.VValidity, std::to_string(e.cbbValidity->currentIndex()));
    EXPECT_EQ(t.VSpeed, e.cbbSpeed->currentText().toStdString());
    // The table stores the addresses in list order, joined by "||".
    EXPECT_EQ(t.VStreamURL, radio_.Url() + "||" + dead_ + "||" + missing_);
    // The new station's node is added to Mine's children after station 6 and the -1 group.
    EXPECT_EQ(ChildNumbers(commands_, "Mine"), (std::vector<int>{6, -1, 100001}));
}

TEST_F(StationEditorTrial, EveryAddressFailingLeavesUnknownAndTheOrder)
{
    TfrmEditor &e = *editor_;
    e.edtStationName->setText("Nothing Plays");
    e.cbbSpeed->setEditText("56K");
    TypeAddresses({dead_, missing_});
    ASSERT_TRUE(RunTrial());
    EXPECT_EQ(e.cbbValidity->currentText(), "Unknown");
    EXPECT_EQ(e.cbbSpeed->currentText(), "56K");
    EXPECT_EQ(e.AddressList(), (Addresses{dead_, missing_}));
    EXPECT_TRUE(e.Idle());
}

TEST_F(StationEditorTrial, EscEndsTheTrialAtOnceAndNoFurtherAddressIsTried)
{
    TfrmEditor &e = *editor_;
    e.edtStationName->setText("Stopped");
    TypeAddresses({dead_, radio_.Url()});
    // The button is clicked here instead of calling RunTrial, so the checks below run while the
    // trial is still going.
    e.btnVerify->click();
    ASSERT_TRUE(e.TrialRunning());
    EXPECT_FALSE(e.btnClose->isEnabled());
    EXPECT_FALSE(e.btnAppend->isEnabled());
    EXPECT_FALSE(e.Idle());
    // The close is refused while a trial runs, so the window stays visible.
    e.close();
    EXPECT_TRUE(e.isVisible()) << "no closing while a trial runs";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The Esc key is sent to the name box, a child widget of the editor.
    QApplication::sendEvent(e.edtStationName, &esc);
    EXPECT_FALSE(e.TrialRunning());
    EXPECT_TRUE(e.btnClose->isEnabled());
    EXPECT_TRUE(e.isVisible()) << "Esc stops the trial, not the window";
    // The dead address fails on its own; the playing one is not tried.
    ASSERT_TRUE(WaitRunningEvents([&] { return e.Player() && e.Player()->PlayState() == psFailed; }, 30000));
    EXPECT_EQ(e.Player()->Url(), dead_);
    EXPECT_EQ(e.cbbValidity->currentText(), "Unknown");
    EXPECT_EQ(e.AddressList(), (Addresses{dead_, radio_.Url()}));
}

} // namespace
