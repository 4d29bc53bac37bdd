// TTreeFiles: loading both group lists, lazy loading, saving what changed
// (and never an unloaded or locked group), deleting group files, reloading
// at a saved position, and whole-tree round trips through the data folder.
#include "ProgramFolderTest.h"
#include "TreeTestSupport.h"
#include "core/GlobalUnit.h"
#include "core/MessageTable.h"
#include "stations/StationTree.h"
#include "stations/TreeFileFormat.h"
#include "stations/TreeFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

namespace {

using Lines = std::vector<std::string>;

// ProgramFolderTest supplies the data folder through DataPath and dir_. files is built over tree,
// which is declared first and so constructed first.
class TreeFilesTest : public ProgramFolderTest {
protected:

    // The helpers read and write raw bytes, so CRLF endings are compared exactly.
    std::string File(const std::string &name) const { return DataPath() + name; }
    void Write(const std::string &name, const std::string &bytes) const { WriteFileBytes(File(name), bytes); }
    std::string Read(const std::string &name) const { return ReadFileBytes(File(name)); }

    // A maker's list with a locked channels group, favourites, recently
    // played and a genre group, and a user list with two groups.
    void WriteSampleTree() const
    {
        // The maker's list holds kinds -11, -99, -97 and 1, and the user list holds -101 and -102.
        // Each group file starts with the group's own line as its head, followed by indented
        // children.
        Write("treesys.dat", "9/-1/-11/Channels=ch.dat\r\n2/-1/-99/Favorites=fav.dat\r\n"
                             "3/-1/-97/Recently Played=recent.dat\r\n6/-1/1/Genres=genre.dat\r\n");
        Write("treeuser.dat", "5/-1/-101/Mine=tree_user1.dat\r\n5/-1/-102/Other=tree_user2.dat\r\n");
        Write("ch.dat", "9/-1/-11/Channels\r\n\t0/-1/1/One\r\n\t0/-1/2/Two\r\n");
        Write("fav.dat", "2/-1/-99/Favorites\r\n\t0/-1/3/Three\r\n");
        Write("recent.dat", "3/-1/-97/Recently Played\r\n\t0/-1/4/Four\r\n");
        Write("genre.dat", "6/-1/1/Genres\r\n\t1/-1/-1/Jazz\r\n\t\t0/-1/5/Five\r\n\t\t0/-1/6/Six\r\n"
                           "\t1/-1/-1/Rock\r\n\t\t0/-1/7/Seven\r\n");
        Write("tree_user1.dat", "5/-1/-101/Mine\r\n\t0/-1/100001/My own\r\n");
        Write("tree_user2.dat", "5/-1/-102/Other\r\n\t1/-1/-1/Sub\r\n\t\t0/-1/8/Eight\r\n");
    }

    // Searches only top-level nodes by caption. A miss records a non-fatal failure and returns
    // nullptr.
    TStationNode *Group(const std::string &caption) const
    {
        for (int i = 0; i < tree.TopCount(); ++i)
            if (tree.Top(i)->Caption() == caption)
                return tree.Top(i);
        ADD_FAILURE() << "no group " << caption;
        return nullptr;
    }
    // A new station node at `index` (-1: the end) of `parent`.
    void Add(TStationNode *parent, const std::string &caption, int number, int index = -1)
    {
        // An index of -1 appends by inserting at ChildCount. The new node gets image 0 and state
        // -1.
        tree.Insert(parent, index < 0 ? parent->ChildCount() : index,
                    std::make_unique<TStationNode>(caption, 0, -1, number));
    }

    TStationTree tree;
    TTreeFiles files{tree};
};

} // namespace

// Top-level order follows treesys.dat and then treeuser.dat. NodeCount of 6 shows that only the
// group heads exist, since no group file has been read.
TEST_F(TreeFilesTest, LoadTreeReadsTheMakersGroupsFirst)
{
    WriteSampleTree();
    files.LoadTree();
    Lines captions;
    for (int i = 0; i < tree.TopCount(); ++i)
        captions.push_back(tree.Top(i)->Caption());
    EXPECT_EQ(captions, (Lines{"Channels", "Favorites", "Recently Played", "Genres", "Mine", "Other"}));
    EXPECT_EQ(tree.NodeCount(), 6); // only the group lists are read
}

