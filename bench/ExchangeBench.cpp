// The station data tools on 10 000 stations: the tree generator over the
// maker's (enciphered) table, filing every station under genre, country and
// speed; importing an exchange file of 10 000 stations into an empty
// installation, and importing it again (every station found and merged);
// and exporting them.
//
//   build/bench/bench_exchange
//   build/bench/bench_exchange --benchmark_filter=Import
//
// Argument of BM_GenerateTree and BM_ImportIntoEmpty: 0 the data alone, 1
// with the list window's tree view showing the tree, the group open (its
// model takes in every new node).
#include "BenchFolder.h"
#include "core/GlobalUnit.h"
#include "listwindow/RadioTreeViewU.h"
#include "stations/ExchangeFile.h"
#include "stations/RadioTextDB.h"
#include "stations/StationData.h"
#include "core/TextLines.h"
#include "stations/TreeCommands.h"
#include "stations/TreeFileFormat.h"
#include "stations/TreeGenerator.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
// Both the maker's table and the exchange file hold this many stations, and the import benchmarks
// count a run as good only when Added or Updated equals it exactly.
constexpr int StationCount = 10000;

// A program folder with the maker's table of 10 000 stations, one user group
// and an exchange file of 10 000 user stations.
struct TBenchData {
    TBenchFolder folder{"orvane-exchange-bench"};
    std::string exchangeFile;

    // The program path and language are set before DataPath and DataFileName are first asked for,
    // and the tree is reset last, after both files exist. Any write failure throws out of the
    // first Data() call.
    TBenchData()
    {
        SetAppPath(folder.Path());
        SetCurLng("eng");
        fs::create_directories(DataPath());
        std::string error;
        if (!WriteTableFiles(DataFileName(), GenerateSyntheticLines(StationCount, 3, 1, true), 0, error))
            throw std::runtime_error(error);
        // The exchange file: user station records in groups of 100.
        std::vector<std::string> lines;
        const std::vector<std::string> records = GenerateSyntheticLines(StationCount, 5, 100001, false);
        // Every hundredth record starts a new group line: i = 0 writes "Group 0" and i = 100
        // writes "Group 1", so 10 000 records give 100 group lines and 10 100 lines in all, each
        // record indented by a tab.
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i % 100 == 0)
                lines.push_back("Group " + std::to_string(i / 100));
            lines.push_back("\t" + records[i]);
        }
        exchangeFile = folder.Path() + "exchange.txt";
        if (!WriteTextLines(exchangeFile, lines))
            throw std::runtime_error("cannot write the exchange file");
        ResetTree();
    }

    // One empty user group, and no user table.
    static void ResetTree()
    {
        const std::string data = DataPath();
        WriteTextLines(UserGroupListName(data), {"5/-1/-101/Mine=tree_user1.dat"});
        WriteTextLines(data + "tree_user1.dat", {"5/-1/-101/Mine"});
        // The result of std::remove is ignored, since on the first reset none of these files
        // exists yet.
        for (const char *name : {"datauser.dat", "datauser.idp", "datauser.idi"})
            std::remove((data + name).c_str());
    }
};

// The function-local static builds the folder and files once, on the first call, so a benchmark
// that calls Data() before its loop keeps that setup out of every timed iteration.
TBenchData &Data()
{
    static TBenchData data;
    return data;
}

