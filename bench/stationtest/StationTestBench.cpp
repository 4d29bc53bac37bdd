// The station test's own cost. A group of stations on loopback (icecast
// mounts that play, closed ports, HTTP 404s) is tested by the test window;
// the same stations are also played one by one by a bare trial host, each
// timed from the hand-over of its first address until it plays or its last
// address fails. The difference, per station, is what the window adds.
// Then 200 stations are tested in one run and the resident memory is read
// at the start, after 20 stations and at the end.
//
//   bench_station_test [--stations 20] [--runs 3] [--memory-stations 200]

#include "Peers.h"
#include "TestSupport.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "listwindow/frmTestU.h"
#include "platform/WMPControl.h"
#include "playback/TrialHostU.h"
#include "stations/RadioTextDB.h"
#include "stations/TreeCommands.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The line reads like "VmRSS:   52344 kB"; stol skips the spaces after the prefix and stops at "
// kB". No such line gives 0.
long RssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A trial host and nothing else: plays a station's addresses in turn.
class TBareHost : public TTrialPlayerHost {
public:
    std::vector<std::string> Addresses;
    size_t Index = 0;
    bool Ended = false;
    QWidget Panel;

protected:
    // Past the last address the current address is empty.
    std::string CurrentAddress() const override { return Index < Addresses.size() ? Addresses[Index] : ""; }
    QWidget *PlayerPanel() override { return &Panel; }
    void StopCheckTimer() override {}
    void RealPlayerMissing() override { Ended = true; }
    void EnableCheckTimer() override {}
    // Playing stops the player and ends the station; a failure moves to the next address and plays
    // it, or ends the station after the last; other states are ignored.
    void StateChange(TPlayer *sender, int state) override
    {
        if (state == psPlaying) {
            sender->Stop();
            Ended = true;
        } else if (state == psFailed) {
            if (++Index < Addresses.size()) {
                CurKind = '2';
                PlayCurURL();
            } else {
                Ended = true;
            }
        }
    }
};

struct TStation {
    int Id;
    std::string Addresses;
};

// The group "Bench" of the stations, and their records.
void WriteGroup(const std::vector<TStation> &stations)
{
    const std::string d = DataPath();
    std::filesystem::create_directories(d);
    WriteFileBytes(d + "treesys.dat", "");
    // The system group list is left empty and the user list names one group, Bench, stored in
    // tree_user1.dat.
    WriteFileBytes(d + "treeuser.dat", "5/-1/-101/Bench=tree_user1.dat\r\n");
    std::string group = "5/-1/-101/Bench\r\n", table;
    for (const TStation &s : stations) {
        // Station 100001 gives the group line "\t0/-1/100001/S100001" and a table record whose
        // fifteenth tab-separated field holds its addresses.
        group += "\t0/-1/" + std::to_string(s.Id) + "/S" + std::to_string(s.Id) + "\r\n";
        table += std::to_string(s.Id) + "\tS" + std::to_string(s.Id) + "\t\t\t\t\t\t2\t0\t\t\t\t\t\t" + s.Addresses +
                 "\r\n";
    }
    WriteFileBytes(d + "tree_user1.dat", group);
    WriteFileBytes(UserDataFileName(), table);
    std::error_code ec;
    // The user ini file and the table's .idp and .idi files, named by dropping the table name's
    // last four characters, are removed so nothing from an earlier run sits beside the new table;
    // errors are ignored through ec.
    std::filesystem::remove(UserIniFileName(), ec);
    for (const char *index : {".idp", ".idi"})
        std::filesystem::remove(UserDataFileName().substr(0, UserDataFileName().size() - 4) + index, ec);
}

std::vector<TStation> MakeStations(int count, const std::string &good, const std::string &closed,
                                   const std::string &missing)
{
    std::vector<TStation> stations;
    for (int i = 0; i < count; ++i) {
        const int id = 100001 + i;
        const std::string tag = "?s=" + std::to_string(id);
        // Stations cycle by i % 4: 0 and 2 play at once, 1 points at the closed port, 3 has a
        // missing address and then a good one. Twenty stations give 10, 5 and 5. The ?s= tag makes
        // every address distinct.
        switch (i % 4) {
        case 0: case 2: stations.push_back({id, good + tag}); break;
        case 1: stations.push_back({id, closed + tag}); break;
        default: stations.push_back({id, missing + "||" + good + tag}); break; // the second address plays
        }
    }
    return stations;
}