// With "chs" the tree gains a last manual-update group. A save with Changed set writes its -96
// kind to neither list, and the user list keeps just its two groups.
TEST_F(TreeFilesTest, ChineseTreeEndsWithTheManualUpdateNodeThatIsNeverSaved)
{
    SetCurLng("chs");
    // DataPath follows the current language, so the chs folder is made before files are written
    // into it.
    std::filesystem::create_directories(DataPath());
    WriteSampleTree();
    files.LoadTree();
    const TStationNode *last = tree.Top(tree.TopCount() - 1);
    EXPECT_EQ(last->GroupKind(), ManualUpdateGroupKind);
    EXPECT_EQ(last->Caption(), Msg(145));
    EXPECT_EQ(last->ImageIndex(), 11);

    files.Changed = true;
    files.SaveTree();
    EXPECT_EQ(Read("treesys.dat").find("/-96/"), std::string::npos);
    EXPECT_EQ(Read("treeuser.dat").find("/-96/"), std::string::npos);
    EXPECT_EQ(Read("treeuser.dat"), "5/-1/-101/Mine=tree_user1.dat\r\n5/-1/-102/Other=tree_user2.dat\r\n");
}

// With no list files, ReloadTree reports 0 nodes and builds no groups.
TEST_F(TreeFilesTest, MissingGroupListsGiveAnEmptyTree)
{
    EXPECT_EQ(files.ReloadTree(0, 0), 0);
    EXPECT_EQ(tree.TopCount(), 0);
}

// A second LoadGroup adds nothing, so Genres keeps its two children, Jazz and Rock. In DumpSubtree
// the head shows its kind followed by ",file".
TEST_F(TreeFilesTest, GroupLoadsOnce)
{
    WriteSampleTree();
    files.LoadTree();
    TStationNode *genres = Group("Genres");
    files.LoadGroup(genres);
    EXPECT_EQ(DumpSubtree(genres), (Lines{"0 6/-1/1,genre.dat/Genres", "1 1/-1/-1/Jazz", "2 0/-1/5/Five",
                                          "2 0/-1/6/Six", "1 1/-1/-1/Rock", "2 0/-1/7/Seven"}));
    files.LoadGroup(genres);
    EXPECT_EQ(genres->ChildCount(), 2);
}

// A missing file and a name that climbs out of the data folder both give an empty group that is
// still marked loaded, so outside.dat is never read.
TEST_F(TreeFilesTest, GroupWithoutUsableFileLoadsEmpty)
{
    Write("treeuser.dat", "5/-1/-101/Gone=missing.dat\r\n5/-1/-101/Bad=../outside.dat\r\n");
    WriteFileBytes(dir_ / "Data/outside.dat", "5/-1/-101/X\r\n\t0/-1/1/Outside\r\n");
    files.LoadTree();
    files.LoadAllGroups();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tree.Top(i)->ChildCount(), 0);
        EXPECT_TRUE(tree.Top(i)->IsLoaded());
    }
}

// LoadGroup on a child works on the child's root group, and since Other is already loaded nothing
// is added.
TEST_F(TreeFilesTest, LoadGroupOfAnyNodeLoadsItsRoot)
{
    WriteSampleTree();
    files.LoadTree();
    TStationNode *other = Group("Other");
    files.LoadGroup(other);
    TStationNode *sub = other->Child(0);
    files.LoadGroup(sub); // already loaded: nothing is added
    EXPECT_EQ(DumpSubtree(other), (Lines{"0 5/-1/-102,tree_user2.dat/Other", "1 1/-1/-1/Sub", "2 0/-1/8/Eight"}));
}

// Only Mine is rewritten. Channels is loaded but locked, and the other four groups were never
// loaded, so writing them would have left them empty.
TEST_F(TreeFilesTest, SaveTreeWritesOnlyLoadedUnlockedGroups)
{
    WriteSampleTree();
    files.LoadTree();
    files.LoadGroup(Group("Channels"));
    files.LoadGroup(Group("Mine"));
    Add(Group("Channels"), "Added", 50);
    Add(Group("Mine"), "Added", 51);
    // A rewrite of any other file would change it: the unloaded groups would
    // lose their content and the channels would gain a station.
    const Lines names = {"ch.dat", "fav.dat", "recent.dat", "genre.dat", "tree_user1.dat", "tree_user2.dat"};
    std::map<std::string, std::string> before;
    for (const auto &n : names)
        before[n] = Read(n);
    files.Changed = true;
    files.SaveTree();
    // A successful save clears Changed.
    EXPECT_FALSE(files.Changed);
    EXPECT_EQ(Read("tree_user1.dat"), "5/-1/-101/Mine\r\n\t0/-1/100001/My own\r\n\t0/-1/51/Added\r\n");
    for (const auto &n : names) {
        if (n != "tree_user1.dat") {
            EXPECT_EQ(Read(n), before[n]) << n; // locked or never loaded: untouched
        }
    }
}

