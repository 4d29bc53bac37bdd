// The station tree as data: node data, group list and group file lines in and
// out, bad group files, and what the tree tells its listeners.
#include "TestSupport.h"
#include "TreeTestSupport.h"
#include "core/TextLines.h"
#include "stations/StationTree.h"
#include "stations/TreeFileFormat.h"
#include "stations/TreeFiles.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Lines = std::vector<std::string>;

// A random subtree under `parent`: captions with "/", "=", TABs and UTF-8.
void GrowRandomSubtree(std::mt19937 &rng, TStationNode *parent, int depth, int &budget)
{
    // Pieces include the separators "/" and "=", TAB, which marks depth in group files, digit runs
    // like "-1/" that look like number fields, and non-ASCII bytes.
    static const std::vector<std::string> pieces = {"Radio", "/", "=", " ", "\t", "AC/DC", "\xe9\x9f\xb3\xe4\xb9\x90",
                                                    "-1/", "99", "x=y", "caf\xc3\xa9"};
    // Up to 8 children at the first level, up to 4 below.
    std::uniform_int_distribution<int> children(0, depth == 1 ? 8 : 4);
    int n = children(rng);
    // budget is shared through the reference by the whole recursion and caps the total nodes; it
    // is tested before it is lowered, so budget 1 allows one more node and leaves 0, and by
    // short-circuit it is only lowered when n still allows a child.
    while (n-- > 0 && budget-- > 0) {
        std::string caption;
        // Zero to four pieces, so empty captions occur too.
        for (int k = std::uniform_int_distribution<int>(0, 4)(rng); k > 0; --k)
            caption += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
        // Groups are made only above depth 5, so the deepest children sit at depth 5; groups get
        // numbers -1 to -3 and stations 0 to 2000000.
        const bool group = depth < 5 && std::bernoulli_distribution(0.3)(rng);
        const int number = group ? -std::uniform_int_distribution<int>(1, 3)(rng)
                                 : std::uniform_int_distribution<int>(0, 2000000)(rng);
        // Arguments are caption, icon (-1 to 12), state (-2 to 3) and number, the order the dump
        // shows them in, as D below dumps as "0/-1/4/D".
        TStationNode *node = parent->Adopt(std::make_unique<TStationNode>(
            caption, std::uniform_int_distribution<int>(-1, 12)(rng), std::uniform_int_distribution<int>(-2, 3)(rng),
            number));
        if (group)
            GrowRandomSubtree(rng, node, depth + 1, budget);
    }
}

// A group file read into a fresh one-group tree, as the tree files read it.
Lines LoadedFrom(const std::string &fileName, bool *complete = nullptr)
{
    TStationTree tree;
    Lines lines;
    const bool ok = ReadTextLines(fileName, lines);
    // complete reports whether the read succeeded; the lines read are loaded even when it did not.
    if (complete)
        *complete = ok;
    AddLoadedGroup(tree, lines);
    return DumpTree(tree);
}

} // namespace

TEST(StationTree, GroupListLinesRoundTrip)
{
    TStationTree tree;
    // Group list lines are icon/state/kind/caption=file; the caption may itself hold "/", as
    // Countries/Regions does, and the file may be empty.
    const Lines lines = {"9/-1/-11/Channels=tree_channels.dat", "7/2/2/Countries/Regions=tree_country.dat",
                         "", "5/-1/-101/\xe6\x88\x91\xe7\x9a\x84=tree_user1.dat", "11/-1/-96/Manually update data="};
    LoadGroupList(tree, lines);
    ASSERT_EQ(tree.TopCount(), 4); // the blank line is no group
    for (int i = 0; i < 4; ++i) {
        // A listed group starts unloaded with no children; its group file is read later.
        EXPECT_EQ(tree.Top(i)->ChildCount(), 0);
        EXPECT_FALSE(tree.Top(i)->IsLoaded());
    }
    EXPECT_EQ(tree.Top(1)->Caption(), "Countries/Regions");
    EXPECT_EQ(tree.Top(1)->StateIndex(), 2);
    Lines saved;
    SaveGroupList(tree, saved);
    // Saving gives back every non-blank line byte for byte.
    EXPECT_EQ(saved, (Lines{lines[0], lines[1], lines[3], lines[4]}));

    LoadGroupList(tree, {"1/-1/1/C=c.dat"}); // replaces the tree
    ASSERT_EQ(tree.TopCount(), 1);
    EXPECT_EQ(tree.Top(0)->Caption(), "C");
}

