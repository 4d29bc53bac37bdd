// The station test against real servers on loopback: a group of eight
// stations (an icecast mount that plays, a closed port, a server that
// accepts and never answers, an HTTP 404, a station whose second address
// plays, a station without an address, and a maker's station that plays)
// tested unattended, and the same test stopped halfway and taken up again by
// a new run of the program. The engine plays into its null output and gives
// up on a silent server after a few seconds.

#include "Peers.h"
#include "PlaybackFixture.h"
#include "StationTreeSupport.h"
#include "TestSupport.h"
#include "appearance/MessageBoxes.h"
#include "appearance/MyScrollLabel.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "listwindow/frmTestU.h"
#include "stations/RadioTextDB.h"
#include "stations/StationData.h"
#include "stations/TreeCommands.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <regex>

namespace {

// Accepts connections and never answers them.
class TSilentServer {
public:
    TSilentServer() : port_(FreeLoopbackPort())
    {
        server_ = std::make_unique<TChild>(std::vector<std::string>{
            "/usr/bin/python3", "-c",
            "import socket, sys\n"
            "s = socket.socket()\n"
            "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
            "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
            "s.listen(16)\n"
            "held = []\n"
            "while True:\n"
            "    held.append(s.accept()[0])\n",
            std::to_string(port_)});
        started_ = WaitForPort(port_, 10000);
    }
    bool Started() const { return started_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/silent.mp3"; }

private:
    int port_;
    bool started_ = false;
    std::unique_ptr<TChild> server_;
};

struct TStored {
    std::string VValidity, VSpeed, VStreamURL;
};

class StationTestE2E : public SilentEngineTest {
protected:
    void SetUp() override
    {
        SilentEngineTest::SetUp();
        SetMessageBoxHandler([this](const std::string &caption, const std::string &text) {
            boxes_.push_back(caption + ": " + text);
            return true;
        });
        ASSERT_TRUE(radio_.Started());
        ASSERT_TRUE(silent_.Started());
        ASSERT_TRUE(web_.Started());
        closed_ = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/closed.mp3";
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        SilentEngineTest::TearDown();
    }

    // The eight stations in the group "Jazz", either a group of the top
    // level or a sub-group of "Mine"; "Late" is a sub-group of it.
    void WriteStations(bool topLevel)
    {
        const std::string d = DataPath();
        const std::string jazz = topLevel ? "" : "\t";
        const std::string body = jazz + "\t0/-1/100001/Good One\r\n" + jazz + "\t0/-1/100002/Closed\r\n" + jazz +
                                 "\t1/-1/-1/Late\r\n" + jazz + "\t\t0/-1/100003/Silent\r\n" + jazz +
                                 "\t\t0/-1/100004/Missing\r\n" + jazz + "\t\t0/-1/1/Maker\r\n" + jazz +
                                 "\t0/-1/100005/Second Works\r\n" + jazz + "\t0/-1/100006/No Address\r\n" + jazz +
                                 "\t0/-1/100007/Good Two\r\n";
        WriteFileBytes(d + "treesys.dat", "");
        if (topLevel) {
            WriteFileBytes(d + "treeuser.dat", "2/-1/-99/Favorites=fav.dat\r\n5/-1/-101/Jazz=tree_user1.dat\r\n");
            WriteFileBytes(d + "tree_user1.dat", "5/-1/-101/Jazz\r\n" + body);
        } else {
            WriteFileBytes(d + "treeuser.dat", "2/-1/-99/Favorites=fav.dat\r\n5/-1/-101/Mine=tree_user1.dat\r\n");
            WriteFileBytes(d + "tree_user1.dat", "5/-1/-101/Mine\r\n\t0/-1/100008/Before\r\n\t3/-1/-1/Jazz\r\n" +
                                                     body + "\t0/-1/100009/After\r\n");
        }
        WriteFileBytes(d + "fav.dat", "2/-1/-99/Favorites\r\n");

        auto line = [](int id, const std::string &name, const std::string &format, const std::string &urls) {
            return std::to_string(id) + "\t" + name + "\t\t\t\t\t\t" + format + "\t0\t\t\t\t\t\t" + urls;
        };
        const std::string user = line(100001, "Good One", "2", radio_.Url()) + "\r\n" +
                                 line(100002, "Closed", "2", closed_) + "\r\n" +
                                 line(100003, "Silent", "2", silent_.Url()) + "\r\n" +
                                 line(100004, "Missing", "2", web_.Url("missing.mp3")) + "\r\n" +
                                 line(100005, "Second Works", "2", closed_ + "||" + radio_.Url() + "?second") +
                                 "\r\n" + line(100006, "No Address", "2", "") + "\r\n" +
                                 line(100007, "Good Two", "0", radio_.Url() + "?auto") + "\r\n" +
                                 line(100008, "Before", "2", closed_) + "\r\n" + line(100009, "After", "2", closed_) +
                                 "\r\n";
        WriteFileBytes(UserDataFileName(), user);

        TStationColumns maker;
        maker[0] = "1";
        maker[1] = "Maker";
        maker[7] = "2";
        maker[8] = "0";
        maker[14] = radio_.Url() + "?maker";
        std::string error;
        ASSERT_TRUE(WriteTableFiles(DataFileName(), {ComposeStationLine(maker, true)}, 0, error)) << error;
        makerTable_ = ReadFileBytes(DataFileName());
    }