// Changed stays false here. RecentChanged alone rewrites only recent.dat, with the new station
// first, and leaves the modified favourites and Mine alone. FavoritesChanged then rewrites only
// fav.dat, and each flag is cleared by its save.
TEST_F(TreeFilesTest, RecentAndFavouritesFollowTheirOwnFlags)
{
    WriteSampleTree();
    files.LoadTree();
    files.LoadAllGroups();
    Add(Group("Recently Played"), "New", 9, 0);
    Add(Group("Favorites"), "Fav", 10);
    Add(Group("Mine"), "Unsaved", 11);
    const std::string favBefore = Read("fav.dat");
    const std::string mineBefore = Read("tree_user1.dat");

    files.RecentChanged = true;
    files.SaveTree();
    EXPECT_EQ(Read("recent.dat"), "3/-1/-97/Recently Played\r\n\t0/-1/9/New\r\n\t0/-1/4/Four\r\n");
    EXPECT_EQ(Read("fav.dat"), favBefore);
    EXPECT_EQ(Read("tree_user1.dat"), mineBefore);
    EXPECT_FALSE(files.RecentChanged);

    files.FavoritesChanged = true;
    files.SaveTree();
    EXPECT_EQ(Read("fav.dat"), "2/-1/-99/Favorites\r\n\t0/-1/3/Three\r\n\t0/-1/10/Fav\r\n");
    EXPECT_EQ(Read("tree_user1.dat"), mineBefore);
    EXPECT_FALSE(files.FavoritesChanged);
}

// Recent was never loaded, so the flag does not make SaveTree write it, and SaveGroupFile refuses
// it by returning false.
TEST_F(TreeFilesTest, UnloadedRecentGroupIsNeverWrittenEmpty)
{
    WriteSampleTree();
    files.LoadTree();
    const std::string before = Read("recent.dat");
    files.RecentChanged = true;
    files.SaveTree();
    EXPECT_EQ(Read("recent.dat"), before);
    EXPECT_FALSE(files.SaveGroupFile(Group("Recently Played")));
}

// Refused cases: the -20 group, a file name that leaves the data folder, an empty file name and a
// null node. None of them creates a file.
TEST_F(TreeFilesTest, SaveGroupFileRefusals)
{
    Write("treesys.dat", "9/-1/-20/Locked=locked.dat\r\n5/-1/1/Escape=../../escape.dat\r\n5/-1/1/NoFile=\r\n");
    files.LoadTree();
    files.LoadAllGroups();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(files.SaveGroupFile(tree.Top(i))) << i;
    EXPECT_FALSE(FileExists(File("locked.dat")));
    EXPECT_FALSE(FileExists(dir_ / "escape.dat"));
    EXPECT_FALSE(files.SaveGroupFile(nullptr));
}

// tree_user1.dat is made a folder so the write fails. SaveGroupFile returns false, the folder
// stays, and Mine still holds both My own and Added.
TEST_F(TreeFilesTest, FailedGroupWriteKeepsTheOldFile)
{
    WriteSampleTree();
    files.LoadTree();
    files.LoadGroup(Group("Mine"));
    Add(Group("Mine"), "Added", 51);
    std::filesystem::remove(File("tree_user1.dat"));
    std::filesystem::create_directories(File("tree_user1.dat/blocked"));
    EXPECT_FALSE(files.SaveGroupFile(Group("Mine")));
    EXPECT_TRUE(std::filesystem::is_directory(File("tree_user1.dat/blocked")));
    EXPECT_EQ(Group("Mine")->ChildCount(), 2); // the tree stays as it was
}

// DeleteNode on a top-level group sets Changed and queues its file in FilesToDelete. The file goes
// only at SaveTree, which empties the queue and rewrites treeuser.dat without the group.
TEST_F(TreeFilesTest, DeletedGroupsFileGoesAtTheNextSave)
{
    WriteSampleTree();
    files.LoadTree();
    files.DeleteNode(Group("Other"));
    EXPECT_TRUE(files.Changed);
    EXPECT_TRUE(FileExists(File("tree_user2.dat"))); // not before the save
    files.SaveTree();
    EXPECT_FALSE(FileExists(File("tree_user2.dat")));
    EXPECT_TRUE(files.FilesToDelete.empty());
    EXPECT_EQ(Read("treeuser.dat"), "5/-1/-101/Mine=tree_user1.dat\r\n");
    EXPECT_TRUE(FileExists(File("tree_user1.dat")));
}

