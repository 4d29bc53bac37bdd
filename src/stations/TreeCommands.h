#pragma once
// What the station list window's commands do to the station tree: playing the
// selected, next and previous station, the recently played and favourites
// groups, copy, cut, paste, merge, moving a node, adding, renaming and
// deleting groups and stations under the group kinds' rules, sorting,
// expanding, search and the channels. The window adds the face, the menus
// and the input; a view shows the tree.
//
// Node pointers kept here (copied, found, the ends of a merge) are forgotten
// whenever their node leaves the tree, whatever removes it.

#include "stations/StationTree.h"
#include "stations/TreeFiles.h"

#include <functional>
#include <string>
#include <vector>

// Rules of the group kinds, from a node's top-level ancestor.
bool IsLockedNode(const TStationNode *node);
// Its root is a user group, or it lies below a group with editable content
// (favourites, recently played and the other kinds -99 ... -51).
bool IsEditableNode(const TStationNode *node);

enum TPlayMode { pmSelected = 0, pmNext = 1, pmPrevious = 2 };
enum TFindDirection { fdDown, fdUp };

class TTreeCommands : private TStationTreeListener {
public:
    TTreeCommands();
    ~TTreeCommands() override;
    TTreeCommands(const TTreeCommands &) = delete;
    TTreeCommands &operator=(const TTreeCommands &) = delete;

    TStationTree &Tree() { return tree_; }
    const TStationTree &Tree() const { return tree_; }
    // How many tree icons there are: a new top-level group takes the next
    // image after the top level's highest, up to the last.
    void SetImageCount(int count) { imageCount_ = count; }
    TTreeFiles &Files() { return files_; }

    // --- Whole tree -----------------------------------------------------------
    // Reloads, and makes the station at nodeIndex the selected and playing
    // one. Returns the number of nodes.
    int ReloadTree(int rootIndex, int nodeIndex);
    TTreePosition RootIndexOf() const { return TTreeFiles::RootIndexOf(tree_.Playing()); }
    void SaveTree() { files_.SaveTree(); }

    // --- Playing ----------------------------------------------------------------
    // Moves the playing node (the selected node, or the next or previous
    // station, loading and opening groups on the way) and returns its station
    // ID; 0 when the new playing node is no station or there is none. A
    // station that starts this way is filed in the recently played group.
    int PlayStation(TPlayMode mode);
    TStationNode *Playing() const { return tree_.Playing(); }
    // Puts the station first in the recently played group (at most 100).
    void AddRecent(TStationNode *station);

    // Editable, and protected by no window that works on it.
    bool IsRemovable(const TStationNode *node) const;
    // A window working on nodes (the data tool, the tree generator, the
    // station test) keeps the nodes it names from being cut or deleted while
    // the guard is set. Returns a key for RemoveGuard.
    using TNodeGuard = std::function<bool(const TStationNode *node)>;
    int AddGuard(TNodeGuard protects);
    void RemoveGuard(int key);

    // --- Copy, cut, paste, merge, move --------------------------------------------
    // Copies `source` with its subtree to `target` (nullptr: the end of the
    // top level) by the copy rules; the new node, or nullptr when refused.
    TStationNode *CopySubtree(TStationNode *source, TStationNode *target);
    void Copy(TStationNode *node);
    // Only a removable node can be cut.
    void Cut(TStationNode *node);
    TStationNode *Copied() const { return copied_; }
    bool CutMark() const { return cutMark_; }
    // The copied node to `target`; a cut node is then removed. The new node,
    // which becomes the selected one.
    TStationNode *Paste(TStationNode *target);
    // Merges the copied node's content into `target`, reusing children with
    // the same caption and number. `cancelled` is asked before each node and
    // may run events: when a command then removes or moves nodes, the walk
    // starts again while the copied node and the target are still there, and
    // stops otherwise. True when the walk ran to its end; a merge asked for
    // while one runs is refused.
    bool Merge(TStationNode *target, const std::function<bool()> &cancelled = {});
    // Whether a drag of `dragged` may end on `target` (nullptr: empty area).
    bool CanMove(const TStationNode *dragged, const TStationNode *target) const;
    bool MoveNode(TStationNode *dragged, TStationNode *target);

