/*
 * Builds a generated group from the station tables. ReadTable walks one table's records and turns
 * the chosen level fields into a caption path. TGathered creates any missing sub-group keyed by
 * parent and caption, then appends the station, all in a detached forest. TGroupWatch listens to
 * the tree during the run; if the target group is removed or the tree reset, GenerateTree discards
 * the gathered nodes. Otherwise the group's file is loaded first, and the gathered top level goes
 * in after its children in one insertion.
 */
#include "stations/TreeGenerator.h"

#include "core/GlobalUnit.h"
#include "core/MessageTable.h"
#include "stations/RadioTextDB.h"
#include "stations/TreeCommands.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int MsgUnknown = 86;
constexpr int StationImage = 0, GroupImage = 1;

// The new group's content while it is gathered: the nodes of its first level,
// and every sub-group by its parent and caption.
class TGathered {
public:
    // Example: {"Rock","DE"} creates Rock at the top and DE under it; a later {"Rock","FR"} reuses
    // Rock and adds FR. An empty path puts the station at the top level.
    void AddStation(const std::vector<std::string> &path, const std::string &name, int id)
    {
        TStationNode *parent = nullptr;
        for (const std::string &caption : path) {
            // One lookup either finds the sub-group or reserves its slot, filled right after.
            auto [it, added] = groups_.try_emplace({parent, caption}, nullptr);
            if (added)
                it->second = Add(parent, std::make_unique<TStationNode>(caption, GroupImage, -1, -1));
            parent = it->second;
        }
        Add(parent, std::make_unique<TStationNode>(name, StationImage, -1, id));
    }

    std::vector<std::unique_ptr<TStationNode>> Take()
    {
        // The map's pointers refer into nodes about to be handed away, so it is emptied first.
        groups_.clear();
        return std::move(top_);
    }

private:
    TStationNode *Add(TStationNode *parent, std::unique_ptr<TStationNode> node)
    {
        // The node Adopt returns becomes the parent for the next path step.
        if (parent)
            return parent->Adopt(std::move(node));
        top_.push_back(std::move(node));
        return top_.back().get();
    }

    std::vector<std::unique_ptr<TStationNode>> top_;
    // The map serves lookup only; creation order is kept by top_ and Adopt.
    std::map<std::pair<const TStationNode *, std::string>, TStationNode *> groups_;
};

// Whether the group is still in the tree when the run ends.
class TGroupWatch : private TStationTreeListener {
public:
    // Registered for exactly the watcher's scope, which spans the whole run.
    TGroupWatch(TStationTree &tree, TStationNode *group) : tree_(tree), group_(group) { tree_.AddListener(this); }
    ~TGroupWatch() override { tree_.RemoveListener(this); }
    TGroupWatch(const TGroupWatch &) = delete;
    TGroupWatch &operator=(const TGroupWatch &) = delete;
    TStationNode *Group() const { return group_; }

private:
    // Cleared when IsIn reports the group within the node being removed.
    void NodeRemoving(TStationNode *node) override
    {
        if (group_ && group_->IsIn(node))
            group_ = nullptr;
    }
    // A reset discards every node, the group included.
    void TreeResetting() override { group_ = nullptr; }

    TStationTree &tree_;
    TStationNode *group_;
};

bool ParseId(const std::string &text, int &id)
{
    const std::int32_t value = TTextTable::LineId(text + "\t");
    // id is set even when the check fails; only positive values pass.
    id = value;
    return value > 0;
}

// False when cancelled.
bool ReadTable(bool system, const TGeneratorLevels &levels, TGathered &gathered, const TLongRun &run)
{
    TRadioTable table;
    table.SelectById(system ? 1 : MaxSystemStationId + 1);
    // An unopenable table ends this table's pass without cancelling, so the next table is still
    // read.
    if (!table.Open())
        return true; // an unreadable table has no records
    // With no level chosen, path stays empty and nameless stations are kept too.
    const bool anyLevel = std::any_of(levels.begin(), levels.end(), [](TLevelField f) { return f != lfNone; });
    const int count = table.RecordCount();
    std::vector<std::string> path;
    for (int k = 1; k <= count; ++k) {
        // Progress is reported before each cancel check; a cancel keeps what was gathered.
        run.Report(k, count);
        if (run.Stopped())
            return false;
        table.LoadLine(k);
        int id = 0;
        if (!ParseId(table.VID, id) || IsSystemStationId(id) != system)
            continue;
        if (anyLevel && table.VRadioName.empty())
            continue;
        path.clear();
        for (TLevelField field : levels) {
            if (field == lfNone)
                continue;
            std::string value = LevelValue(table, field);
            // Every empty value shares the one "Unknown" caption, so such stations meet in one
            // sub-group per level.
            path.push_back(value.empty() ? Msg(MsgUnknown) : std::move(value));
        }
        gathered.AddStation(path, table.VRadioName, id);
    }
    return true;
}

} // namespace

std::string LevelValue(const TRadioTable &station, TLevelField field)
{
    switch (field) {
    case lfGenre: return station.VGenre;
    case lfLanguage: return station.VLanguage;
    case lfCountry: return station.VCountry;
    case lfState: return station.VState;
    case lfCity: return station.VCity;
    // Format and validity are stored as codes and turned into their names.
    case lfFormat: return TRadioTable::FormatName(station.VFormat);
    case lfSpeed: return station.VSpeed;
    case lfValidity: return TRadioTable::ValidityName(station.VValidity);
    case lfNone: break;
    }
    return {};
}

TRunEnd GenerateTree(TTreeCommands &commands, TStationNode *group, const TGeneratorLevels &levels,
                     TGeneratorTables tables, const TLongRun &run)
{
    // A station node cannot hold children.
    if (!group || group->IsStation())
        return rsFailed;
    TGroupWatch watch(commands.Tree(), group);
    TGathered gathered;
    bool completed = true;
    // gtAll reads the maker's table first; a cancel there skips the user's table.
    if (tables != gtUser)
        completed = ReadTable(true, levels, gathered, run);
    if (completed && tables != gtSystem)
        completed = ReadTable(false, levels, gathered, run);
    // Returning drops gathered, freeing every node built during the run.
    if (!watch.Group())
        return rsFailed;
    // Loads the file first so its nodes come before the generated ones and the group counts as
    // loaded, letting the additions be saved.
    commands.Files().LoadGroup(group);
    commands.Tree().Insert(group, group->ChildCount(), gathered.Take());
    commands.MarkChanged();
    // After a cancel the partial content is still inserted.
    return completed ? rsDone : rsCancelled;
}