// Both A and B name shared.dat, so deleting A leaves the file for B.
TEST_F(TreeFilesTest, FileStillNamedByAnotherGroupIsKept)
{
    Write("treeuser.dat", "5/-1/-101/A=shared.dat\r\n5/-1/-101/B=shared.dat\r\n");
    Write("shared.dat", "5/-1/-101/A\r\n\t0/-1/1/One\r\n");
    files.LoadTree();
    files.DeleteNode(tree.Top(0));
    files.SaveTree();
    EXPECT_EQ(Read("shared.dat"), "5/-1/-101/A\r\n\t0/-1/1/One\r\n");
}

// Deleting a node below the top queues no file, and the save rewrites the group with only its head
// line.
TEST_F(TreeFilesTest, DeletingANodeBelowTheTopDeletesNoFile)
{
    WriteSampleTree();
    files.LoadTree();
    files.LoadGroup(Group("Other"));
    files.DeleteNode(Group("Other")->Child(0));
    EXPECT_TRUE(files.FilesToDelete.empty());
    files.SaveTree();
    EXPECT_EQ(Read("tree_user2.dat"), "5/-1/-102/Other\r\n");
}

// Names are judged from the groups in the tree, not from the disk. tree_user1.dat still exists
// after Mine is deleted, yet its name is offered again.
TEST_F(TreeFilesTest, NewUserGroupFileNameSkipsNamesInUse)
{
    WriteSampleTree();
    files.LoadTree();
    EXPECT_EQ(files.NewUserGroupFileName(), "tree_user3.dat");
    files.DeleteNode(Group("Mine"));
    EXPECT_EQ(files.NewUserGroupFileName(), "tree_user1.dat");
}

// Genres is root index 3, and nodes count on through its subtree in order: Jazz is 4, Five 5 and
// Six 6. Only Genres loads, so the count is 6 heads plus its 5 nodes, and Six becomes playing and
// selected with its parent and root opened.
TEST_F(TreeFilesTest, ReloadTreeReopensOneGroupAndSelectsTheStation)
{
    WriteSampleTree();
    // Genres is the fourth group (root index 3); its Six is node 3 + 1 + 2.
    const int count = files.ReloadTree(3, 6);
    EXPECT_EQ(count, 6 + 5);
    const TStationNode *playing = tree.Playing();
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->Caption(), "Six");
    EXPECT_EQ(tree.Selected(), playing);
    EXPECT_TRUE(playing->Parent()->Expanded());
    EXPECT_TRUE(playing->Root()->Expanded());
    for (const char *unloaded : {"Channels", "Favorites", "Recently Played", "Mine", "Other"})
        EXPECT_FALSE(Group(unloaded)->IsLoaded()) << unloaded;
}

// Index 99 and index -1 load no group, so the count is 6. Index 3 still loads Genres, giving 11,
// but a sub-group or the group itself is never played or selected.
TEST_F(TreeFilesTest, ReloadTreeWithIndexesThatNameNoStation)
{
    WriteSampleTree();
    struct Case {
        int root, node, count;
    };
    // Out of range; a sub-group (Jazz, index 4); a group; nothing at all.
    for (const Case c : {Case{99, 99, 6}, Case{3, 4, 11}, Case{3, 3, 11}, Case{-1, -1, 6}}) {
        EXPECT_EQ(files.ReloadTree(c.root, c.node), c.count) << c.root << "," << c.node;
        EXPECT_EQ(tree.Playing(), nullptr);
        EXPECT_EQ(tree.Selected(), nullptr);
    }
}

// All 9 stations are recorded from the fully loaded tree. Each RootIndexOf position is then
// replayed through ReloadTree, which must find the same number and caption.
TEST_F(TreeFilesTest, RootIndexOfLeadsReloadTreeBackToEveryStation)
{
    WriteSampleTree();
    files.LoadTree();
    files.LoadAllGroups();
    // Every station of the fully loaded tree, found again after a reload
    // that loads only its own group.
    std::vector<std::pair<int, std::string>> stations;
    std::vector<TTreePosition> positions;
    ForEachDescendant(tree.Root(), [&](const TStationNode *node, int) {
        if (node->IsStation()) {
            stations.emplace_back(node->Number(), node->Caption());
            positions.push_back(TTreeFiles::RootIndexOf(node));
        }
        return true;
    });
    ASSERT_EQ(stations.size(), 9u);
    for (size_t k = 0; k < stations.size(); ++k) {
        files.ReloadTree(positions[k].RootIndex, positions[k].NodeIndex);
        const TStationNode *playing = tree.Playing();
        ASSERT_NE(playing, nullptr) << stations[k].second;
        EXPECT_EQ(playing->Number(), stations[k].first);
        EXPECT_EQ(playing->Caption(), stations[k].second);
    }
}

