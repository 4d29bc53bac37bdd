// The tree commands on a small tree, without any window: next and previous,
// recently played, copy and paste, merges disturbed while they wait, moves,
// sorting, and tree files that reload as they were after any run of commands.

#include "ProgramFolderTest.h"
#include "StationTreeSupport.h"
#include "core/GlobalUnit.h"
#include "stations/TreeCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using Lines = std::vector<std::string>;

// A program folder with the small station tree.
class TreeCommandsTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        WriteSmallStationTree(DataPath());
        Reload();
    }

    void Reload() { c.ReloadTree(-1, -1); }
    TStationNode *Node(const std::string &caption) { return FindNode(c, caption); }
    void Select(const std::string &caption)
    {
        TStationNode *node = Node(caption);
        ASSERT_NE(node, nullptr) << caption;
        c.Tree().Select(node);
    }
    Lines Dump() { return DumpCaptions(c); }
    std::vector<int> Ids(const std::string &group) { return ChildNumbers(c, group); }
    // The tree's groups as blocks, in any order: the maker's groups always
    // load before the user's.
    Lines Groups()
    {
        Lines blocks;
        for (const std::string &line : Dump()) {
            if (line.empty() || line[0] != ' ')
                blocks.emplace_back();
            blocks.back() += line + "\n";
        }
        std::sort(blocks.begin(), blocks.end());
        return blocks;
    }

    TTreeCommands c;
};

TEST_F(TreeCommandsTest, NextWrapsAtTheEndAndPreviousRunsOutBeforeTheFirstStation)
{
    std::vector<int> played;
    for (int i = 0; i < 13; ++i)
        played.push_back(c.PlayStation(pmNext));
    // The recently played group is walked too, but playing from it does not
    // file the station again.
    EXPECT_EQ(played, (std::vector<int>{1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 6, 7, 1}));
    EXPECT_EQ(Ids("Recent"), (std::vector<int>{1, 7, 6, 5, 4, 3, 2}));
    EXPECT_TRUE(Node("Jazz")->Expanded()); // opened on the way

    EXPECT_EQ(c.PlayStation(pmPrevious), 0); // before the first station of the first group
    EXPECT_EQ(c.Playing(), nullptr);
    EXPECT_EQ(c.PlayStation(pmPrevious), 7); // starts again from the tree's last node
    EXPECT_EQ(c.PlayStation(pmPrevious), 6);
}

TEST_F(TreeCommandsTest, NextAfterThePlayingNodeWasDeletedStartsFromTheTop)
{
    Select("S1");
    EXPECT_EQ(c.PlayStation(pmSelected), 7);
    EXPECT_TRUE(c.Delete(Node("Sub")));
    EXPECT_EQ(c.Playing(), nullptr);
    EXPECT_EQ(c.Tree().Selected(), nullptr);
    EXPECT_EQ(c.PlayStation(pmNext), 1);
}

TEST_F(TreeCommandsTest, RecentlyPlayedKeepsTheNewestHundredEachOnce)
{
    std::string mine = "5/-1/-101/Mine\r\n";
    for (int id = 1000; id <= 1100; ++id)
        mine += "\t0/-1/" + std::to_string(id) + "/St" + std::to_string(id) + "\r\n";
    WriteFileBytes(DataPath() + "tree_user1.dat", mine);
    WriteFileBytes(DataPath() + "recent.dat", "3/-1/-97/Recent\r\n\t0/-1/1050/St1050\r\n");
    Reload(); // the recently played group is not loaded: it loads before filing
    c.Files().LoadGroup(c.Tree().Top(4));
    for (int id = 1000; id <= 1100; ++id) {
        c.Tree().Select(c.Tree().Top(4)->Child(id - 1000));
        ASSERT_EQ(c.PlayStation(pmSelected), id);
    }
    std::vector<int> expected;
    for (int id = 1100; id > 1000; --id)
        expected.push_back(id);
    EXPECT_EQ(Ids("Recent"), expected);

    c.SaveTree();
    Reload();
    EXPECT_EQ(Ids("Recent"), expected);
}

TEST_F(TreeCommandsTest, ADeletedCopiedNodeIsForgotten)
{
    for (bool cut : {false, true}) {
        Reload();
        cut ? c.Cut(Node("S1")) : c.Copy(Node("S1"));
        c.Delete(Node("Sub"));
        EXPECT_EQ(c.Copied(), nullptr) << cut;
        const Lines before = Dump();
        EXPECT_EQ(c.Paste(Node("M1")), nullptr);
        EXPECT_FALSE(c.Merge(Node("Mine")));
        EXPECT_EQ(Dump(), before) << cut;
    }
}