// One host is reused; its address list, index, end flag and kind are reset per station, and each
// station waits up to 60 000 ms. The result is the sum of per-station times, not the wall time of
// the loop.
double OwnSeconds(const std::vector<TStation> &stations)
{
    TBareHost host;
    double total = 0;
    for (const TStation &s : stations) {
        host.Addresses = TRadioTable::SplitAddresses(s.Addresses);
        host.Index = 0;
        host.Ended = false;
        host.CurKind = '2';
        const auto start = Clock::now();
        host.PlayCurURL();
        WaitRunningEvents([&] { return host.Ended; }, 60000);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    host.FreePlayer();
    return total;
}

struct TGroupRun {
    double Seconds = 0;
    long RssStart = 0, RssAfter20 = 0, RssEnd = 0;
    int Tested = 0;
};

// The tree is rebuilt from the files just written, all groups are loaded and the first top group
// is selected before the window is made.
TGroupRun TestGroup(const std::vector<TStation> &stations)
{
    WriteGroup(stations);
    TTreeCommands commands;
    commands.ReloadTree(-1, -1);
    commands.Files().LoadAllGroups();
    commands.Tree().Select(commands.Tree().Top(0));
    TfrmTest window(commands, nullptr);
    TGroupRun run;
    bool done = false;
    QObject::connect(&window, &TfrmTest::TestDone, [&] { done = true; });
    QObject::connect(&window, &TfrmTest::StationTested, [&](int, bool) {
        // The twentieth tested station takes the middle RSS reading; with fewer than 20 stations
        // it stays 0.
        if (++run.Tested == 20)
            run.RssAfter20 = RssKb();
    });
    window.show();
    run.RssStart = RssKb();
    // Timing runs from the start click until TestDone, waiting at most an hour.
    const auto start = Clock::now();
    window.btnStart->click();
    WaitRunningEvents([&] { return done; }, 3600 * 1000);
    run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.RssEnd = RssKb();
    return run;
}

// The first name followed by a value wins; atoi gives 0 for a non-numeric value.
int Option(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // qputenv always overwrites, so offscreen is used even when a platform is already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = Option(argc, argv, "--stations", 20);
    const int runs = Option(argc, argv, "--runs", 3);
    const int memoryCount = Option(argc, argv, "--memory-stations", 200);

    TempDir folder;
    SetAppPath(folder.Path());
    SetCurLng("eng");
    TWMPEngineOptions options = WMPControl::DefaultOptions();
    options.AudioOutput = "null";
    options.NetworkTimeout = 3;
    WMPControl::SetDefaultOptions(options);
    // Every message box is answered true at once, so none blocks the run; the handler is cleared
    // before exit.
    SetMessageBoxHandler([](const std::string &, const std::string &) { return true; });

    TIcecastStream radio;
    TempDir webRoot;
    THttpFolder web(webRoot.Path());
    if (!radio.Started() || !web.Started()) {
        std::fprintf(stderr, "the servers did not start\n");
        return 1;
    }
    // A port from FreeLoopbackPort with no server started on it here.
    const std::string closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/closed.mp3";
    const std::vector<TStation> stations = MakeStations(count, radio.Url(), closed, web.Url("missing.mp3"));

    std::printf("%d stations: half play at once, a quarter on their second address after a 404, "
                "a quarter on a closed port\n",
                count);
    std::printf("run  own s (sum)  test s  overhead ms/station\n");
    std::vector<double> overheads;
    OwnSeconds(stations); // the engine's first start is no one's cost
    for (int r = 0; r < runs; ++r) {
        const double own = OwnSeconds(stations);
        const TGroupRun group = TestGroup(stations);
        // Per-station overhead in ms: a test of 9.0 s minus own 6.0 s over 20 stations gives 150.
        const double overhead = (group.Seconds - own) / count * 1000;
        overheads.push_back(overhead);
        std::printf("%3d  %11.3f  %6.3f  %8.1f\n", r + 1, own, group.Seconds, overhead);
    }
    std::sort(overheads.begin(), overheads.end());
    // After sorting, the middle element is printed; with three runs it is the second smallest.
    std::printf("median overhead per station: %.1f ms (goal under 300 ms)\n", overheads[overheads.size() / 2]);

    // The memory run uses memoryCount stations of the same mix; %+ld prints the growth since
    // station 20 with its sign.
    const TGroupRun big = TestGroup(MakeStations(memoryCount, radio.Url(), closed, web.Url("missing.mp3")));
    std::printf("%d stations tested in %.1f s: RSS at start %ld kB, after 20 stations %ld kB, at the end %ld kB "
                "(%+ld kB since station 20)\n",
                big.Tested, big.Seconds, big.RssStart, big.RssAfter20, big.RssEnd, big.RssEnd - big.RssAfter20);
    SetMessageBoxHandler(nullptr);
    return 0;
}
