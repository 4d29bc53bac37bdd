/*
 * Connects the line format to the live TStationTree. LoadTree reads both group lists into
 * top-level groups that are not yet loaded. LoadGroup reads a group's file on first use and
 * attaches its nodes in one insertion. SaveTree writes lists and group files as the change flags
 * say. A top-level node's group data holds the kind text and file name joined by a comma, and the
 * name GroupKind(&name) yields is used as the group file name. loadedFrom_ pins the data folder at
 * LoadTree, and queued file deletions wait in FilesToDelete until SaveTree.
 */
#include "stations/TreeFiles.h"

#include "core/GlobalUnit.h"
#include "core/MessageTable.h"
#include "stations/StationTree.h"
#include "stations/TreeFileFormat.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Caption of the manual update node added in LoadTree.
constexpr int ManualUpdateMessage = 145; // "Manually update data"

} // namespace

// --- Lines of the tree files --------------------------------------------------

void LoadGroupList(TStationTree &tree, const std::vector<std::string> &lines)
{
    // All groups are built first, then Reset replaces the tree's content in one call.
    std::vector<std::unique_ptr<TStationNode>> groups;
    groups.reserve(lines.size());
    for (const auto &line : lines) {
        // A blank line (an editor's trailing newline) is no group.
        if (line.empty())
            continue;
        TGroupListEntry entry = ParseGroupListLine(line);
        // SaveGroupList splits this at the first comma. Example: "-101,tree_user1.dat" splits back
        // into kind "-101" and file "tree_user1.dat".
        groups.push_back(TStationNode::NewGroup(std::move(entry.Caption), entry.ImageIndex, entry.StateIndex,
                                                entry.KindText + "," + entry.FileName, false));
    }
    tree.Reset(std::move(groups));
}

void SaveGroupList(const TStationTree &tree, std::vector<std::string> &lines)
{
    // The manual update node is written here too; SplitGroupLists drops it afterwards.
    for (int i = 0; i < tree.TopCount(); ++i) {
        const TStationNode *node = tree.Top(i);
        TGroupListEntry entry;
        entry.ImageIndex = node->ImageIndex();
        entry.StateIndex = node->StateIndex();
        entry.Caption = node->Caption();
        const std::string &data = node->GroupData();
        // Without a comma the whole data is the kind and the file name stays empty.
        const auto comma = data.find(',');
        entry.KindText = data.substr(0, comma);
        if (comma != std::string::npos)
            entry.FileName = data.substr(comma + 1);
        lines.push_back(ComposeGroupListLine(entry));
    }
}

void LoadSubtree(TStationTree &tree, const std::vector<std::string> &lines, TStationNode *group)
{
    TSubtree subtree = NestGroupFile(lines);
    // The head line's number is the group's kind, as SaveSubtree writes it.
    if (subtree.HasHead)
        tree.SetHead(group, subtree.Head.ImageIndex, subtree.Head.StateIndex, subtree.Head.Number);
    // The subtree is built apart from the tree and attached in one step, so
    // a view takes in thousands of nodes as a single insertion.
    std::vector<TStationNode *> made;
    made.reserve(subtree.Nodes.size());
    std::vector<std::unique_ptr<TStationNode>> top;
    // Nodes is in pre-order, so every Parent index names a node already made. Its raw pointer in
    // made stays valid after Adopt takes ownership, since the object itself does not move.
    for (auto &entry : subtree.Nodes) {
        auto node = std::make_unique<TStationNode>(std::move(entry.Line.Caption), entry.Line.ImageIndex,
                                                   entry.Line.StateIndex, entry.Line.Number);
        made.push_back(node.get());
        // Parent -1 means a direct child of the group, gathered into top.
        if (entry.Parent < 0)
            top.push_back(std::move(node));
        else
            made[static_cast<size_t>(entry.Parent)]->Adopt(std::move(node));
    }
    // Appended after any children the group already has.
    tree.Insert(group, group->ChildCount(), std::move(top));
}

