#include "stations/ExchangeFile.h"

#include "core/GlobalUnit.h"
#include "core/TextLines.h"
#include "stations/RadioTextDB.h"
#include "stations/TextDB.h"
#include "stations/TreeCommands.h"
#include "stations/TreeFileFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int StationImage = 0, GroupImage = 1;

bool IsIndent(char c) { return c == '\t' || c == ' '; }

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A positive decimal number and nothing else (blanks around allowed).
bool IsPositiveNumber(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    if (text.empty() || text.size() > 10)
        return false;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value > 0 && value <= std::numeric_limits<std::int32_t>::max();
}

// A group's caption as one exchange line: a TAB would make it a station and
// leading blanks would be read as indentation.
std::string GroupLineCaption(std::string caption)
{
    std::replace(caption.begin(), caption.end(), '\t', ' ');
    const auto first = caption.find_first_not_of(' ');
    return first == std::string::npos ? std::string("-") : caption.substr(first);
}

bool IsUserStationNode(const TStationNode *node)
{
    return node->IsStation() && node->Number() > MaxSystemStationId;
}

bool OpenUserTable(TRadioTable &table)
{
    table.SetTableName(UserDataFileName());
    table.SetEncry(false);
    return table.Open();
}

} // namespace

// --- Lines ----------------------------------------------------------------------

TExchangeItem ParseExchangeLine(const std::string &line)
{
    TExchangeItem item;
    std::size_t at = 0;
    while (at < line.size() && IsIndent(line[at]))
        ++at;
    const std::string_view text = std::string_view(line).substr(at);
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
        return item;
    item.Depth = static_cast<int>(at);
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos) {
        item.Kind = TExchangeItem::ikGroup;
        item.Caption = std::string(text);
        return item;
    }
    std::string_view record = text;
    if (IsPositiveNumber(text.substr(0, tab)))
        record = text.substr(tab + 1);
    const std::size_t nameEnd = record.find('\t');
    item.Caption = std::string(record.substr(0, nameEnd));
    if (item.Caption.empty() && text.substr(0, tab).empty())
        return item; // first and second columns empty: nothing to import
    item.Kind = TExchangeItem::ikStation;
    const std::size_t last = record.rfind('\t');
    item.Address = last == std::string_view::npos ? std::string() : std::string(record.substr(last + 1));
    item.Record = std::string(record);
    return item;
}

std::string ExportFileName(const std::string &caption)
{
    std::string name;
    for (char c : caption)
        if (!std::strchr("\\/:*?\"<>|", c) || c == '\0')
            name += c;
    return name + ".txt";
}

// --- Export -----------------------------------------------------------------------

TRunEnd ExportGroup(const std::string &fileName, TTreeCommands &commands, TStationNode *node, const TLongRun &run)
{
    if (!node)
        return rsFailed;
    commands.Files().LoadGroup(node);
    TRadioTable table;
    if (!OpenUserTable(table))
        return rsFailed;
    // Fixed before the walk: nodes that go while the user is asked are not
    // read any more.
    std::vector<std::pair<const TStationNode *, int>> nodes{{node, 0}};
    ForEachDescendant(node, [&](const TStationNode *child, int depth) {
        nodes.emplace_back(child, depth);
        return true;
    });
    std::vector<std::pair<int, std::string>> walk; // (ID or 0 for a group, indented caption)
    walk.reserve(nodes.size());
    for (const auto &[n, depth] : nodes) {
        const std::string indent(static_cast<std::size_t>(std::max(0, depth - 1)), '\t');
        if (IsUserStationNode(n))
            walk.emplace_back(n->Number(), indent);
        else if (depth > 0 && !n->IsStation())
            walk.emplace_back(0, indent + GroupLineCaption(n->Caption()));
    }
    std::vector<std::string> lines;
    const int maximum = static_cast<int>(walk.size());
    for (int i = 0; i < maximum; ++i) {
        run.Report(i + 1, maximum);
        if (run.Stopped())
            return rsCancelled;
        const auto &[id, text] = walk[static_cast<std::size_t>(i)];
        if (id == 0) {
            lines.push_back(text);
        } else if (std::string record = table.ReadById(id); !record.empty()) {
            lines.push_back(text + record); // stations whose record is gone are left out
        }
    }
    table.Close();
    return WriteTextLines(fileName, lines) ? rsDone : rsFailed;
}

