// The shipped station tree of each language loads, and it files the shipped
// stations as the source list says: the first ten as channels, every station
// once by genre, by country and state, and by language, with the captions and
// IDs of the station data.
#include "core/GlobalUnit.h"
#include "stations/RadioTextDB.h"
#include "stations/StationTree.h"
#include "stations/StationData.h"
#include "stations/TreeFileFormat.h"
#include "stations/TreeFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Fixture run once per language code; SetUp loads that language's source list and points the
// global app path and language at the shipped data.
class ShippedTreeTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        oldAppPath_ = AppPath();
        oldLng_ = CurLng();
        // The tree files and the data file are read from the source tree's data/ folder; the old
        // globals go back in TearDown, which gtest runs even when SetUp fails.
        SetAppPath(std::string(ORVANE_SOURCE_DIR) + "/data/");
        SetCurLng(GetParam());
        std::string error;
        ASSERT_TRUE(ReadStationSource(std::string(ORVANE_SOURCE_DIR) + "/tools/stations/stations-" + GetParam() +
                                          ".tsv",
                                      rows, error))
            << error;
        // byId holds pointers into rows, which stay valid because rows is filled once here and not
        // grown afterwards.
        for (const auto &row : rows)
            byId[std::stoi(row[0])] = &row;
    }
    void TearDown() override
    {
        SetAppPath(oldAppPath_);
        SetCurLng(oldLng_);
    }

    // Station ID -> captions of its ancestors below the group, once per node.
    std::multimap<int, std::vector<std::string>> StationPaths(const TStationNode *group) const
    {
        std::multimap<int, std::vector<std::string>> paths;
        ForEachDescendant(group, [&](const TStationNode *node, int) {
            if (!node->IsStation())
                return true;
            std::vector<std::string> path;
            // Walks up from the station's parent to the group, inserting at the front, so the path
            // reads top-down and leaves out the group's own caption; a station directly in the
            // group gets an empty path.
            for (const TStationNode *p = node->Parent(); p != group; p = p->Parent())
                path.insert(path.begin(), p->Caption());
            // A multimap keeps a station filed twice as two entries, which the count checks below
            // catch.
            paths.emplace(node->Number(), path);
            return true;
        });
        return paths;
    }

    std::vector<TStationColumns> rows;
    std::map<int, const TStationColumns *> byId;
    TStationTree tree;

private:
    std::string oldAppPath_, oldLng_;
};

TEST_P(ShippedTreeTest, GroupsInTheirOrder)
{
    TTreeFiles files(tree);
    files.LoadTree();
    std::vector<int> kinds;
    for (int i = 0; i < tree.TopCount(); ++i)
        kinds.push_back(tree.Top(i)->GroupKind());
    // Channels, favourites and recent come first, then the groups of kind 1, 2 and 3; only the
    // Chinese tree has the manual-update group last.
    std::vector<int> expected{ChannelsGroupKind, FavoritesGroupKind, RecentGroupKind, 1, 2, 3};
    if (std::string(GetParam()) == "chs")
        expected.push_back(ManualUpdateGroupKind);
    EXPECT_EQ(kinds, expected);
}

TEST_P(ShippedTreeTest, StationsFiledAsTheSourceListSays)
{
    ASSERT_GE(rows.size(), 10u);
    TTreeFiles files(tree);
    files.LoadTree();
    files.LoadAllGroups();
    // Caption the tree uses for an empty value; it depends on the language, and the Chinese one is
    // given as raw bytes.
    const std::string unknown = std::string(GetParam()) == "chs" ? "\xe6\x9c\xaa\xe7\x9f\xa5" : "Unknown";
    auto orUnknown = [&](const std::string &value) { return value.empty() ? unknown : value; };

    // Channels: the first ten stations, in order, directly in the group.
    const TStationNode *channels = tree.Top(0);
    ASSERT_EQ(channels->ChildCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(channels->Child(i)->Number(), std::stoi(rows[static_cast<size_t>(i)][0]));
        EXPECT_EQ(channels->Child(i)->Caption(), rows[static_cast<size_t>(i)][1]);
    }
    // Favourites and recently played start empty, and they are loaded.
    for (int i : {1, 2}) {
        EXPECT_EQ(tree.Top(i)->ChildCount(), 0);
        EXPECT_TRUE(tree.Top(i)->IsLoaded());
    }
    // Every station once in each of genre, country (and state) and language.
    for (int g = 3; g <= 5; ++g) {
        SCOPED_TRACE(tree.Top(g)->Caption());
        const auto paths = StationPaths(tree.Top(g));
        EXPECT_EQ(paths.size(), rows.size());
        for (const auto &row : rows) {
            const int id = std::stoi(row[0]);
            ASSERT_EQ(paths.count(id), 1u) << id;
            std::vector<std::string> expected;
            if (g == 3)
                expected = {orUnknown(row[2])};
            else if (g == 4)
                expected = row[4].empty() ? std::vector<std::string>{orUnknown(row[3])}
                                          : std::vector<std::string>{orUnknown(row[3]), row[4]};
            else
                expected = {orUnknown(row[6])};
            EXPECT_EQ(paths.find(id)->second, expected) << id;
        }
    }
}

TEST_P(ShippedTreeTest, EveryStationNodeNamesAStationOfTheDataFile)
{
    TTreeFiles files(tree);
    files.LoadTree();
    files.LoadAllGroups();
    TRadioTable table;
    // The data file name follows the app path and language the fixture set.
    table.SetTableName(DataFileName());
    table.SetEncry(true);
    ASSERT_TRUE(table.Open());
    int stations = 0;
    ForEachDescendant(tree.Root(), [&](const TStationNode *node, int) {
        if (node->IsStation()) {
            ++stations;
            const int id = node->Number();
            EXPECT_TRUE(table.LoadById(id)) << id;
            EXPECT_EQ(table.VRadioName, node->Caption()) << id;
        }
        return true;
    });
    table.Close();
    // Ten channels plus one node per station in each of the three filing groups; favourites and
    // recent are empty, so any other group, the Chinese manual-update one included, must hold no
    // station for this count to hold.
    EXPECT_EQ(stations, static_cast<int>(10 + 3 * rows.size()));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedTreeTest, ::testing::Values("eng", "chs"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