    // A run of the program: the tree from its files, and the test window on
    // the node "Jazz".
    struct TRun {
        TTreeCommands commands;
        std::unique_ptr<TfrmTest> window;
        std::vector<std::pair<int, bool>> tested;
        bool done = false;
        size_t stopAfter = 0; // Stop once this many stations are tested

        TRun(int addressTimeout)
        {
            commands.ReloadTree(-1, -1);
            commands.Tree().Select(FindNode(commands, "Jazz"));
            window = std::make_unique<TfrmTest>(commands, nullptr);
            window->SetAddressTimeout(addressTimeout);
            QObject::connect(window.get(), &TfrmTest::StationTested,
                             [this](int id, bool good) {
                                 tested.emplace_back(id, good);
                                 // As a user would: after the next station started.
                                 if (tested.size() == stopAfter)
                                     QMetaObject::invokeMethod(
                                         window.get(), [this] { window->btnStop->click(); }, Qt::QueuedConnection);
                             });
            QObject::connect(window.get(), &TfrmTest::TestDone, [this] { done = true; });
            window->show();
        }
        std::vector<std::string> Lines() const
        {
            const QStringList lines = window->mmoOutput->toPlainText().split('\n', Qt::SkipEmptyParts);
            std::vector<std::string> out;
            for (const QString &l : lines)
                out.push_back(l.toStdString());
            return out;
        }
    };

    TStored Stored(int id) const
    {
        TRadioTable t;
        t.SelectById(id);
        EXPECT_TRUE(t.Open());
        t.LoadById(id);
        t.Close();
        return {t.VValidity, t.VSpeed, t.VStreamURL};
    }

    // The result groups and the user table as a test of "Jazz" leaves them,
    // read back from the files by a new run.
    void ExpectTheEnd(bool topLevel)
    {
        TTreeCommands fresh;
        fresh.ReloadTree(-1, -1);
        const std::vector<std::string> dump = DumpCaptions(fresh);
        const std::string in = topLevel ? "" : " ";
        const std::vector<std::string> good = {in + "Jazz-Good" + (topLevel ? "" : " -1"),
                                               in + " Good One 100001",
                                               in + " Late -1",
                                               in + "  Maker 1",
                                               in + " Second Works 100005",
                                               in + " Good Two 100007"};
        const std::vector<std::string> bad = {in + "Jazz-Bad" + (topLevel ? "" : " -1"),
                                              in + " Closed 100002",
                                              in + " Late -1",
                                              in + "  Silent 100003",
                                              in + "  Missing 100004",
                                              in + " No Address 100006"};
        std::vector<std::string> want = good;
        want.insert(want.end(), bad.begin(), bad.end());
        // The result groups stand just before the tested node.
        const auto at = std::find(dump.begin(), dump.end(), want.front());
        ASSERT_NE(at, dump.end()) << ::testing::PrintToString(dump);
        ASSERT_LE(static_cast<size_t>(dump.end() - at), dump.size());
        const std::vector<std::string> got(at, at + std::min<std::ptrdiff_t>(dump.end() - at, want.size() + 1));
        want.push_back(in + "Jazz" + (topLevel ? "" : " -1"));
        EXPECT_EQ(got, want) << ::testing::PrintToString(dump);
        if (topLevel) {
            for (const char *caption : {"Jazz-Good", "Jazz-Bad"}) {
                const TStationNode *group = FindNode(fresh, caption);
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->GroupKind(), -101) << caption;
            }
        }

        const std::regex speed("[1-9][0-9]*K");
        for (int id : {100001, 100007}) {
            const TStored s = Stored(id);
            EXPECT_EQ(s.VValidity, "4") << id;
            EXPECT_TRUE(std::regex_match(s.VSpeed, speed)) << id << " " << s.VSpeed;
        }
        EXPECT_EQ(Stored(100001).VStreamURL, radio_.Url());
        const TStored second = Stored(100005);
        EXPECT_EQ(second.VValidity, "4");
        EXPECT_EQ(second.VStreamURL, radio_.Url() + "?second||" + closed_); // the address that played first
        for (int id : {100002, 100003, 100004, 100006}) {
            EXPECT_EQ(Stored(id).VValidity, "1") << id;
            EXPECT_EQ(Stored(id).VSpeed, "") << id;
        }
        EXPECT_EQ(Stored(100003).VStreamURL, silent_.Url());
        EXPECT_EQ(ReadFileBytes(DataFileName()), makerTable_) << "a maker's station is never written";
        if (!topLevel) {
            EXPECT_EQ(Stored(100008).VValidity, "0") << "outside the tested node";
            EXPECT_EQ(Stored(100009).VValidity, "0") << "outside the tested node";
        }
    }