TRunEnd ExportAllUserStations(const std::string &fileName, TTreeCommands &commands, const TLongRun &run)
{
    commands.Files().LoadAllGroups();
    TRadioTable table;
    if (!OpenUserTable(table))
        return rsFailed;
    std::vector<int> ids;
    ForEachDescendant(commands.Tree().Root(), [&](const TStationNode *node, int) {
        if (IsUserStationNode(node))
            ids.push_back(node->Number());
        return true;
    });
    std::unordered_set<int> written;
    std::vector<std::string> lines;
    const int maximum = static_cast<int>(ids.size());
    for (int i = 0; i < maximum; ++i) {
        run.Report(i + 1, maximum);
        if (run.Stopped())
            return rsCancelled;
        const int id = ids[static_cast<std::size_t>(i)];
        if (written.count(id))
            continue;
        if (std::string record = table.ReadById(id); !record.empty()) {
            lines.push_back(std::move(record));
            written.insert(id);
        }
    }
    table.Close();
    return WriteTextLines(fileName, lines) ? rsDone : rsFailed;
}

// --- Import -----------------------------------------------------------------------

namespace {

// The user table's names and addresses in memory, for the duplicate search
// of every imported line: the table's own search reads the whole file each
// time, which makes a large import quadratic in disk reads. Only lines of
// user stations (ID above 100000) take part: a line with another ID is no
// station the user can reach, and must never be replaced or counted when a
// free ID is chosen.
class TUserStationIndex {
public:
    bool Load(const std::string &tableName)
    {
        return TextDBFile::ReadTextLines(tableName, [this](int, const std::string &line) {
            const std::int32_t id = TTextTable::LineId(line);
            if (id > MaxSystemStationId) {
                std::string_view rest(line);
                rest.remove_prefix(std::min(rest.size(), rest.find('\t') + 1));
                const std::string_view name = rest.substr(0, rest.find('\t'));
                const std::size_t last = rest.rfind('\t');
                const std::string_view url = last == std::string_view::npos ? std::string_view() : rest.substr(last + 1);
                Add(id, name, url);
            }
            return true;
        });
    }

    // The first station (in table order) whose name equals `name` or whose
    // address column contains `url`, both ignoring case; 0 when none.
    int Find(const std::string &name, const std::string &url) const
    {
        const std::string lowerName = LowerAscii(name), lowerUrl = LowerAscii(url);
        std::size_t best = stations_.size();
        if (auto it = byName_.find(lowerName); it != byName_.end())
            for (std::size_t i : it->second)
                if (i < best && stations_[i].Name == lowerName)
                    best = i;
        if (!lowerUrl.empty())
            best = std::min(best, FirstWithAddress(lowerUrl, best));
        return best < stations_.size() ? stations_[best].Id : 0;
    }

    // A record was replaced or appended.
    void Store(int id, std::string_view name, std::string_view url)
    {
        if (auto it = byId_.find(id); it != byId_.end()) {
            TStation &s = stations_[it->second];
            s.Name = LowerAscii(name);
            s.Url = LowerAscii(url);
            IndexStation(it->second); // the old entries stay and fail the checks
        } else {
            Add(id, name, url);
        }
    }

    // The first ID above 100000 that no user station has.
    int NextFreeId()
    {
        while (used_.count(nextFree_))
            ++nextFree_;
        return nextFree_ < std::numeric_limits<std::int32_t>::max() ? nextFree_ : -1;
    }

private:
    struct TStation {
        int Id;
        std::string Name, Url;
    };

    void Add(int id, std::string_view name, std::string_view url)
    {
        stations_.push_back({id, LowerAscii(name), LowerAscii(url)});
        byId_.emplace(id, stations_.size() - 1);
        used_.insert(id);
        IndexStation(stations_.size() - 1);
    }

    static std::uint32_t Gram(const char *p)
    {
        std::uint32_t g;
        std::memcpy(&g, p, 4);
        return g;
    }

    // Every 4-byte piece of the address points at the station, so that an
    // address is looked for only where all of its pieces could be.
    void IndexStation(std::size_t index)
    {
        const TStation &s = stations_[index];
        byName_[s.Name].push_back(index);
        for (std::size_t i = 0; i + 4 <= s.Url.size(); ++i) {
            auto &list = byGram_[Gram(s.Url.data() + i)];
            if (list.empty() || list.back() != index)
                list.push_back(index);
        }
    }