TEST_F(TreeCommandsTest, MovesRefuseDescendantsLockedGroupsAndStationTargets)
{
    EXPECT_FALSE(c.MoveNode(Node("Mine"), Node("S1")));      // into its own subtree
    EXPECT_FALSE(c.MoveNode(Node("Sub"), Node("S1")));
    EXPECT_FALSE(c.MoveNode(Node("Sub"), Node("Sub")));
    EXPECT_FALSE(c.MoveNode(Node("M1"), Node("One")));       // a station of a locked group
    EXPECT_FALSE(c.MoveNode(Node("One"), Node("M1")));       // out of a locked group
    EXPECT_FALSE(c.MoveNode(Node("Mine"), Node("Rock1")));   // a group onto a station
    EXPECT_FALSE(c.MoveNode(Node("M1"), nullptr));           // never to the top level
    EXPECT_FALSE(c.Files().Changed);

    ASSERT_TRUE(c.MoveNode(Node("M1"), Node("Jazz")));       // a closed sub-group: before it
    ASSERT_TRUE(c.MoveNode(Node("S1"), Node("Rock1")));      // a station: before it
    ASSERT_TRUE(c.MoveNode(Node("Mine"), Node("Genre")));    // a group: before the group
    c.Tree().SetExpanded(Node("Jazz"), true);
    ASSERT_TRUE(c.MoveNode(Node("Rock1"), Node("Jazz")));    // an open sub-group: into it, last
    ASSERT_TRUE(c.MoveNode(Node("Channels"), nullptr));      // a group to the empty area: last
    EXPECT_EQ(Dump(), (Lines{"Mine", " Sub -1", "Genre", " M1 6", " Jazz -1", "  J1 3", "  J2 4", "  Rock1 5",
                             " S1 7", "Favorites", "Recent", "Channels", " One 1", " Two 2"}));
    EXPECT_TRUE(c.Files().Changed);
}

TEST_F(TreeCommandsTest, PasteFollowsTheCopyRules)
{
    // A group pasted onto a closed group with content becomes a new user group before it.
    c.Copy(Node("Genre"));
    TStationNode *copy = c.Paste(Node("Mine"));
    ASSERT_NE(copy, nullptr);
    std::string file;
    EXPECT_EQ(copy->GroupKind(&file), -101);
    EXPECT_EQ(file, "tree_user2.dat");
    EXPECT_EQ(copy->Row() + 1, Node("Mine")->Row());
    EXPECT_EQ(c.Tree().Selected(), copy);
    // Cut, then Copy of another: the cut node stays.
    c.Cut(Node("M1"));
    c.Copy(Node("S1"));
    c.Paste(Node("Rock1"));
    EXPECT_NE(Node("M1"), nullptr);
    // Add to favourites copies a group into the favourites, not beside them.
    TStationNode *fav = c.AddFavorite(Node("Sub"));
    ASSERT_NE(fav, nullptr);
    EXPECT_EQ(fav->Parent(), Node("Favorites"));
    c.SaveTree();
    EXPECT_EQ(ReadFileBytes(DataPath() + "fav.dat"), "2/-1/-99/Favorites\r\n\t1/-1/-1/Sub\r\n\t\t0/-1/7/S1\r\n");
}

TEST_F(TreeCommandsTest, NewGroupsGoWhereTheSelectionSays)
{
    const struct {
        const char *selected; // nullptr: nothing selected
        bool open;            // the selected node opened first
        const char *parent;   // where the new group lands; nullptr: top level
        int row;
    } cases[] = {
        {nullptr, false, nullptr, 5}, {"Mine", false, nullptr, 4}, {"Mine", true, "Mine", 2},
        {"M1", false, "Mine", 0},     {"Sub", false, "Mine", 1},   {"Sub", true, "Sub", 1},
        {"Favorites", false, "Favorites", 0},
    };
    for (const auto &k : cases) {
        Reload();
        if (k.selected) {
            Select(k.selected);
            c.Tree().SetExpanded(Node(k.selected), k.open);
        }
        TStationNode *group = c.AddGroup("New");
        ASSERT_NE(group, nullptr) << (k.selected ? k.selected : "none");
        EXPECT_EQ(group->IsTopLevel() ? nullptr : group->Parent(), k.parent ? Node(k.parent) : nullptr)
            << (k.selected ? k.selected : "none");
        EXPECT_EQ(group->Row(), k.row) << (k.selected ? k.selected : "none");
        EXPECT_EQ(c.Tree().Selected(), group);
    }
    Select("One");
    EXPECT_EQ(c.AddGroup("X"), nullptr); // inside a locked group
}