void SaveSubtree(const TStationNode *node, std::vector<std::string> &lines)
{
    TGroupFileLine line;
    line.ImageIndex = node->ImageIndex();
    line.StateIndex = node->StateIndex();
    // The head line stores a top-level group's kind, which LoadSubtree hands back to SetHead.
    line.Number = node->IsTopLevel() ? node->GroupKind() : node->Number();
    line.Caption = node->Caption();
    lines.push_back(ComposeGroupFileLine(line));
    // One line object is reused; every field, depth included, is overwritten per node. Returning
    // true keeps the walk going.
    ForEachDescendant(node, [&](const TStationNode *child, int depth) {
        line.Depth = depth;
        line.ImageIndex = child->ImageIndex();
        line.StateIndex = child->StateIndex();
        line.Number = child->Number();
        line.Caption = child->Caption();
        lines.push_back(ComposeGroupFileLine(line));
        return true;
    });
}

// --- Files ----------------------------------------------------------------------

void TTreeFiles::MigrateTreeFile() { ::MigrateTreeFile(DataPath()); }

// Before any LoadTree, the current DataPath is used.
std::string TTreeFiles::DataFolder() const { return loadedFrom_.empty() ? DataPath() : loadedFrom_; }

void TTreeFiles::LoadTree()
{
    // Pinned before reading, so later group loads and saves stay in this folder.
    loadedFrom_ = DataPath();
    std::vector<std::string> lines;
    // Results are ignored: a missing list adds no lines. The user's lines follow the maker's.
    ReadTextLines(SystemGroupListName(loadedFrom_), lines);
    ReadTextLines(UserGroupListName(loadedFrom_), lines);
    // Kind -96 with an empty file name: SplitGroupLists drops it and SaveGroupFile refuses it.
    if (CurLng() == "chs")
        lines.push_back("11/-1/" + std::to_string(ManualUpdateGroupKind) + "/" + Msg(ManualUpdateMessage) + "=");
    LoadGroupList(tree_, lines);
}

int TTreeFiles::ReloadTree(int rootIndex, int nodeIndex)
{
    LoadTree();
    // Indexes count as in RootIndexOf. Example: groups G0, G1, G2, playing is b in G1 {a, b}. This
    // gives rootIndex 1 and nodeIndex 3, and after reload with only G1 loaded the pre-order is
    // G0(0), G1(1), a(2), b(3).
    if (TStationNode *root = tree_.NodeAt(rootIndex))
        LoadGroup(root);
    if (TStationNode *node = tree_.NodeAt(nodeIndex); node && node->IsStation()) {
        // Opens every ancestor up to, but not including, the root.
        for (TStationNode *p = node->Parent(); p != tree_.Root(); p = p->Parent())
            tree_.SetExpanded(p, true);
        tree_.Select(node);
        tree_.SetPlaying(node);
    }
    return tree_.NodeCount();
}

std::string TTreeFiles::GroupFileName(const TStationNode *group) const
{
    std::string name;
    group->GroupKind(&name);
    return GroupFilePath(DataFolder(), name);
}

void TTreeFiles::LoadGroup(TStationNode *node)
{
    // Any node stands for its top-level group. IsLoaded keeps a second call from adding the file's
    // nodes twice.
    TStationNode *group = node ? node->Root() : nullptr;
    if (!group || group->IsLoaded())
        return;
    const std::string fileName = GroupFileName(group);
    // An unusable name or a missing file adds no nodes.
    if (!fileName.empty() && access(fileName.c_str(), F_OK) == 0) {
        std::vector<std::string> lines;
        ReadTextLines(fileName, lines); // a file that breaks off keeps the nodes read
        LoadSubtree(tree_, lines, group);
    }
    // Marked loaded even without a file, so SaveGroupFile will later create one.
    tree_.SetLoaded(group);
}

void TTreeFiles::LoadAllGroups()
{
    for (int i = 0; i < tree_.TopCount(); ++i)
        LoadGroup(tree_.Top(i));
}