// A null node gives position 0,0, and a group gives its own index for both fields.
TEST_F(TreeFilesTest, RootIndexOfWithoutStation)
{
    WriteSampleTree();
    files.LoadTree();
    EXPECT_EQ(TTreeFiles::RootIndexOf(nullptr).RootIndex, 0);
    EXPECT_EQ(TTreeFiles::RootIndexOf(nullptr).NodeIndex, 0);
    // A group as the playing node points at itself, never at its first child.
    const TTreePosition p = TTreeFiles::RootIndexOf(Group("Genres"));
    EXPECT_EQ(p.RootIndex, 3);
    EXPECT_EQ(p.NodeIndex, 3);
}

// Captions such as "S/0=x" and "New/Group" contain slashes and "=", so the reload checks that they
// survive the line formats. A second tree and files pair reads everything back from disk.
TEST_F(TreeFilesTest, WholeTreeSurvivesSaveAndReload)
{
    WriteSampleTree();
    files.LoadTree();
    files.LoadAllGroups();
    // Change every editable kind of group, add a user group with a fresh file.
    std::mt19937 rng(7);
    for (const char *name : {"Favorites", "Recently Played", "Genres", "Mine", "Other"}) {
        TStationNode *g = Group(name);
        for (int i = 0; i < 20; ++i) {
            const int at = std::uniform_int_distribution<int>(0, g->ChildCount())(rng);
            tree.Insert(g, at,
                        std::make_unique<TStationNode>("S/" + std::to_string(i) + "=x", i % 12,
                                                       std::uniform_int_distribution<int>(-1, 4)(rng), 1000 + i));
        }
    }
    const std::string fileName = files.NewUserGroupFileName();
    // The kind text carries the file name after a comma, matching the ",file" form seen in the
    // dumps.
    auto added = TStationNode::NewGroup("New/Group", tree.NextTopLevelImageIndex(9), 2, "-101," + fileName, true);
    added->Adopt(std::make_unique<TStationNode>("Sub", 1, -1, -1))
        ->Adopt(std::make_unique<TStationNode>("Deep", 0, 3, 100002));
    tree.Insert(tree.Root(), tree.TopCount(), std::move(added));
    Add(Group("Channels"), "Never saved", 77);
    files.Changed = true;
    files.RecentChanged = true;
    files.FavoritesChanged = true;
    files.SaveTree();

    Lines expected = DumpTree(tree);
    // The locked channels group is not written back.
    expected.erase(std::find(expected.begin(), expected.end(), "1 0/-1/77/Never saved"));
    TStationTree reloaded;
    TTreeFiles reloadedFiles(reloaded);
    reloadedFiles.LoadTree();
    reloadedFiles.LoadAllGroups();
    EXPECT_EQ(DumpTree(reloaded), expected);
    // tree_user1 and tree_user2 are taken, so the new group's file is tree_user3.dat.
    EXPECT_EQ(fileName, "tree_user3.dat");
    EXPECT_TRUE(FileExists(File(fileName)));
}

// The save writes to the folder the tree was loaded from, so the chs folder stays empty and the
// eng tree_user1.dat gains Added.
TEST_F(TreeFilesTest, TreeIsSavedWhereItWasLoadedFrom)
{
    WriteSampleTree();
    files.LoadTree();
    files.LoadGroup(Group("Mine"));
    Add(Group("Mine"), "Added", 51);
    // The language changes before the old tree is saved.
    SetCurLng("chs");
    std::filesystem::create_directories(DataPath());
    files.Changed = true;
    files.SaveTree();
    EXPECT_TRUE(std::filesystem::is_empty(DataPath()));
    SetCurLng("eng");
    EXPECT_EQ(Read("tree_user1.dat"), "5/-1/-101/Mine\r\n\t0/-1/100001/My own\r\n\t0/-1/51/Added\r\n");
}