TEST(StationTree, CaptionWithEqualsSignDoesNotSurviveTheGroupList)
{
    TStationTree tree;
    LoadGroupList(tree, {"5/-1/-101/Mine=tree_user1.dat"});
    tree.SetCaption(tree.Top(0), "a=b");
    Lines saved;
    SaveGroupList(tree, saved);
    // On reload the line splits at the first "=", so "a=b" becomes the caption "a" and "b" joins
    // the file name; the kind -101 survives.
    LoadGroupList(tree, saved);
    std::string file;
    EXPECT_EQ(tree.Top(0)->GroupKind(&file), -101);
    EXPECT_EQ(tree.Top(0)->Caption(), "a");
    EXPECT_EQ(file, "b=tree_user1.dat");
}

TEST(StationTree, GroupFileLinesInAndOut)
{
    TStationTree tree;
    TStationNode *group = AddLoadedGroup(tree, {"6/4/1/ignored caption", "\t1/-1/-1/Rock", "\t\t0/-1/42/Rock FM"},
                                         "1,g.dat");
    // The first line gives the group its icon and state, not its caption or data.
    EXPECT_EQ(DumpTree(tree), (Lines{"0 6/4/1,g.dat/G", "1 1/-1/-1/Rock", "2 0/-1/42/Rock FM"}));
    Lines saved;
    SaveSubtree(group, saved);
    // The group's first line is written with the kind from its data (1) and its caption, the
    // children one tab per level below it.
    EXPECT_EQ(saved, (Lines{"6/4/1/G", "\t1/-1/-1/Rock", "\t\t0/-1/42/Rock FM"}));

    // A sub-group read as a group takes the first line's number too, and
    // saves as its own first line.
    TStationNode *sub = group->Child(0);
    // Loading into an existing sub-group takes icon 3, state 2 and number -7 from the first line,
    // keeps the caption Rock, and appends the new station after the child it already had.
    LoadSubtree(tree, {"3/2/-7/first", "\t0/-1/9/station"}, sub);
    EXPECT_EQ(DumpSubtree(sub), (Lines{"0 3/2/-7/Rock", "1 0/-1/42/Rock FM", "1 0/-1/9/station"}));
    saved.clear();
    SaveSubtree(sub, saved);
    EXPECT_EQ(saved, (Lines{"3/2/-7/Rock", "\t0/-1/42/Rock FM", "\t0/-1/9/station"}));
}

TEST(StationTree, RandomTreesSurviveSavingAndLoadingTheirFiles)
{
    TempDir dir;
    // Fixed seed, so every run builds the same 25 trees.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        TStationTree tree;
        auto group = TStationNode::NewGroup("G", 6, round % 3 - 1, "-101,g.dat", true);
        int budget = 400;
        GrowRandomSubtree(rng, group.get(), 1, budget);
        tree.Insert(tree.Root(), 0, std::move(group));
        Lines lines;
        SaveSubtree(tree.Top(0), lines);
        ASSERT_TRUE(WriteTextLines(dir / "g.dat", lines));
        // The loaded group's own caption and data are the test's, as above.
        Lines expected = DumpTree(tree);
        // The first dump line is set to what the loaded group shows: icon 6, this round's state
        // (-1, 0 or 1), the data "-101,g.dat" and caption G.
        expected[0] = "0 6/" + std::to_string(round % 3 - 1) + "/-101,g.dat/G";
        EXPECT_EQ(LoadedFrom(dir / "g.dat"), expected);
    }
}