TEST_F(TreeCommandsTest, SortingOrdersCaptionsAndMarksOnlyUnlockedChanges)
{
    WriteFileBytes(DataPath() + "tree_user1.dat",
                   "5/-1/-101/Mine\r\n\t0/-1/1/Bravo\r\n\t1/-1/-1/Charlie\r\n\t\t0/-1/2/Zulu\r\n"
                   "\t\t0/-1/3/Alpha\r\n\t0/-1/4/Alpha\r\n");
    Reload();
    c.Sort(Node("Mine"));
    EXPECT_EQ(Ids("Mine"), (std::vector<int>{4, 1, -1}));
    EXPECT_EQ(Ids("Charlie"), (std::vector<int>{2, 3})); // one level only
    EXPECT_TRUE(c.Files().Changed);
    c.SortSubtree(Node("Mine"));
    EXPECT_EQ(Ids("Charlie"), (std::vector<int>{3, 2}));

    c.SaveTree();
    c.Sort(Node("Channels")); // shown sorted, never saved
    EXPECT_FALSE(c.Files().Changed);
    c.SortAll();
    EXPECT_EQ(Node("Channels")->Row(), 0);
    EXPECT_EQ(Node("Recent")->Row(), 4);
}

TEST_F(TreeCommandsTest, MergeSurvivesCommandsThatRemoveNodesWhileItWaits)
{
    // Mine (M1, Sub { S1 }) is merged into a new group Dest; while the merge
    // lets events run before its `when`-th node, a command removes a node.
    auto topLevel = [&](const char *caption) -> TStationNode * {
        for (int i = 0; i < c.Tree().TopCount(); ++i)
            if (c.Tree().Top(i)->Caption() == caption)
                return c.Tree().Top(i);
        return nullptr;
    };
    // A group's content as "M1 Sub{S1}".
    std::function<std::string(const TStationNode *)> shape = [&](const TStationNode *node) -> std::string {
        if (!node)
            return "-";
        std::string text;
        for (int i = 0; i < node->ChildCount(); ++i) {
            const TStationNode *child = node->Child(i);
            text += (i ? " " : "") + child->Caption();
            if (child->ChildCount() > 0)
                text += "{" + shape(child) + "}";
        }
        return text;
    };
    const struct {
        const char *removed;
        int when;
        std::function<TStationNode *()> node;
        bool finished;
        const char *dest, *mine; // "-": gone
    } cases[] = {
        {"a source node not walked yet", 1, [&] { return topLevel("Mine")->Child(1); }, true, "M1", "-"},
        {"a node the merge made, before its child", 3, [&] { return topLevel("Dest")->Child(1); }, true,
         "M1 Sub{S1}", "-"},
        {"the target", 2, [&] { return topLevel("Dest"); }, false, "-", "M1 Sub{S1}"},
        {"the source", 2, [&] { return topLevel("Mine"); }, false, "M1", "-"},
    };
    for (const auto &k : cases) {
        Reload();
        c.Files().LoadAllGroups();
        c.Tree().Select(nullptr);
        c.AddGroup("Dest");
        c.Cut(topLevel("Mine"));
        int asked = 0;
        const bool finished = c.Merge(topLevel("Dest"), [&] {
            if (++asked == k.when)
                c.Delete(k.node());
            return false;
        });
        EXPECT_EQ(finished, k.finished) << k.removed;
        EXPECT_EQ(shape(topLevel("Dest")), k.dest) << k.removed;
        EXPECT_EQ(shape(topLevel("Mine")), k.mine) << k.removed << ": a cut source goes only when done";
    }
}

TEST_F(TreeCommandsTest, RandomCommandsLeaveTreeFilesThatReloadAsTheyWere)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 12; ++round) {
        for (int step = 0; step < 25; ++step) {
            c.Files().LoadAllGroups();
            const std::vector<TStationNode *> nodes = Descendants(c.Tree().Root());
            auto pick = [&] { return nodes[random() % nodes.size()]; };
            TStationNode *a = pick(), *b = pick();
            c.Tree().Select(b);
            switch (random() % 12) {
            case 0: c.Copy(a); break;
            case 1: c.Cut(a); break;
            case 2: c.Paste(b); break;
            case 3: c.Merge(b); break;
            case 4: c.Delete(a); break;
            case 5: c.MoveNode(a, b); break;
            case 6: c.AddGroup("G" + std::to_string(step)); break;
            case 7: c.RenameGroup("R/" + std::to_string(step)); break;
            case 8: c.AddFavorite(a); break;
            case 9: c.RemoveFavorite(a); break;
            case 10: c.PlayStation(random() % 2 ? pmNext : pmPrevious); break;
            case 11: c.SortSubtree(a); break;
            }
        }
        const Lines before = Groups();
        c.SaveTree();
        Reload();
        ASSERT_EQ(Groups(), before) << "round " << round;
    }
}

} // namespace
