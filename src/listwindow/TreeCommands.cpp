/*
 * Carries out the station tree's commands on the QTreeWidget items of the tree view. TTreeCommands
 * keeps the view in tree_ and a files_ object that reads top-level groups on demand and holds the
 * flags for saving. Most commands load a group through files_ before they read its children. The
 * class also holds pointers to particular items (playing_, copied_, found_, and the merge source
 * and target), and these must be cleared through ForgetNodesIn before any subtree that contains
 * them is deleted. generation_ grows with every structural change, and the station menus compare
 * it to decide whether to rebuild.
 */
#include "listwindow/TreeCommands.h"

#include "listwindow/RadioTreeViewU.h"
#include "stations/TreeFileFormat.h"

#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The recent-stations group keeps at most this many entries; the oldest are dropped from its end.
constexpr int MaxRecentCount = 100;
// Group kinds in this closed range are editable below the top level only; see IsEditableNode.
constexpr int EditableKindLow = -99, EditableKindHigh = -51;
// The same property name as the free BuildStationMenu uses to record the generation on a menu.
const char *const MenuGenerationProperty = "orvaneTreeGeneration";

int RootKind(const QTreeWidgetItem *item)
{
    // The result is the group kind of the item's top-level ancestor. The const_cast is needed
    // because RootOf takes a non-const item.
    return TRadioTreeView::GroupKindOf(TRadioTreeView::RootOf(const_cast<QTreeWidgetItem *>(item)));
}

// Nodes nobody may put anything into: locked groups and the manual update
// node, which is never saved.
bool IsClosedNode(const QTreeWidgetItem *item)
{
    return IsLockedNode(item) || RootKind(item) == ManualUpdateGroupKind;
}

// A sub-group is any non-station node below the top level, so top-level groups do not count.
bool IsSubgroup(const QTreeWidgetItem *item) { return item->parent() && !TRadioTreeView::IsStation(item); }

// A group's top-level ancestor holds group data; every other group has a
// place below the top level.
TRadioTreeNode *CopyOfNode(const QTreeWidgetItem *item)
{
    const TRadioTreeNode *node = TRadioTreeView::Node(item);
    // Only the node's own fields are copied, not its children; callers that copy subtrees add the
    // children themselves.
    return new TRadioTreeNode(node->Caption(), node->ImageIndex(), node->StateIndex(), node->Number());
}

const std::string &CaptionOf(const QTreeWidgetItem *item) { return TRadioTreeView::Node(item)->Caption(); }

// Only direct children are searched, and both the number and the caption must match; the first
// such child is returned.
QTreeWidgetItem *ChildWith(const QTreeWidgetItem *parent, int number, const std::string &caption)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        const TRadioTreeNode *child = TRadioTreeView::Node(parent->child(i));
        if (child->Number() == number && child->Caption() == caption)
            return parent->child(i);
    }
    return nullptr;
}

void ExpandParents(QTreeWidgetItem *item)
{
    // Only the ancestors are opened, not the item itself. A null item opens nothing.
    for (QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        p->setExpanded(true);
}

std::vector<QTreeWidgetItem *> Descendants(QTreeWidgetItem *node)
{
    std::vector<QTreeWidgetItem *> list;
    // Collects every node below node, not node itself, with parents before their children;
    // MergeWalk and CopySubtree depend on that order.
    ForEachDescendant(node, [&](const QTreeWidgetItem *child, int) {
        list.push_back(const_cast<QTreeWidgetItem *>(child));
        return true;
    });
    return list;
}

// Top-level groups never carry "=" in their captions: the group list would
// read the rest as the group's file name.
std::string GroupCaption(std::string name, bool topLevel)
{
    // Example: a new top-level group "Jazz=Live" is stored as "Jazz Live"; sub-group captions keep
    // the '='.
    if (topLevel)
        std::replace(name.begin(), name.end(), '=', ' ');
    return name;
}

} // namespace

// A null item counts as not locked.
bool IsLockedNode(const QTreeWidgetItem *item) { return item && IsLockedGroupKind(RootKind(item)); }

bool IsEditableNode(const QTreeWidgetItem *item)
{
    if (!item)
        return false;
    const int kind = RootKind(item);
    // User groups are editable from their top-level node downward. Kinds -99 to -51 are editable
    // only below the top level. For example, a top-level group of kind -70 cannot be renamed, but
    // its sub-groups can.
    return IsUserGroupKind(kind) || (item->parent() && kind >= EditableKindLow && kind <= EditableKindHigh);
}