TEST(StationTree, TruncatedGroupFileKeepsWhatWasRead)
{
    TempDir dir;
    const std::string whole = "6/-1/1/G\r\n\t1/-1/-1/Rock\r\n\t\t0/-1/42/Rock FM\r\n\t\t0/-1/43/Second station\r\n";
    struct Case {
        size_t cut;
        Lines dump;
    };
    // inCaption cuts three bytes into "Second", leaving the caption "Sec"; inNumbers cuts after
    // "0/-", so the station keeps icon 0 and its unfinished fields come out as state -1, number -1
    // and an empty caption.
    const size_t inCaption = whole.find("Second") + 3;
    const size_t inNumbers = whole.find("0/-1/43") + 3;
    const Case cases[] = {
        {inCaption, {"0 6/-1/-101,g.dat/G", "1 1/-1/-1/Rock", "2 0/-1/42/Rock FM", "2 0/-1/43/Sec"}},
        {inNumbers, {"0 6/-1/-101,g.dat/G", "1 1/-1/-1/Rock", "2 0/-1/42/Rock FM", "2 0/-1/-1/"}},
        {5, {"0 6/-1/-101,g.dat/G"}},
        {0, {"0 5/-1/-101,g.dat/G"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cut);
        WriteFileBytes(dir / "g.dat", whole.substr(0, c.cut));
        EXPECT_EQ(LoadedFrom(dir / "g.dat"), c.dump);
    }
}

TEST(StationTree, GarbageGroupFilesLoadAndThenRoundTrip)
{
    // Whatever a damaged file holds, what was loaded saves and loads again
    // unchanged.
    TempDir dir;
    std::mt19937 rng(99);
    // Tabs, spaces, slashes and digits repeat to weight the draw toward text that half parses;
    // sizeof counts the closing NUL, so it can be drawn too.
    static const char symbols[] = "\t\t\t   ///--0123456789+a=\r\n\xff\xe4"; // and its closing NUL
    const std::string alphabet(symbols, sizeof symbols);
    for (int round = 0; round < 50; ++round) {
        // 0 to 3000 bytes per round, so an empty file can be drawn as well.
        std::string bytes(std::uniform_int_distribution<size_t>(0, 3000)(rng), ' ');
        for (char &c : bytes)
            c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        WriteFileBytes(dir / "g.dat", bytes);
        TStationTree tree;
        Lines lines;
        ReadTextLines(dir / "g.dat", lines);
        TStationNode *group = AddLoadedGroup(tree, lines);
        lines.clear();
        SaveSubtree(group, lines);
        ASSERT_TRUE(WriteTextLines(dir / "again.dat", lines));
        // What loading made of the garbage must save and reload to the same dump, so a second trip
        // changes nothing.
        ASSERT_EQ(LoadedFrom(dir / "again.dat"), DumpTree(tree)) << round;
    }
}

TEST(StationTree, DeepestNestingSavesAndLoads)
{
    // One line per nesting level, each a tab deeper, down to MaxGroupDepth levels below the group.
    Lines lines{"6/-1/1/G"};
    for (int d = 1; d <= MaxGroupDepth; ++d)
        lines.push_back(std::string(static_cast<size_t>(d), '\t') + "1/-1/-1/L" + std::to_string(d));
    TStationTree tree;
    TStationNode *group = AddLoadedGroup(tree, lines, "1,g.dat");
    // The count includes the top group: MaxGroupDepth sub-groups plus one.
    EXPECT_EQ(tree.NodeCount(), MaxGroupDepth + 1);
    Lines saved;
    SaveSubtree(group, saved);
    EXPECT_EQ(saved, lines);
}

TEST(StationTree, NodeData)
{
    TStationTree tree;
    TStationNode *group =
        AddLoadedGroup(tree, {"6/-1/1/G", "\t1/-1/-1/Sub", "\t\t0/-1/0/Zero", "\t0/-1/7/Seven"}, "-99,fav.dat");
    TStationNode *sub = group->Child(0);
    TStationNode *zero = sub->Child(0);
    TStationNode *seven = group->Child(1);

    EXPECT_FALSE(group->IsStation());
    EXPECT_FALSE(sub->IsStation());
    EXPECT_TRUE(zero->IsStation()); // ID 0 is a station
    EXPECT_EQ(seven->Number(), 7);
    // A top group reports number 0 here yet is no station, so the number alone does not decide
    // IsStation.
    EXPECT_EQ(group->Number(), 0);

    const struct {
        const char *data;
        int kind;
        const char *file;
    } kinds[] = {{"-99,fav.dat", -99, "fav.dat"}, {"abc,x,y.dat", -1, "x,y.dat"}, {"-102,", -102, ""},
                 {"-5", -5, ""}};
    for (const auto &k : kinds) {
        TStationTree other;
        other.Insert(other.Root(), 0, TStationNode::NewGroup("G", 0, -1, k.data, true));
        // Starts as "stale" to show that GroupKind overwrites the out-parameter in every case, the
        // station below included.
        std::string file = "stale";
        EXPECT_EQ(other.Top(0)->GroupKind(&file), k.kind) << k.data;
        EXPECT_EQ(file, k.file) << k.data;
    }
    std::string file = "stale";
    EXPECT_EQ(seven->GroupKind(&file), -1); // no group
    EXPECT_EQ(file, "");

    // Root() gives the top-level group a node is filed under, which for the group is itself.
    EXPECT_EQ(zero->Root(), group);
    EXPECT_EQ(group->Root(), group);
    EXPECT_TRUE(zero->IsIn(group));
    EXPECT_FALSE(group->IsIn(zero));
    EXPECT_EQ(tree.NodeCount(), 4);
    // NodeAt counts from 0 in pre-order over the whole tree: group 0, Sub 1, Zero 2, Seven 3; an
    // index past the end or below 0 gives null.
    EXPECT_EQ(tree.NodeAt(2), zero); // children of closed nodes count
    EXPECT_EQ(tree.NodeAt(3), seven);
    EXPECT_EQ(tree.NodeAt(4), nullptr);
    EXPECT_EQ(tree.NodeAt(-1), nullptr);
}

TEST(StationTree, NextTopLevelImageStopsAtTheLastIcon)
{
    TStationTree tree;
    // The result is one past the highest top-level icon, capped at the argument: an empty tree
    // gives 0, icons 2, 6 and 3 give 7, icon 9 gives min(10, 9) = 9, and icon 40 also 9.
    EXPECT_EQ(tree.NextTopLevelImageIndex(9), 0);
    LoadGroupList(tree, {"2/-1/-99/Fav=f.dat", "6/-1/1/Genres=g.dat", "3/-1/-97/Recent=r.dat"});
    EXPECT_EQ(tree.NextTopLevelImageIndex(9), 7);
    LoadGroupList(tree, {"9/-1/1/A=a.dat"});
    EXPECT_EQ(tree.NextTopLevelImageIndex(9), 9);
    LoadGroupList(tree, {"40/-1/1/A=a.dat"});
    EXPECT_EQ(tree.NextTopLevelImageIndex(9), 9);
}

namespace {

// Every call as text, with positions as the tree shows them at the time.
class TRecordingListener : public TStationTreeListener {
public:
    // Each notification is appended as text in the order it arrives.
    std::vector<std::string> Calls;
    void NodesInserting(TStationNode *p, int first, int last) override
    {
        Calls.push_back("inserting " + p->Caption() + " " + std::to_string(first) + ".." + std::to_string(last));
    }
    void NodesInserted(TStationNode *p, int first, int) override
    {
        // Reads the child at first, so the new node must already be in place when this is called.
        Calls.push_back("inserted " + p->Child(first)->Caption());
    }
    void NodeRemoving(TStationNode *node) override { Calls.push_back("removing " + node->Caption()); }
    void NodeRemoved() override { Calls.push_back("removed"); }
    void NodeMoving(TStationNode *node, TStationNode *p, int index) override
    {
        Calls.push_back("moving " + node->Caption() + " to " + p->Caption() + " " + std::to_string(index));
    }
    void NodeMoved(TStationNode *node) override
    {
        // Reports the row after the move, which is lower than the requested index when the node
        // came from earlier in the same parent.
        Calls.push_back("moved " + node->Caption() + " at " + std::to_string(node->Row()));
    }
    void NodeChanged(TStationNode *node) override { Calls.push_back("changed " + node->Caption()); }
    void ExpandedChanged(TStationNode *node) override { Calls.push_back("expanded " + node->Caption()); }
    void SelectedChanged(TStationNode *node) override
    {
        Calls.push_back("selected " + (node ? node->Caption() : std::string("none")));
    }
};

} // namespace

TEST(StationTree, ListenersHearEveryChangeAndRemovedNodesAreLetGo)
{
    TStationTree tree;
    TStationNode *group = AddLoadedGroup(tree, {"6/-1/1/G", "\t0/-1/1/A", "\t0/-1/2/B", "\t1/-1/-1/Sub",
                                                "\t\t0/-1/3/C"});
    TRecordingListener heard;
    tree.AddListener(&heard);
    TStationNode *c = group->Child(2)->Child(0);
    tree.Select(c);
    tree.SetPlaying(c);
    tree.SetExpanded(group, true);
    tree.SetExpanded(group, true); // no change, nothing told
    tree.Move(group->Child(0), group, 3); // A after Sub: counted before it leaves
    tree.Remove(group->Child(1));         // Sub with C
    tree.Insert(group, 1, std::make_unique<TStationNode>("D", 0, -1, 4));
    tree.RemoveListener(&heard);
    tree.SetCaption(group->Child(0), "unheard");

    // SetPlaying is heard as a change of C; the repeated SetExpanded is silent; A ends at row 2;
    // removing Sub is told once, not again for C inside it; inserting D reports the range 1..1.
    EXPECT_EQ(heard.Calls, (Lines{"selected C", "changed C", "expanded G", "moving A to G 3", "moved A at 2",
                                  "removing Sub", "removed", "inserting G 1..1", "inserted D"}));
    // Removing Sub took C with it, so both the selection and the playing node are cleared, and the
    // recorded calls hold no SelectedChanged for that.
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_EQ(tree.Playing(), nullptr);
    // The children end as B (renamed "unheard" after the listener left), D, A.
    EXPECT_EQ(DumpSubtree(group), (Lines{"0 6/-1/-101,g.dat/G", "1 0/-1/2/unheard", "1 0/-1/4/D", "1 0/-1/1/A"}));
}
