/*
 * Reads and writes the station tree's files. The system and user group lists give the top-level
 * groups, and each top-level group's subtree comes from its own file, read only the first time the
 * group is expanded or asked for. Edits are recorded in the Changed, RecentChanged and
 * FavoritesChanged flags and in FilesToDelete. SaveTree writes the lists and group files from
 * these, then clears them.
 */
#include "listwindow/TreeFiles.h"

#include "core/GlobalUnit.h"
#include "appearance/LanguageU.h"
#include "listwindow/RadioTreeViewU.h"
#include "stations/TreeFileFormat.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int ManualUpdateMessage = 145; // "Manually update data"

// Holds the wait cursor for its own lifetime, so the cursor is restored on every way out of the
// scope.
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace

TTreeFiles::TTreeFiles(TRadioTreeView &tree) : tree_(tree)
{
    // The lambda captures this, so the connection is kept and cut in the destructor, and an
    // expansion can no longer call into a destroyed object.
    expandConnection_ = QObject::connect(&tree, &QTreeWidget::itemExpanded, &tree, [this](QTreeWidgetItem *item) {
        if (!item->parent())
            LoadGroup(item);
    });
}

TTreeFiles::~TTreeFiles() { QObject::disconnect(expandConnection_); }

void TTreeFiles::MigrateTreeFile() { ::MigrateTreeFile(DataPath()); }

// Before the first LoadTree this is the data path; afterwards it is the folder the tree was loaded
// from, so saves go back to that folder.
std::string TTreeFiles::DataFolder() const { return loadedFrom_.empty() ? DataPath() : loadedFrom_; }

void TTreeFiles::LoadTree()
{
    loadedFrom_ = DataPath();
    std::vector<std::string> lines;
    // Both calls fill the same vector, which LoadGroupList turns into the top-level groups.
    ReadTextLines(SystemGroupListName(loadedFrom_), lines);
    ReadTextLines(UserGroupListName(loadedFrom_), lines);
    // Only with the "chs" language is one more group line added, of the manual-update kind and
    // captioned with a message text.
    if (CurLng() == "chs")
        lines.push_back("11/-1/" + std::to_string(ManualUpdateGroupKind) + "/" + Msg(ManualUpdateMessage) + "=");
    tree_.LoadGroupList(lines);
}

int TTreeFiles::ReloadTree(int rootIndex, int nodeIndex, TRadioTreeNode **playing)
{
    // Cleared first, so it stays null when there is no node at nodeIndex or that node is no
    // station.
    if (playing)
        *playing = nullptr;
    LoadTree();
    // The root group is loaded before nodeIndex is looked up, so the stations in its subtree exist
    // to be found.
    if (QTreeWidgetItem *root = tree_.NodeAt(rootIndex))
        LoadGroup(root);
    if (TRadioTreeNode *node = tree_.NodeAt(nodeIndex); node && TRadioTreeView::IsStation(node)) {
        tree_.setCurrentItem(node);
        node->setExpanded(true);
        tree_.scrollToItem(node);
        if (playing)
            *playing = node;
    }
    const int count = tree_.NodeCount();
    tree_.setEnabled(count > 0);
    return count;
}

std::string TTreeFiles::GroupFileName(QTreeWidgetItem *group) const
{
    std::string name;
    TRadioTreeView::GroupKindOf(group, &name);
    return GroupFilePath(DataFolder(), name);
}

void TTreeFiles::LoadGroup(QTreeWidgetItem *item)
{
    // Any node loads its top-level ancestor. A group that is already loaded returns at once, so
    // repeated expansions read its file only once.
    TRadioTreeNode *group = TRadioTreeView::RootOf(item);
    if (!group || TRadioTreeView::IsLoaded(group))
        return;
    const std::string fileName = GroupFileName(group);
    // A missing file is not an error; the group stays empty and loses its expand indicator.
    if (!fileName.empty() && access(fileName.c_str(), F_OK) == 0) {
        TWaitCursor wait;
        tree_.LoadSubtreeFile(fileName, group);
    }
    group->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Set on every load, so the station menus are rebuilt to show the new nodes.
    MenuRebuild = true;
}

