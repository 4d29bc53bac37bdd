// Fuzzes the exchange file reader: every line read on its own, then the
// whole input imported under a user group of a small installation (a user
// table holding stations and lines that are no stations). Checks besides the
// sanitizers: every record added has an ID above the maker's range and a
// node in the tree, and every user station node a record, after the import
// and after importing the same file again over it.
#include "FuzzSupport.h"
#include "core/GlobalUnit.h"
#include "core/TextLines.h"
#include "stations/ExchangeFile.h"
#include "stations/RadioTextDB.h"
#include "stations/TreeCommands.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace {

// The installation in the fuzz folder, its data files as at the start.
void ResetInstallation()
{
    FuzzFolder();
    SetCurLng("eng");
    const std::string data = DataPath();
    std::filesystem::create_directories(data);
    WriteFileBytes(data + "treeuser.dat", "5/-1/-101/Mine=tree_user1.dat\r\n");
    WriteFileBytes(data + "tree_user1.dat", "5/-1/-101/Mine\r\n\t1/-1/-1/Sub\r\n\t\t0/-1/100001/A\r\n\t0/-1/100002/B\r\n");
    WriteFileBytes(data + "datauser.dat", "100001\tA\t\t\t\t\t\t\t\t\t\t\t\t\thttp://a/\r\n"
                                      "no tab here\r\n"
                                      "0\tZero\thttp://z/\r\n"
                                      "100002\tB\t\t\t\t\t\t\t\t\t\t\t\t\thttp://b/\r\n");
    for (const char *index : {"datauser.idp", "datauser.idi"})
        std::filesystem::remove(data + index);
}

std::set<int> TreeStations(TTreeCommands &commands)
{
    std::set<int> ids;
    ForEachDescendant(commands.Tree().Root(), [&](const TStationNode *n, int) {
        if (n->IsStation() && n->Number() > MaxSystemStationId)
            ids.insert(n->Number());
        return true;
    });
    return ids;
}

std::set<int> TableStations(int &records)
{
    std::set<int> ids;
    TRadioTable table;
    table.SelectById(MaxSystemStationId + 1);
    Require(table.Open());
    records = table.RecordCount();
    for (int k = 1; k <= records; ++k) {
        const int id = TTextTable::LineId(table.ReadLine(k));
        if (id > MaxSystemStationId)
            ids.insert(id);
    }
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char *>(data), size);

    for (const std::string &line : SplitLines(in)) {
        const TExchangeItem item = ParseExchangeLine(line);
        Require(static_cast<std::size_t>(item.Depth) <= line.size());
        if (item.Kind == TExchangeItem::ikStation) {
            Require(item.Caption.find('\t') == std::string::npos);
            Require(item.Record.compare(0, item.Caption.size(), item.Caption) == 0);
            Require(item.Address.find('\t') == std::string::npos);
        } else if (item.Kind == TExchangeItem::ikGroup) {
            Require(item.Caption.find('\t') == std::string::npos);
        }
    }

    ResetInstallation();
    const std::string file = WriteFuzzFile("in.txt", in);
    TTreeCommands commands;
    commands.ReloadTree(-1, -1);
    commands.Files().LoadAllGroups();
    TStationNode *target = commands.Tree().Top(0);
    const TImportResult first = ImportStations(file, commands, target);
    int records = 0;
    const std::set<int> table = TableStations(records);
    Require(records == 4 + first.Added);
    Require(TreeStations(commands) == table);
    const int nodes = commands.Tree().NodeCount();

    // Again, over what the first run made: stations are found or added, the
    // table and the tree stay in step, and the first run's nodes stay.
    const TImportResult second = ImportStations(file, commands, target);
    Require(second.End == first.End);
    const std::set<int> again = TableStations(records);
    Require(records == 4 + first.Added + second.Added);
    Require(TreeStations(commands) == again);
    Require(commands.Tree().NodeCount() >= nodes);
    return 0;
}