    std::size_t FirstWithAddress(const std::string &url, std::size_t before) const
    {
        auto contains = [&](std::size_t i) { return stations_[i].Url.find(url) != std::string::npos; };
        if (url.size() < 4) {
            for (std::size_t i = 0; i < before; ++i)
                if (contains(i))
                    return i;
            return before;
        }
        // The rarest piece of the address has the fewest places to check.
        const std::vector<std::size_t> *rarest = nullptr;
        for (std::size_t i = 0; i + 4 <= url.size(); ++i) {
            auto it = byGram_.find(Gram(url.data() + i));
            if (it == byGram_.end())
                return before;
            if (!rarest || it->second.size() < rarest->size())
                rarest = &it->second;
        }
        std::size_t best = before;
        for (std::size_t i : *rarest)
            if (i < best && contains(i))
                best = i;
        return best;
    }

    std::vector<TStation> stations_;
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byGram_;
    std::unordered_map<int, std::size_t> byId_;
    std::unordered_set<int> used_;
    int nextFree_ = MaxSystemStationId + 1;
};

int Level(const TStationNode *node)
{
    int level = 0;
    for (const TStationNode *p = node; p && p->Parent() && p->Parent()->Parent(); p = p->Parent())
        ++level;
    return level;
}

// One import: the state the algorithm carries from line to line, and what it
// must let go of when the tree changes under it.
class TImport : private TStationTreeListener {
public:
    TImport(TTreeCommands &commands, TStationNode *target) : commands_(commands), tree_(commands.Tree()), s_(target)
    {
        tree_.AddListener(this);
    }
    ~TImport() override { tree_.RemoveListener(this); }
    TImport(const TImport &) = delete;
    TImport &operator=(const TImport &) = delete;

    TImportResult Run(const std::string &fileName, const TLongRun &run)
    {
        TImportResult result;
        std::vector<std::string> lines;
        if (!ReadTextLines(fileName, lines) || !OpenUserTable(table_) || !index_.Load(table_.TableName()))
            return result;
        sLevel_ = Level(s_);
        const int maximum = std::max(0, static_cast<int>(lines.size()) - 1);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            run.Report(static_cast<int>(i), maximum);
            if (run.Stopped()) {
                result.End = rsCancelled;
                return Finish(result);
            }
            if (disturbed_)
                return Finish(result);
            const TExchangeItem item = ParseExchangeLine(lines[i]);
            if (item.Kind == TExchangeItem::ikBlank)
                continue;
            if (!ImportItem(item, result))
                return Finish(result);
        }
        result.End = rsDone;
        return Finish(result);
    }

private:
    // Where an item goes: under the container, appended or next to the target.
    struct TPlace {
        TStationNode *Container = nullptr;
        bool NextToTarget = false;
        bool Found = false;
    };

    TImportResult &Finish(TImportResult &result)
    {
        table_.Close();
        if (result.Added + result.Updated > 0 || placedAny_)
            commands_.MarkChanged();
        return result;
    }

    TPlace PlaceFor(int depth, bool isGroup)
    {
        TPlace place;
        place.Found = true;
        if (depth == sLevel_) {
            if (s_->IsStation()) {
                place.Container = s_->Parent();
                place.NextToTarget = true;
            } else {
                place.Container = s_;
                if (isGroup)
                    offset_ = 1;
            }
            return place;
        }
        if (!p_) {
            place.Found = false;
            return place;
        }
        const int pLevel = Level(p_);
        if (depth == pLevel) {
            place.Container = p_->Parent();
        } else if (depth == pLevel + 1) {
            place.Container = p_;
        } else if (depth < pLevel) {
            TStationNode *a = p_->Parent();
            while (a->Parent() && Level(a) > depth)
                a = a->Parent();
            place.Container = a->Parent();
        } else {
            place.Container = nullptr; // deeper than one level below the last item
        }
        return place;
    }