void BM_GenerateTree(benchmark::State &state)
{
    Data();
    TTreeCommands commands;
    commands.ReloadTree(-1, -1);
    std::unique_ptr<TRadioTreeView> view;
    if (state.range(0) == 1) {
        // view is declared after commands, so it is destroyed first and its loader callback, which
        // holds commands by reference, never outlives it.
        view = std::make_unique<TRadioTreeView>(commands.Tree(), [&](TStationNode *g) { commands.Files().LoadGroup(g); });
        view->resize(300, 600);
        view->show();
    }
    int filed = 0;
    for (auto _ : state) {
        // Each iteration files the stations into a fresh group and deletes it while timing is
        // paused, so every iteration starts from the same tree.
        TStationNode *group = commands.InsertGroupBefore(nullptr, "Generated");
        // Genre, country and speed fill the first three of the five level slots; the other two are
        // lfNone.
        if (GenerateTree(commands, group, {lfGenre, lfCountry, lfSpeed, lfNone, lfNone}, gtSystem) != rsDone)
            state.SkipWithError("the generator did not complete");
        if (view) {
            // With a view, expanding the group and processing events stay inside the timed part,
            // so the view's work on the new nodes is measured together with the generator.
            commands.Tree().SetExpanded(group, true);
            QApplication::processEvents();
        }
        filed = 0;
        // The lambda adds the comparison (0 or 1) to filed and then yields true; filed ends as the
        // count of descendants with a positive Number() in the last iteration.
        ForEachDescendant(group, [&](const TStationNode *n, int) { return filed += n->Number() > 0, true; });
        state.PauseTiming();
        commands.Delete(group);
        state.ResumeTiming();
    }
    state.counters["stations"] = filed;
}
BENCHMARK(BM_GenerateTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ImportIntoEmpty(benchmark::State &state)
{
    TBenchData &data = Data();
    TImportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        // Reset, reload and view setup happen with timing paused, so each timed import starts from
        // an empty user group in a fresh TTreeCommands.
        TBenchData::ResetTree();
        TTreeCommands commands;
        commands.ReloadTree(-1, -1);
        TStationNode *mine = commands.Tree().Top(0);
        std::unique_ptr<TRadioTreeView> view;
        if (state.range(0) == 1) {
            view = std::make_unique<TRadioTreeView>(commands.Tree(),
                                                    [&](TStationNode *g) { commands.Files().LoadGroup(g); });
            view->resize(300, 600);
            view->show();
            commands.Tree().SetExpanded(mine, true);
            QApplication::processEvents();
        }
        state.ResumeTiming();
        result = ImportStations(data.exchangeFile, commands, mine);
        if (view)
            QApplication::processEvents();
        // A run is good only when the import completes and adds all StationCount stations.
        if (result.End != rsDone || result.Added != StationCount)
            state.SkipWithError("the import did not add every station");
    }
    state.counters["added"] = result.Added;
}
BENCHMARK(BM_ImportIntoEmpty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ImportAgain(benchmark::State &state)
{
    TBenchData &data = Data();
    // The first, untimed import fills the group, so each timed import finds every station already
    // there and must report StationCount updates.
    TBenchData::ResetTree();
    TTreeCommands commands;
    commands.ReloadTree(-1, -1);
    TStationNode *mine = commands.Tree().Top(0);
    ImportStations(data.exchangeFile, commands, mine);
    TImportResult result;
    for (auto _ : state) {
        result = ImportStations(data.exchangeFile, commands, mine);
        if (result.End != rsDone || result.Updated != StationCount)
            state.SkipWithError("the import did not merge every station");
    }
    state.counters["updated"] = result.Updated;
}
BENCHMARK(BM_ImportAgain)->Unit(benchmark::kMillisecond);

void BM_ExportGroup(benchmark::State &state)
{
    TBenchData &data = Data();
    TBenchData::ResetTree();
    TTreeCommands commands;
    commands.ReloadTree(-1, -1);
    TStationNode *mine = commands.Tree().Top(0);
    ImportStations(data.exchangeFile, commands, mine);
    const std::string out = data.folder.Path() + "out.txt";
    for (auto _ : state)
        if (ExportGroup(out, commands, mine) != rsDone)
            state.SkipWithError("the export failed");
}
BENCHMARK(BM_ExportGroup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The last argument 0 keeps a platform already set in the environment; offscreen lets the tree
    // views show without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so anything left is unrecognized and ends
    // the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