    // One result line per station, the `from`th to the one before `to`, as
    // the window writes them.
    static void ExpectLines(const std::vector<std::string> &lines, size_t from = 0, size_t to = 8)
    {
        const std::vector<std::string> want = {
            "100001\tGood One\t-Good\t[0-9]\t1/1",   "100002\tClosed\t-Bad\t[0-9]\t1/1",
            "100003\tSilent\t-Bad\t[0-9]+\t1/1",     "100004\tMissing\t-Bad\t[0-9]\t1/1",
            "1\tMaker\t-Good\t[0-9]\t1/1",           "100005\tSecond Works\t-Good\t[0-9]\t2/2",
            "100006\tNo Address\t-Bad\t0\t1/0",      "100007\tGood Two\t-Good\t[0-9]\t1/1"};
        ASSERT_EQ(lines.size(), std::min(to, want.size()) - from) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(want[from + i]))) << lines[i];
    }

    TIcecastStream radio_;
    TSilentServer silent_;
    TempDir webRoot_;
    THttpFolder web_{webRoot_.Path()};
    std::string closed_;
    std::string makerTable_;
    std::vector<std::string> boxes_;
};

constexpr int AddressTimeout = 10; // above the engine's own time-out of 3 s

TEST_F(StationTestE2E, TopLevelGroupTestedUnattendedEndsInMirroredResultGroupsAndRatedUserStations)
{
    WriteStations(true);
    TRun run(AddressTimeout);
    run.window->btnStart->click();
    EXPECT_EQ(run.window->GoodGroup()->Caption(), "Jazz-Good");
    ASSERT_TRUE(WaitRunningEvents([&] { return run.done; }, 120000)) << ::testing::PrintToString(run.Lines());
    EXPECT_FALSE(run.window->isVisible()) << "the window closes at the end";
    EXPECT_EQ(boxes_, std::vector<std::string>{"Information: " + Msg(90)});
    EXPECT_EQ(run.window->InfoLbl->text().toStdString(), Msg(90));
    ExpectLines(run.Lines());
    ExpectTheEnd(true);
    // The silent server was given up by the engine, not by the window's time-out.
    const std::string silentLine = run.Lines()[2];
    EXPECT_LT(std::stoi(silentLine.substr(silentLine.find("-Bad\t") + 5)), AddressTimeout) << silentLine;

    // A second test of the same node reuses the groups and copies.
    run.done = false;
    run.window->show();
    run.window->btnStart->click();
    ASSERT_TRUE(WaitRunningEvents([&] { return run.done; }, 120000));
    ExpectTheEnd(true);
}

TEST_F(StationTestE2E, SubGroupTestStoppedHalfwayIsTakenUpByTheNextRunAndEndsTheSameWay)
{
    WriteStations(false);
    {
        TRun first(AddressTimeout);
        first.stopAfter = 4; // stopped while the fifth station (the maker's, in "Late") opens
        first.window->btnStart->click();
        ASSERT_TRUE(WaitRunningEvents([&] { return !first.window->Testing(); }, 60000));
        EXPECT_EQ(first.window->InfoLbl->text().toStdString(), Msg(35));
        const IniFile ini(UserIniFileName());
        EXPECT_EQ(ini.ReadString("frmTest", "sCurNode", ""), "Jazz->Late->Missing");
        EXPECT_EQ(ini.ReadString("frmTest", "sPreNodeGood", ""), "Jazz->Late");
        EXPECT_EQ(ini.ReadString("frmTest", "sPreNodeBad", ""), "Jazz->Late->Missing");
        EXPECT_EQ(ini.ReadString("frmTest", "dNodeGood", ""), "Jazz-Good->Late");
        EXPECT_EQ(ini.ReadString("frmTest", "dNodeBad", ""), "Jazz-Bad->Late->Missing");
        ExpectLines(first.Lines(), 0, 4);
    } // the program ends

    TRun second(AddressTimeout);
    second.window->btnStart->click();
    ASSERT_TRUE(WaitRunningEvents([&] { return second.done; }, 120000));
    // Taken up at the station under test when it stopped.
    ASSERT_FALSE(second.tested.empty());
    EXPECT_EQ(second.tested.front(), (std::pair<int, bool>{1, true}));
    ExpectLines(second.Lines(), 4);
    ExpectTheEnd(false);
    // A finished test is not taken up again: the next run starts afresh.
    EXPECT_EQ(IniFile(UserIniFileName()).ReadString("frmTest", "sCurNode", "x"), "");
}

} // namespace