void TTreeFiles::LoadAllGroups()
{
    for (int i = 0; i < tree_.topLevelItemCount(); ++i)
        LoadGroup(tree_.topLevelItem(i));
}

void TTreeFiles::SaveGroupLists()
{
    const std::string dataPath = DataFolder();
    std::vector<std::string> lines, systemLines, userLines;
    tree_.SaveGroupList(lines);
    SplitGroupLists(lines, systemLines, userLines);
    WriteTextLines(SystemGroupListName(dataPath), systemLines);
    WriteTextLines(UserGroupListName(dataPath), userLines);
}

bool TTreeFiles::SaveGroupFile(QTreeWidgetItem *group)
{
    // Unloaded groups are never written, because their nodes were never read and writing them
    // would wipe their files.
    if (!group || group->parent() || !TRadioTreeView::IsLoaded(group))
        return false;
    const int kind = TRadioTreeView::GroupKindOf(group);
    if (IsLockedGroupKind(kind) || kind == ManualUpdateGroupKind)
        return false;
    const std::string fileName = GroupFileName(group);
    return !fileName.empty() && tree_.SaveSubtreeFile(fileName, group);
}

void TTreeFiles::SaveTree()
{
    if (Changed) {
        SaveGroupLists();
        const std::string dataPath = DataFolder();
        std::vector<std::string> inUse;
        for (int i = 0; i < tree_.topLevelItemCount(); ++i)
            inUse.push_back(GroupFileName(tree_.topLevelItem(i)));
        // inUse holds the full paths of the groups that remain, compared here with each queued
        // name turned into a path.
        for (const auto &name : FilesToDelete) {
            // Another group may still name the same file.
            const std::string path = GroupFilePath(dataPath, name);
            if (!path.empty() && std::find(inUse.begin(), inUse.end(), path) == inUse.end())
                std::remove(path.c_str());
        }
        FilesToDelete.clear();
    }
    for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree_.topLevelItem(i);
        const int kind = TRadioTreeView::GroupKindOf(group);
        // The recent and favourites groups can be written on their own flags, while Changed writes
        // every group.
        if ((kind == RecentGroupKind && RecentChanged) || (kind == FavoritesGroupKind && FavoritesChanged) || Changed)
            SaveGroupFile(group); // write errors leave the old file; nothing to tell the user
    }
    Changed = false;
    RecentChanged = false;
    FavoritesChanged = false;
}

void TTreeFiles::DeleteNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // Only top-level nodes own a group file, so only their names are queued. The file is removed
    // at the next SaveTree, since Changed is set below.
    if (!node->parent()) {
        std::string name;
        TRadioTreeView::GroupKindOf(node, &name);
        if (!name.empty())
            FilesToDelete.push_back(name);
    }
    delete node;
    Changed = true;
}

std::string TTreeFiles::NewUserGroupFileName() const
{
    std::vector<std::string> taken;
    for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
        std::string name;
        TRadioTreeView::GroupKindOf(tree_.topLevelItem(i), &name);
        taken.push_back(std::move(name));
    }
    // Every top-level group's name, empty ones included, is passed as taken.
    return ::NewUserGroupFileName(taken);
}

TTreePosition TTreeFiles::RootIndexOf(QTreeWidgetItem *playing)
{
    TTreePosition position;
    TRadioTreeNode *root = TRadioTreeView::RootOf(playing);
    if (!root)
        return position;
    // A root that is not in a widget counts as index 0.
    position.RootIndex = root->treeWidget() ? root->treeWidget()->indexOfTopLevelItem(root) : 0;
    // A group itself playing maps to its own place, not to its first child.
    position.NodeIndex = position.RootIndex;
    if (playing == root)
        return position;
    // Adds one for each descendant up to and including playing. Example: playing is the second
    // descendant of the group at index 2, so NodeIndex is 4.
    ForEachDescendant(root, [&](const QTreeWidgetItem *child, int) {
        ++position.NodeIndex;
        return child != playing;
    });
    return position;
}