    // --- Favourites -------------------------------------------------------------
    TStationNode *FavoritesGroup() const;
    TStationNode *AddFavorite(TStationNode *node);
    bool RemoveFavorite(TStationNode *node);

    // --- Adding, renaming, deleting -------------------------------------------------
    // A new empty group just before `node`, as its sibling: a sub-group below
    // the top level, a new user group at the top level (nullptr: at the end
    // of the top level). The tree is marked changed.
    TStationNode *InsertGroupBefore(TStationNode *node, const std::string &name);
    // A removable node with its subtree.
    bool Delete(TStationNode *node);
    // A new group by the selected node: a sub-group inside it, or a new user
    // group at the top level; it becomes the selected node. Nullptr inside a
    // locked group.
    TStationNode *AddGroup(const std::string &name);
    bool RenameGroup(const std::string &name);
    // Operations of the station editor; each saves the tree at once.
    bool AddStationNode(int id, const std::string &name);
    void RenameStationNodes(int id, const std::string &name);
    void DeleteStationNodes(int id);

    // --- Sorting and opening ----------------------------------------------------
    // By caption in the user's locale.
    void Sort(TStationNode *node);
    void SortSubtree(TStationNode *node);
    void SortAll();
    // The node and every group below it, at any depth (opening loads it).
    void ExpandSubtree(TStationNode *node);
    void CollapseSubtree(TStationNode *node);
    void ExpandAll();
    void CollapseAll();

    // --- Search -------------------------------------------------------------------
    // Walks from the selected node through the whole tree (loading groups) to
    // the first caption that equals (exact) or contains the text; it becomes
    // the selected and found node.
    bool FindInTree(const std::string &text, TFindDirection direction, bool matchCase, bool exact);
    TStationNode *Found() const { return found_; }
    void ClearFindMarks() { found_ = nullptr; }

    // --- Menus and channels ---------------------------------------------------------
    // Changes whenever the tree changes in a way a station menu mirrors.
    unsigned Generation() const { return generation_; }
    // The first ten stations of the channels group, loading it.
    struct TChannel {
        int Id;
        std::string Caption;
    };
    std::vector<TChannel> ChannelsFromTree();

    // Marks the tree changed: saved at the next SaveTree, menus rebuilt.
    void MarkChanged();

private:
    enum TMergeEnd { meDone, meCancelled, meDisturbed };
    TMergeEnd MergeWalk(const std::function<bool()> &cancelled);
    void DeleteNode(TStationNode *node);
    void OpenGroup(TStationNode *group);
    void OpenParents(TStationNode *node);
    TStationNode *NextNode(TStationNode *node, bool loadGroups);
    TStationNode *PrevNode(TStationNode *node, bool loadGroups);
    TStationNode *LastNode(bool loadGroups);
    TStationNode *NewGroupOrSubgroup(TStationNode *parent, int index, const std::string &caption, int image,
                                     int number);

    // Whatever leaves the tree is forgotten, and a running merge is marked
    // disturbed when nodes go or move; every change counts for the menus.
    void NodeRemoving(TStationNode *node) override;
    void NodeMoving(TStationNode *, TStationNode *, int) override;
    void TreeResetting() override;
    void NodesInserted(TStationNode *, int, int) override { ++generation_; }
    void ChildrenReordered(TStationNode *) override { ++generation_; }
    void NodeChanged(TStationNode *) override { ++generation_; }

    TStationTree tree_;
    TTreeFiles files_;
    TStationNode *copied_ = nullptr;
    TStationNode *found_ = nullptr;
    bool cutMark_ = false;
    // The merge under way: its two ends are forgotten when removed, and any
    // change of the tree's shape marks its walk disturbed.
    struct TMergeWatch {
        TStationNode *Source = nullptr, *Target = nullptr;
        bool Running = false, Disturbed = false;
    } merge_;
    unsigned generation_ = 1;
    int imageCount_ = 10;
    std::vector<std::pair<int, TNodeGuard>> guards_;
    int nextGuard_ = 1;
};