bool IsInSubtree(const QTreeWidgetItem *item, const QTreeWidgetItem *ancestor)
{
    // An item counts as inside its own subtree. A null item or a null ancestor gives false.
    for (const QTreeWidgetItem *p = item; p && ancestor; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

TTreeCommands::TTreeCommands(TRadioTreeView &tree) : tree_(tree), files_(tree) {}

void TTreeCommands::MarkChanged()
{
    // Marks the tree for saving and invalidates the menus. Changes that need no saving only
    // increase generation_.
    files_.Changed = true;
    ++generation_;
}

// --- Node bookkeeping ------------------------------------------------------------

void TTreeCommands::SetPlayingColor(const QColor &color)
{
    playingColor_ = color;
    // Setting the same item again repaints it in the new colour.
    SetPlaying(playing_);
}

void TTreeCommands::SetPlaying(QTreeWidgetItem *item)
{
    // The old item loses its colour first, so at most one item is coloured. A null item clears the
    // colour.
    if (playing_)
        playing_->setData(0, Qt::ForegroundRole, QVariant());
    playing_ = item;
    if (playing_)
        playing_->setData(0, Qt::ForegroundRole, playingColor_);
}

void TTreeCommands::NodesChanging()
{
    // Any change to the items while a merge runs makes MergeWalk stop and start over.
    if (merge_.Running)
        merge_.Disturbed = true;
}

void TTreeCommands::ForgetNodesIn(QTreeWidgetItem *item)
{
    NodesChanging();
    // Example: deleting a group that holds the playing station sets playing_ to null, so nothing
    // points at a deleted item.
    for (QTreeWidgetItem **held : {&playing_, &copied_, &found_, &merge_.Source, &merge_.Target})
        if (IsInSubtree(*held, item))
            *held = nullptr;
}

void TTreeCommands::DeleteForgetting(QTreeWidgetItem *item)
{
    ForgetNodesIn(item);
    // The pointers are cleared before the delete, so none of them refers to a freed item.
    files_.DeleteNode(item);
    ++generation_;
}

int TTreeCommands::ReloadTree(int rootIndex, int nodeIndex)
{
    NodesChanging();
    // A reload replaces every item, so all held pointers are dropped at once, and the cut mark
    // goes with copied_.
    playing_ = copied_ = found_ = merge_.Source = merge_.Target = nullptr;
    cutMark_ = false;
    TRadioTreeNode *playing = nullptr;
    // The new playing item comes back through the out parameter, and the caller gets the returned
    // count unchanged.
    const int count = files_.ReloadTree(rootIndex, nodeIndex, &playing);
    SetPlaying(playing);
    ++generation_;
    return count;
}

// --- Walking ------------------------------------------------------------------------

QTreeWidgetItem *TTreeCommands::NextNode(QTreeWidgetItem *item, bool loadGroups)
{
    // An unread top-level group is loaded before its children are counted, so the walk can enter
    // it.
    if (loadGroups && !item->parent())
        files_.LoadGroup(item);
    if (item->childCount() > 0)
        return item->child(0);
    // Climbs until some ancestor has a next sibling. Example: after the last station of the last
    // sub-group of group A, the walk goes on with group B.
    for (QTreeWidgetItem *p = item; p; p = p->parent()) {
        QTreeWidgetItem *parent = p->parent();
        const int next = (parent ? parent->indexOfChild(p) : tree_.indexOfTopLevelItem(p)) + 1;
        if (next < (parent ? parent->childCount() : tree_.topLevelItemCount()))
            return parent ? parent->child(next) : tree_.topLevelItem(next);
    }
    return nullptr;
}

QTreeWidgetItem *TTreeCommands::PrevNode(QTreeWidgetItem *item, bool loadGroups)
{
    QTreeWidgetItem *parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : tree_.indexOfTopLevelItem(item);
    // The first child steps back to its parent. The first top-level item has no parent and gives
    // nullptr, which ends a backward walk.
    if (index == 0)
        return parent;
    QTreeWidgetItem *node = parent ? parent->child(index - 1) : tree_.topLevelItem(index - 1);
    // Only a top-level node can be unread; deeper nodes belong to a group that is already loaded.
    if (loadGroups && !node->parent())
        files_.LoadGroup(node);
    // Goes down to the deepest last descendant, which comes just before item in pre-order.
    while (node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

QTreeWidgetItem *TTreeCommands::LastNode(bool loadGroups)
{
    const int count = tree_.topLevelItemCount();
    if (count == 0)
        return nullptr;
    QTreeWidgetItem *node = tree_.topLevelItem(count - 1);
    if (loadGroups)
        files_.LoadGroup(node);
    // Same descent as in PrevNode, starting from the last top-level group.
    while (node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

// --- Playing --------------------------------------------------------------------------

int TTreeCommands::PlayStation(TPlayMode mode)
{
    // An empty tree plays nothing and returns 0.
    if (tree_.topLevelItemCount() == 0)
        return 0;
    QTreeWidgetItem *candidate = nullptr;
    auto openGroup = [&](QTreeWidgetItem *group) {
        files_.LoadGroup(group);
        group->setExpanded(true);
    };
    if (mode == pmSelected) {
        candidate = tree_.currentItem();
    } else if (mode == pmNext) {
        QTreeWidgetItem *start;
        // Nothing playing, or the last node playing, wraps around to the first top-level group.
        if (!playing_ || playing_ == LastNode(false)) {
            start = tree_.topLevelItem(0);
            tree_.scrollToTop();
        } else if (TRadioTreeView::IsStation(playing_)) {
            start = NextNode(playing_, true);
        } else {
            // A playing group is opened and the walk starts on it; the loop then goes into its
            // first child.
            openGroup(playing_);
            start = playing_;
        }
        // Groups passed on the way are loaded and opened, so the station that is found has loaded
        // and expanded parents.
        for (QTreeWidgetItem *n = start; n && !candidate; n = NextNode(n, true)) {
            if (TRadioTreeView::IsStation(n))
                candidate = n;
            else
                openGroup(n);
        }
    } else {
        QTreeWidgetItem *start;
        // Nothing playing, or the first top-level group playing, wraps around to the last node of
        // the tree.
        if (playing_ && playing_ != tree_.topLevelItem(0)) {
            if (TRadioTreeView::IsStation(playing_)) {
                start = PrevNode(playing_, true);
            } else {
                openGroup(playing_);
                start = playing_;
            }
        } else {
            start = LastNode(true);
            ExpandParents(start);
            tree_.scrollToBottom();
        }
        for (QTreeWidgetItem *n = start; n && !candidate; n = PrevNode(n, true)) {
            if (TRadioTreeView::IsStation(n)) {
                candidate = n;
            } else {
                openGroup(n);
                // Each group opened on the way back moves the scroll bar up one step, following
                // the walk backwards.
                tree_.verticalScrollBar()->setValue(tree_.verticalScrollBar()->value() - 1);
            }
        }
    }
    // SetPlaying runs even with no candidate, which clears the old colour. In pmSelected mode a
    // selected group gets the colour but plays nothing.
    SetPlaying(candidate);
    if (!candidate || !TRadioTreeView::IsStation(candidate))
        return 0;
    ExpandParents(candidate);
    ScrollToPlaying();
    AddRecent(candidate);
    // The station's ID is returned; 0 means nothing was played.
    return TRadioTreeView::StationIdOf(candidate);
}

void TTreeCommands::ScrollToPlaying()
{
    // The view scrolls only when the playing row is not fully visible.
    const QRect row = tree_.visualItemRect(playing_);
    if (!tree_.viewport()->rect().contains(row))
        tree_.scrollToItem(playing_, QAbstractItemView::PositionAtCenter);
}

void TTreeCommands::AddRecent(QTreeWidgetItem *station)
{
    QTreeWidgetItem *recent = nullptr;
    for (int i = 0; i < tree_.topLevelItemCount() && !recent; ++i)
        if (TRadioTreeView::GroupKindOf(tree_.topLevelItem(i)) == RecentGroupKind)
            recent = tree_.topLevelItem(i);
    // Nothing happens without a recent group, or when the station already lies inside it.
    if (!recent || TRadioTreeView::RootOf(station) == recent)
        return;
    // Loaded first, so that the newest is first and no station is listed twice
    // whether or not the group was opened before.
    files_.LoadGroup(recent);
    const int id = TRadioTreeView::StationIdOf(station);
    auto remove = [this](QTreeWidgetItem *item) {
        ForgetNodesIn(item);
        delete item;
    };
    // The loop runs backwards so that removing a child does not shift the children not yet
    // checked.
    for (int i = recent->childCount() - 1; i >= 0; --i)
        if (TRadioTreeView::IsStation(recent->child(i)) && TRadioTreeView::StationIdOf(recent->child(i)) == id)
            remove(recent->child(i));
    TRadioTreeNode *node = CopyOfNode(station);
    recent->insertChild(0, node);
    // Example: with 100 entries, inserting the new one gives 101, and the last entry is removed.
    while (recent->childCount() > MaxRecentCount)
        remove(recent->child(recent->childCount() - 1));
    files_.RecentChanged = true;
    ++generation_;
}

// --- Copy, cut, paste, merge, move ---------------------------------------------

QTreeWidgetItem *TTreeCommands::NewGroupOrSubgroup(QTreeWidgetItem *parent, int index, const std::string &caption,
                                                   int image, int number)
{
    QTreeWidgetItem *node;
    if (parent) {
        // A sub-group takes the caller's image and number, with state index -1.
        node = new TRadioTreeNode(GroupCaption(caption, false), image, -1, number);
        parent->insertChild(index, node);
    } else {
        // A top-level group gets the next free image index and group data of the form "kind,file
        // name" for a new user-group file.
        node = new TRadioGroupNode(GroupCaption(caption, true), tree_.NextTopLevelImageIndex(), -1,
                                   std::to_string(NewUserGroupKind) + "," + files_.NewUserGroupFileName());
        tree_.insertTopLevelItem(index, node);
    }
    return node;
}

QTreeWidgetItem *TTreeCommands::CopySubtree(QTreeWidgetItem *source, QTreeWidgetItem *target)
{
    // A copy into its own subtree is refused. Copying a node onto itself is allowed only in the
    // cases checked below.
    if (!source || (target && target != source && IsInSubtree(target, source)))
        return nullptr;
    if (target == source && source->isExpanded())
        return nullptr;
    files_.LoadGroup(source);
    if (target)
        files_.LoadGroup(target);
    // Trace of a node copied onto itself: it is collapsed and has children, so into is false and
    // the copy is placed just before the original.
    if (target == source && source->childCount() == 0)
        return nullptr;

    QTreeWidgetItem *parent = nullptr;
    int index = tree_.topLevelItemCount();
    auto before = [&](QTreeWidgetItem *t) {
        parent = t->parent();
        index = parent ? parent->indexOfChild(t) : tree_.indexOfTopLevelItem(t);
    };
    auto inside = [&](QTreeWidgetItem *t) {
        parent = t;
        index = t->childCount();
    };
    if (target) { // without one: the end of the top level
        // Example: a station dropped on a collapsed top-level group goes inside it, while a group
        // dropped there goes before it.
        const bool into = !TRadioTreeView::IsStation(target) &&
                          (target->isExpanded() || target->childCount() == 0 ||
                           (!target->parent() && TRadioTreeView::IsStation(source)));
        into ? inside(target) : before(target);
    }
    const TRadioTreeNode *s = TRadioTreeView::Node(source);
    // A top-level source copied below the top level becomes a sub-group with image 1. Without a
    // parent the copy is a new top-level group, and the image is not used.
    QTreeWidgetItem *copy = source->parent() ? NewGroupOrSubgroup(parent, index, s->Caption(), s->ImageIndex(), s->Number())
                                             : NewGroupOrSubgroup(parent, index, s->Caption(), 1, -1);
    std::vector<QTreeWidgetItem *> parents{copy};
    ForEachDescendant(source, [&](const QTreeWidgetItem *child, int depth) {
        // parents[d] is the copy at depth d. Example: a depth-1 child shrinks the stack to [copy]
        // and goes under copy; its depth-2 child keeps both entries and goes under that node.
        parents.resize(static_cast<size_t>(depth));
        TRadioTreeNode *node = CopyOfNode(child);
        parents.back()->addChild(node);
        parents.push_back(node);
        return true;
    });
    // Only the generation changes here; callers decide whether to mark the tree for saving.
    ++generation_;
    return copy;
}

void TTreeCommands::Copy(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Copy only remembers the item; nothing is copied until Paste or Merge.
    copied_ = item;
    cutMark_ = false;
}

void TTreeCommands::Cut(QTreeWidgetItem *item)
{
    // A cut item stays in the tree until a paste or merge succeeds.
    if (!IsRemovable(item))
        return;
    copied_ = item;
    cutMark_ = true;
}

QTreeWidgetItem *TTreeCommands::Paste(QTreeWidgetItem *target)
{
    if (!copied_ || !target || IsClosedNode(target))
        return nullptr;
    QTreeWidgetItem *copy = CopySubtree(copied_, target);
    // The cut source is deleted only after the copy exists, and only if it is still removable.
    if (copy && cutMark_) {
        if (IsRemovable(copied_))
            DeleteForgetting(copied_);
        copied_ = nullptr;
    }
    cutMark_ = false;
    if (copy) {
        MarkChanged();
        tree_.setCurrentItem(copy);
    }
    return copy;
}

namespace {

bool CanMerge(QTreeWidgetItem *source, QTreeWidgetItem *target)
{
    // The target must be a group that is open to additions and that does not lie inside the
    // source.
    return source && target && !IsInSubtree(target, source) && !TRadioTreeView::IsStation(target) &&
           !IsClosedNode(target);
}

} // namespace

bool TTreeCommands::Merge(QTreeWidgetItem *target, const std::function<bool()> &cancelled)
{
    QTreeWidgetItem *source = copied_;
    // A merge already running makes this call return false, so a reentrant call cannot start a
    // second one.
    if (merge_.Running || !CanMerge(source, target))
        return false;
    files_.LoadGroup(source);
    files_.LoadGroup(target);
    // The aggregate order is Source, Target, Running, Disturbed, as the later reads of merge_
    // show.
    merge_ = {source, target, true, false};
    TMergeEnd end;
    do {
        merge_.Disturbed = false;
        end = MergeWalk(cancelled);
    } while (end == meDisturbed && merge_.Source == copied_ && CanMerge(merge_.Source, merge_.Target));
    // ForgetNodesIn sets merge_.Source to null if the source was deleted meanwhile, and then the
    // source is not kept.
    const bool sourceKept = merge_.Source && merge_.Source == copied_;
    merge_ = {};
    if (sourceKept) {
        // A cut source is deleted only after a complete merge; a cancelled merge keeps it.
        if (cutMark_ && end == meDone) {
            if (IsRemovable(source))
                DeleteForgetting(source);
            copied_ = nullptr;
        }
        cutMark_ = false;
    }
    // The tree is marked even after a cancel, because nodes may already have been added.
    MarkChanged();
    return end == meDone;
}

TTreeCommands::TMergeEnd TTreeCommands::MergeWalk(const std::function<bool()> &cancelled)
{
    // The walk is fixed before it starts: nodes merged into the source's own
    // subtree (when the target holds the source) are not walked again.
    std::vector<std::pair<QTreeWidgetItem *, QTreeWidgetItem *>> merged{{merge_.Source, merge_.Target}};
    // Pre-order guarantees that each node's parent is already in merged, so the search below
    // always finds it.
    for (QTreeWidgetItem *node : Descendants(merge_.Source)) {
        if (cancelled && cancelled())
            return meCancelled;
        // Events ran: nodes of this walk may be gone or elsewhere.
        if (merge_.Disturbed)
            return meDisturbed;
        auto it = std::find_if(merged.begin(), merged.end(), [&](const auto &m) { return m.first == node->parent(); });
        QTreeWidgetItem *into = it->second;
        const TRadioTreeNode *n = TRadioTreeView::Node(node);
        // An existing child with the same number and caption is reused. Merging the same group
        // twice therefore adds nothing the second time.
        QTreeWidgetItem *same = ChildWith(into, n->Number(), n->Caption());
        if (!same) {
            same = new TRadioTreeNode(n->Caption(), n->ImageIndex(), n->StateIndex(), n->Number());
            into->addChild(same);
        }
        merged.emplace_back(node, same);
    }
    return meDone;
}

bool TTreeCommands::CanMove(QTreeWidgetItem *dragged, QTreeWidgetItem *target) const
{
    if (!dragged)
        return false;
    // A null target means the end of the top level, and only a top-level group can go there.
    if (!target)
        return !dragged->parent();
    if (IsInSubtree(target, dragged))
        return false;
    // Top-level groups are reordered only among themselves.
    if (!dragged->parent())
        return !target->parent();
    return !IsLockedNode(dragged) && !IsClosedNode(target);
}

bool TTreeCommands::MoveNode(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    if (!CanMove(dragged, target))
        return false;
    NodesChanging();
    if (!dragged->parent()) {
        tree_.takeTopLevelItem(tree_.indexOfTopLevelItem(dragged));
        // The target's index is read after the take. Example: with groups A, B, C, dragging A onto
        // C gives B, A, C.
        tree_.insertTopLevelItem(target ? tree_.indexOfTopLevelItem(target) : tree_.topLevelItemCount(), dragged);
    } else {
        // The target is loaded before its children are counted and before anything is added to it.
        files_.LoadGroup(target);
        // A station, or a collapsed sub-group with children, takes the node before itself. Any
        // other target, including a collapsed top-level group, takes it as its last child.
        const bool beforeTarget = TRadioTreeView::IsStation(target) ||
                                  (IsSubgroup(target) && target->childCount() > 0 && !target->isExpanded());
        QTreeWidgetItem *oldParent = dragged->parent();
        oldParent->takeChild(oldParent->indexOfChild(dragged));
        if (beforeTarget)
            target->parent()->insertChild(target->parent()->indexOfChild(target), dragged);
        else
            target->addChild(dragged);
    }
    MarkChanged();
    return true;
}

// --- Favourites ------------------------------------------------------------------

QTreeWidgetItem *TTreeCommands::FavoritesGroup() const
{
    for (int i = 0; i < tree_.topLevelItemCount(); ++i)
        if (TRadioTreeView::GroupKindOf(tree_.topLevelItem(i)) == FavoritesGroupKind)
            return tree_.topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem *TTreeCommands::AddFavorite(QTreeWidgetItem *item)
{
    QTreeWidgetItem *favorites = FavoritesGroup();
    // An item that already lies in the favourites is not added again.
    if (!item || (favorites && TRadioTreeView::RootOf(item) == favorites))
        return nullptr;
    // Opened first, so that a group lands inside the favourites rather than
    // beside them as a group of its own.
    if (favorites) {
        files_.LoadGroup(favorites);
        favorites->setExpanded(true);
    }
    // Without a favourites group, CopySubtree puts the copy at the end of the top level as a new
    // group.
    QTreeWidgetItem *copy = CopySubtree(item, favorites);
    if (!copy)
        return nullptr;
    files_.FavoritesChanged = true;
    if (!favorites)
        MarkChanged(); // a new group in the group list
    return copy;
}

bool TTreeCommands::RemoveFavorite(QTreeWidgetItem *item)
{
    QTreeWidgetItem *favorites = FavoritesGroup();
    // The favourites group itself cannot be removed, only removable items inside it.
    if (!item || !favorites || item == favorites || TRadioTreeView::RootOf(item) != favorites || !IsRemovable(item))
        return false;
    DeleteForgetting(item);
    files_.FavoritesChanged = true;
    return true;
}

// --- Adding, renaming, deleting --------------------------------------------------------

bool TTreeCommands::Delete(QTreeWidgetItem *item)
{
    if (!IsRemovable(item))
        return false;
    DeleteForgetting(item);
    return true;
}

QTreeWidgetItem *TTreeCommands::AddGroup(const std::string &name)
{
    QTreeWidgetItem *selected = tree_.currentItem();
    QTreeWidgetItem *node;
    // The node goes inside or beside the selection when it is below the top level, a loaded empty
    // top-level group, or expanded. Otherwise a new top-level group is made.
    if (selected && (selected->parent() || TRadioTreeView::IsLoaded(selected) && selected->childCount() == 0 ||
                     selected->isExpanded())) {
        if (IsClosedNode(selected))
            return nullptr;
        files_.LoadGroup(selected);
        QTreeWidgetItem *parent = selected;
        int index = selected->childCount();
        // A station, or a collapsed group with children, takes the new sub-group just before
        // itself.
        if (TRadioTreeView::IsStation(selected) || (!selected->isExpanded() && selected->childCount() > 0)) {
            parent = selected->parent();
            index = parent ? parent->indexOfChild(selected) : 0;
        }
        if (!parent)
            parent = selected; // a top-level group always takes the sub-group
        // std::min keeps the index within the parent's children.
        node = NewGroupOrSubgroup(parent, std::min(index, parent->childCount()), name, 1, -1);
    } else {
        // The new top-level group goes before the selected group, or at the end when nothing is
        // selected.
        node = NewGroupOrSubgroup(nullptr, selected ? tree_.indexOfTopLevelItem(selected) : tree_.topLevelItemCount(),
                                  name, 0, 0);
    }
    tree_.setCurrentItem(node);
    MarkChanged();
    return node;
}

bool TTreeCommands::RenameGroup(const std::string &name)
{
    QTreeWidgetItem *selected = tree_.currentItem();
    if (!IsEditableNode(selected) || TRadioTreeView::IsStation(selected))
        return false;
    // Only a top-level caption loses its '=' characters.
    TRadioTreeView::Node(selected)->SetCaption(GroupCaption(name, !selected->parent()));
    MarkChanged();
    return true;
}

bool TTreeCommands::AddStationNode(int id, const std::string &name)
{
    QTreeWidgetItem *selected = tree_.currentItem();
    if (!selected || IsClosedNode(selected))
        return false;
    QTreeWidgetItem *parent = selected;
    int index;
    // After a station the new node goes before it in the same parent; a group is loaded first and
    // takes it as its last child.
    if (TRadioTreeView::IsStation(selected)) {
        parent = selected->parent();
        index = parent->indexOfChild(selected);
    } else {
        files_.LoadGroup(selected);
        index = selected->childCount();
    }
    // A node with the same ID and caption already there is refused.
    if (ChildWith(parent, id, name))
        return false;
    auto *node = new TRadioTreeNode(name, 0, -1, id);
    parent->insertChild(index, node);
    tree_.setCurrentItem(node);
    MarkChanged();
    // The tree is saved right away, not left for a later save.
    files_.SaveTree();
    return true;
}

namespace {

// Every station node with the ID in groups that are not locked, in pre-order.
std::vector<QTreeWidgetItem *> StationNodes(TRadioTreeView &tree, TTreeFiles &files, int id)
{
    std::vector<QTreeWidgetItem *> found;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree.topLevelItem(i);
        // Closed groups are skipped, and every other group is loaded, so this may read all group
        // files.
        if (IsClosedNode(group))
            continue;
        files.LoadGroup(group);
        for (QTreeWidgetItem *node : Descendants(group))
            if (TRadioTreeView::IsStation(node) && TRadioTreeView::StationIdOf(node) == id)
                found.push_back(node);
    }
    return found;
}

} // namespace

void TTreeCommands::RenameStationNodes(int id, const std::string &name)
{
    for (QTreeWidgetItem *node : StationNodes(tree_, files_, id))
        TRadioTreeView::Node(node)->SetCaption(name);
    // The tree is marked and saved even when no node had the ID.
    MarkChanged();
    files_.SaveTree();
}

void TTreeCommands::DeleteStationNodes(int id)
{
    const std::vector<QTreeWidgetItem *> nodes = StationNodes(tree_, files_, id);
    // Backwards, so that a node inside another doomed node goes first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        DeleteForgetting(*it);
    // When no node was found, the tree is still saved but not marked as changed.
    if (!nodes.empty())
        MarkChanged();
    files_.SaveTree();
}

// --- Sorting and expanding ------------------------------------------------------------

namespace {

void SortChildren(QTreeWidgetItem *parent)
{
    // The children are taken out and put back in order. The stable sort keeps equal captions in
    // their old order, and the comparison follows the user's locale.
    QList<QTreeWidgetItem *> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return QString::fromStdString(CaptionOf(a)).localeAwareCompare(QString::fromStdString(CaptionOf(b))) < 0;
    });
    parent->addChildren(children);
}

void SortRecursively(QTreeWidgetItem *node)
{
    SortChildren(node);
    // The descendants are collected before sorting; sorting only reorders siblings, so the list
    // holds the same nodes.
    for (QTreeWidgetItem *child : Descendants(node))
        SortChildren(child);
}

} // namespace

void TTreeCommands::Sort(QTreeWidgetItem *item)
{
    if (!item)
        return;
    files_.LoadGroup(item);
    SortChildren(item);
    // A locked group is sorted for display only and is not marked for saving.
    if (!IsLockedNode(item))
        MarkChanged();
}

void TTreeCommands::SortSubtree(QTreeWidgetItem *item)
{
    if (!item)
        return;
    files_.LoadGroup(item);
    SortRecursively(item);
    // Only the generation changes, so the menus rebuild but nothing is marked for saving.
    ++generation_;
}

void TTreeCommands::SortAll()
{
    // The top level is the invisible root's children.
    SortRecursively(tree_.invisibleRootItem());
    // Whether to mark the tree depends only on the current item.
    if (!IsLockedNode(tree_.currentItem()))
        MarkChanged();
}

void TTreeCommands::ExpandSubtree(QTreeWidgetItem *item)
{
    if (!item)
        return;
    files_.LoadGroup(item);
    // The group is loaded first, so the expansion reaches its children.
    tree_.expandRecursively(tree_.indexFromItem(item));
}

void TTreeCommands::CollapseSubtree(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Painting is off while many rows collapse, so the view repaints once.
    tree_.setUpdatesEnabled(false);
    item->setExpanded(false);
    for (QTreeWidgetItem *node : Descendants(item))
        node->setExpanded(false);
    tree_.setUpdatesEnabled(true);
}

void TTreeCommands::ExpandAll()
{
    // Every group is read first, so that every group has children to expand.
    files_.LoadAllGroups();
    tree_.setUpdatesEnabled(false);
    tree_.expandAll();
    tree_.setUpdatesEnabled(true);
}

// --- Search -------------------------------------------------------------------------

bool TTreeCommands::FindInTree(const std::string &text, TFindDirection direction, bool matchCase, bool exact)
{
    if (text.empty() || tree_.topLevelItemCount() == 0)
        return false;
    const bool down = direction == fdDown;
    QTreeWidgetItem *selected = tree_.currentItem();
    QTreeWidgetItem *node;
    if (selected) {
        files_.LoadGroup(selected);
        // The search starts after or before the selected node and stops at the end of the tree
        // without wrapping.
        node = down ? NextNode(selected, true) : PrevNode(selected, true);
    } else {
        node = down ? tree_.topLevelItem(0) : LastNode(true);
    }
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString wanted = QString::fromStdString(text);
    for (; node; node = down ? NextNode(node, true) : PrevNode(node, true)) {
        const QString caption = QString::fromStdString(CaptionOf(node));
        // An exact match compares the whole caption, and a loose match looks for a substring; both
        // follow matchCase.
        if (exact ? caption.compare(wanted, cs) == 0 : caption.contains(wanted, cs)) {
            // found_ is cleared by ForgetNodesIn if its subtree is deleted later.
            found_ = node;
            ExpandParents(node);
            tree_.setCurrentItem(node);
            return true;
        }
    }
    return false;
}

// --- Menus and channels ------------------------------------------------------------------

namespace {

void AddMenuNode(QMenu *menu, QTreeWidgetItem *item, const std::function<void(int)> &onStation)
{
    const QString caption = QString::fromStdString(CaptionOf(item)).replace('&', "&&");
    if (item->childCount() > 0) {
        QMenu *sub = menu->addMenu(caption);
        for (int i = 0; i < item->childCount(); ++i)
            AddMenuNode(sub, item->child(i), onStation);
        return;
    }
    QAction *action = menu->addAction(caption);
    if (!TRadioTreeView::IsStation(item))
        return; // an empty group: nothing to play
    // Only stations carry data, so a caller listening to the whole menu can
    // play whatever entry has it.
    const int tag = TRadioTreeView::StationIdOf(item);
    action->setData(tag);
    if (onStation)
        QObject::connect(action, &QAction::triggered, menu, [onStation, tag] { onStation(tag); });
}

} // namespace

void TTreeCommands::BuildStationMenu(QMenu *menu, const std::function<void(int id)> &onStation)
{
    // The files' MenuRebuild flag forces a rebuild by moving the generation on.
    if (files_.MenuRebuild) {
        files_.MenuRebuild = false;
        ++generation_;
    }
    // A non-empty menu built at the current generation is kept as it is.
    if (!menu->isEmpty() && menu->property(MenuGenerationProperty).toUInt() == generation_)
        return;
    menu->clear();
    qDeleteAll(menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    for (int i = 0; i < tree_.topLevelItemCount(); ++i)
        AddMenuNode(menu, tree_.topLevelItem(i), onStation);
    menu->setProperty(MenuGenerationProperty, generation_);
}

std::vector<TTreeCommands::TChannel> TTreeCommands::ChannelsFromTree()
{
    std::vector<TChannel> channels;
    for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree_.topLevelItem(i);
        // Only the first channels group is read; the loop stops after it.
        if (TRadioTreeView::GroupKindOf(group) != ChannelsGroupKind)
            continue;
        files_.LoadGroup(group);
        for (int n = 0; n < group->childCount(); ++n)
            channels.push_back({TRadioTreeView::StationIdOf(group->child(n)), CaptionOf(group->child(n))});
        break;
    }
    return channels;
}