    // False ends the run as failed.
    bool ImportItem(const TExchangeItem &item, TImportResult &result)
    {
        const bool isGroup = item.Kind == TExchangeItem::ikGroup;
        const int savedOffset = offset_;
        const int depth = item.Depth + sLevel_ + offset_;
        const TPlace place = PlaceFor(depth, isGroup);
        if (!place.Found)
            return false; // an indented first item has nothing to hang under
        if (!place.Container || place.Container == tree_.Root()) {
            offset_ = savedOffset;
            ++result.Skipped;
            return true;
        }
        int number = -1;
        if (!isGroup) {
            number = WriteStation(item, result);
            if (number <= 0) {
                offset_ = savedOffset;
                return false;
            }
            RenameStation(number, item.Caption);
        }
        p_ = PutUnder(place, number, item.Caption, isGroup);
        placedAny_ = true;
        return true;
    }

    // The record in the user table; its ID, or 0 when the table refused it.
    int WriteStation(const TExchangeItem &item, TImportResult &result)
    {
        TRadioTable fields;
        fields.ParseRecord("0\t" + item.Record);
        int id = index_.Find(item.Caption, item.Address);
        const bool found = id > 0;
        if (!found)
            id = index_.NextFreeId();
        if (id <= 0)
            return 0;
        fields.VID = std::to_string(id);
        const std::string record = fields.ComposeRecord();
        if (found ? !table_.ModifyById(id, record) : !table_.AppendLine(record))
            return 0;
        index_.Store(id, fields.VRadioName, fields.VStreamURL);
        ++(found ? result.Updated : result.Added);
        return id;
    }

    void RenameStation(int id, const std::string &caption)
    {
        if (byIdDirty_) {
            byId_.clear();
            ForEachDescendant(tree_.Root(), [&](TStationNode *node, int) {
                if (!node->IsTopLevel() && node->Number() > 0)
                    byId_[node->Number()].push_back(node);
                return true;
            });
            byIdDirty_ = false;
        }
        auto it = byId_.find(id);
        if (it == byId_.end())
            return;
        for (TStationNode *node : it->second)
            if (node->Caption() != caption)
                tree_.SetCaption(node, caption);
    }

    TStationNode *PutUnder(const TPlace &place, int number, const std::string &caption, bool isGroup)
    {
        TStationNode *c = place.Container;
        for (int i = 0; i < c->ChildCount(); ++i) {
            TStationNode *child = c->Child(i);
            if (child->Number() == number && (!isGroup || child->Caption() == caption))
                return child;
        }
        const int image = isGroup ? GroupImage : StationImage;
        const int at = place.NextToTarget ? s_->Row() : c->ChildCount();
        inserting_ = true;
        TStationNode *node = tree_.Insert(c, at, std::make_unique<TStationNode>(caption, image, -1, number));
        inserting_ = false;
        if (number > 0 && !byIdDirty_)
            byId_[number].push_back(node);
        return node;
    }

    // The target or the last placed node leaving the tree ends the run; any
    // other change only makes the station lookup start afresh.
    void NodeRemoving(TStationNode *node) override
    {
        byIdDirty_ = true;
        if (s_->IsIn(node) || (p_ && p_->IsIn(node)))
            disturbed_ = true;
    }
    void TreeResetting() override
    {
        byIdDirty_ = true;
        disturbed_ = true;
    }
    void NodesInserted(TStationNode *, int, int) override
    {
        if (!inserting_)
            byIdDirty_ = true;
    }
    void NodeMoving(TStationNode *node, TStationNode *, int) override
    {
        // Moved, the target or the last item no longer stand at the levels
        // the file's indentation was read against.
        if (s_->IsIn(node) || (p_ && p_->IsIn(node)))
            disturbed_ = true;
    }

    TTreeCommands &commands_;
    TStationTree &tree_;
    TStationNode *s_;
    TStationNode *p_ = nullptr;
    int sLevel_ = 0;
    int offset_ = 0;
    bool disturbed_ = false, inserting_ = false, placedAny_ = false;
    bool byIdDirty_ = true;
    std::unordered_map<int, std::vector<TStationNode *>> byId_;
    TRadioTable table_;
    TUserStationIndex index_;
};

bool IsClosedTarget(const TStationNode *node)
{
    const TStationNode *root = node ? node->Root() : nullptr;
    return !root || IsLockedNode(node) || root->GroupKind() == ManualUpdateGroupKind;
}

} // namespace

TImportResult ImportStations(const std::string &fileName, TTreeCommands &commands, TStationNode *node,
                             const TLongRun &run)
{
    if (IsClosedTarget(node))
        return {};
    commands.Files().LoadAllGroups();
    TImport import(commands, node);
    return import.Run(fileName, run);
}