void TTreeFiles::SaveGroupLists()
{
    const std::string dataPath = DataFolder();
    std::vector<std::string> lines, systemLines, userLines;
    // Both lists are rebuilt from the whole tree; write results are ignored.
    SaveGroupList(tree_, lines);
    SplitGroupLists(lines, systemLines, userLines);
    WriteTextLines(SystemGroupListName(dataPath), systemLines);
    WriteTextLines(UserGroupListName(dataPath), userLines);
}

bool TTreeFiles::SaveGroupFile(const TStationNode *group)
{
    // A never-loaded group would be written as its head line alone, wiping its file.
    if (!group || !group->IsTopLevel() || !group->IsLoaded())
        return false;
    const int kind = group->GroupKind();
    if (IsLockedGroupKind(kind) || kind == ManualUpdateGroupKind)
        return false;
    const std::string fileName = GroupFileName(group);
    if (fileName.empty())
        return false;
    std::vector<std::string> lines;
    SaveSubtree(group, lines);
    return WriteTextLines(fileName, lines);
}

void TTreeFiles::SaveTree()
{
    if (Changed) {
        SaveGroupLists();
        const std::string dataPath = DataFolder();
        std::vector<std::string> inUse;
        // inUse holds full paths from GroupFilePath, the same form the queued names are turned
        // into below.
        for (int i = 0; i < tree_.TopCount(); ++i)
            inUse.push_back(GroupFileName(tree_.Top(i)));
        for (const auto &name : FilesToDelete) {
            // Another group may still name the same file.
            const std::string path = GroupFilePath(dataPath, name);
            if (!path.empty() && std::find(inUse.begin(), inUse.end(), path) == inUse.end())
                std::remove(path.c_str());
        }
        // Cleared even for names that were skipped or whose removal failed.
        FilesToDelete.clear();
    }
    for (int i = 0; i < tree_.TopCount(); ++i) {
        const TStationNode *group = tree_.Top(i);
        const int kind = group->GroupKind();
        // Changed writes every top-level group; SaveGroupFile itself skips unloaded and locked
        // ones.
        if ((kind == RecentGroupKind && RecentChanged) || (kind == FavoritesGroupKind && FavoritesChanged) || Changed)
            SaveGroupFile(group); // write errors leave the old file; nothing to tell the user
    }
    // Flags are cleared whatever the writes returned.
    Changed = false;
    RecentChanged = false;
    FavoritesChanged = false;
}

void TTreeFiles::DeleteNode(TStationNode *node)
{
    if (!node)
        return;
    if (node->IsTopLevel()) {
        // The name is read before Remove; node is not touched afterwards.
        std::string name;
        node->GroupKind(&name);
        if (!name.empty())
            FilesToDelete.push_back(name);
    }
    tree_.Remove(node);
    Changed = true;
}

std::string TTreeFiles::NewUserGroupFileName() const
{
    // Bare names are compared, including empty ones from groups without a file.
    std::vector<std::string> taken;
    for (int i = 0; i < tree_.TopCount(); ++i) {
        std::string name;
        tree_.Top(i)->GroupKind(&name);
        taken.push_back(std::move(name));
    }
    return ::NewUserGroupFileName(taken);
}

TTreePosition TTreeFiles::RootIndexOf(const TStationNode *playing)
{
    TTreePosition position;
    // Static: it reads only the node's own links.
    const TStationNode *root = playing ? playing->Root() : nullptr;
    if (!root)
        return position;
    // Row() is taken as the group's place among the top-level nodes.
    position.RootIndex = root->Row();
    // A group itself playing maps to its own place, not to its first child.
    position.NodeIndex = position.RootIndex;
    if (playing == root)
        return position;
    // Counts descendants in pre-order up to and including playing, then stops. For b, second child
    // of group 1: 1, then a gives 2 and b gives 3.
    ForEachDescendant(root, [&](const TStationNode *child, int) {
        ++position.NodeIndex;
        return child != playing;
    });
    return position;
}
