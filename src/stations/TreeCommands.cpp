/*
 * Carries out the station list's commands on a station tree that this class owns, with `files_`
 * loading group content lazily and saving it. Most walks and edits call `files_.LoadGroup` on a
 * group before they read its children, then change the tree only through `tree_` (Insert, Remove,
 * Move, SetExpanded, SetCaption). The class listens to its own tree: any node pointer it holds
 * (copied, found, the ends of a merge) is cleared when its subtree leaves, moves and removals flag
 * a running merge as disturbed, and every notification bumps `generation_`. The kind of a node's
 * top-level ancestor decides whether it is locked, closed or editable, and registered guards can
 * further keep nodes from being removed. Edits that must be saved call MarkChanged, while the
 * station editor's operations also save at once.
 */
#include "stations/TreeCommands.h"

#include "stations/TreeFileFormat.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace {

// Cap on the recently played group; AddRecent trims from the end after each insert.
constexpr int MaxRecentCount = 100;
// Inclusive range of root group kinds whose content, below the top level, is editable.
constexpr int EditableKindLow = -99, EditableKindHigh = -51;

// Kind of the node's top-level ancestor, or -1 when Root() yields null; `node` must not be null.
int RootKind(const TStationNode *node)
{
    const TStationNode *root = node->Root();
    return root ? root->GroupKind() : -1;
}

// Nodes nobody may put anything into: locked groups and the manual update
// node, which is never saved.
bool IsClosedNode(const TStationNode *node)
{
    return IsLockedNode(node) || RootKind(node) == ManualUpdateGroupKind;
}

// A group below the top level: neither a top-level group nor a station.
bool IsSubgroup(const TStationNode *node) { return !node->IsTopLevel() && !node->IsStation(); }

// Scans direct children only and returns the first whose number and caption both match; used to
// avoid duplicates.
TStationNode *ChildWith(const TStationNode *parent, int number, const std::string &caption)
{
    for (int i = 0; i < parent->ChildCount(); ++i) {
        TStationNode *child = parent->Child(i);
        if (child->Number() == number && child->Caption() == caption)
            return child;
    }
    return nullptr;
}

// Top-level groups never carry "=" in their captions: the group list would
// read the rest as the group's file name.
std::string GroupCaption(std::string name, bool topLevel)
{
    // For example "Rock=Pop" becomes "Rock Pop" at the top level, while a sub-group keeps
    // "Rock=Pop".
    if (topLevel)
        std::replace(name.begin(), name.end(), '=', ' ');
    return name;
}

// Caption as a QString for locale-aware sorting and case-aware search.
QString Text(const TStationNode *node) { return QString::fromStdString(node->Caption()); }

} // namespace

// Null is never locked.
bool IsLockedNode(const TStationNode *node) { return node && IsLockedGroupKind(RootKind(node)); }

bool IsEditableNode(const TStationNode *node)
{
    if (!node)
        return false;
    const int kind = RootKind(node);
    // A user-group root makes every node in it editable, the top-level group included; a root kind
    // in -99..-51 makes only nodes below the top level editable, e.g. the stations of a kind -60
    // group but not the group itself.
    return IsUserGroupKind(kind) || (!node->IsTopLevel() && kind >= EditableKindLow && kind <= EditableKindHigh);
}

// `files_` is built from `tree_`, which works because `tree_` is declared first; registering as
// listener is what keeps the held pointers and `generation_` current.
TTreeCommands::TTreeCommands() : files_(tree_) { tree_.AddListener(this); }

// Unregisters so the tree never calls into a destroyed listener.
TTreeCommands::~TTreeCommands() { tree_.RemoveListener(this); }

void TTreeCommands::MarkChanged()
{
    // `Changed` asks for a save at the next SaveTree; the generation bump tells menus to rebuild.
    files_.Changed = true;
    ++generation_;
}

// --- Node bookkeeping ------------------------------------------------------------

void TTreeCommands::NodeRemoving(TStationNode *node)
{
    ++generation_;
    if (merge_.Running)
        merge_.Disturbed = true;
    // Any held pointer for which IsIn(node) holds is cleared before the node goes, so no command
    // later follows a dangling pointer.
    for (TStationNode **held : {&copied_, &found_, &merge_.Source, &merge_.Target})
        if (*held && (*held)->IsIn(node))
            *held = nullptr;
}

void TTreeCommands::NodeMoving(TStationNode *, TStationNode *, int)
{
    // A move keeps nodes alive, so pointers stay; only a running merge's fixed walk becomes stale.
    ++generation_;
    if (merge_.Running)
        merge_.Disturbed = true;
}

void TTreeCommands::TreeResetting()
{
    ++generation_;
    if (merge_.Running)
        merge_.Disturbed = true;
    // A reset drops every held node at once, and a pending cut becomes nothing.
    copied_ = found_ = merge_.Source = merge_.Target = nullptr;
    cutMark_ = false;
}

// All removals here go through `files_`.
void TTreeCommands::DeleteNode(TStationNode *node) { files_.DeleteNode(node); }

int TTreeCommands::ReloadTree(int rootIndex, int nodeIndex) { return files_.ReloadTree(rootIndex, nodeIndex); }

// --- Walking ------------------------------------------------------------------------

void TTreeCommands::OpenGroup(TStationNode *group)
{
    // Loaded before expanding, so the opened group shows its content.
    files_.LoadGroup(group);
    tree_.SetExpanded(group, true);
}

void TTreeCommands::OpenParents(TStationNode *node)
{
    // Expands every ancestor up to, but not including, the invisible root; the node itself stays
    // as it is, and null does nothing.
    for (TStationNode *p = node ? node->Parent() : nullptr; p && p != tree_.Root(); p = p->Parent())
        tree_.SetExpanded(p, true);
}

// Pre-order successor: the first child, else the next sibling of the nearest ancestor that has
// one; null after the last node. With `loadGroups`, a top-level group is loaded first so its
// content is walked.
TStationNode *TTreeCommands::NextNode(TStationNode *node, bool loadGroups)
{
    if (loadGroups && node->IsTopLevel())
        files_.LoadGroup(node);
    if (node->ChildCount() > 0)
        return node->Child(0);
    for (TStationNode *p = node; p != tree_.Root(); p = p->Parent()) {
        const int next = p->Row() + 1;
        if (next < p->Parent()->ChildCount())
            return p->Parent()->Child(next);
    }
    return nullptr;
}

// Pre-order predecessor: the parent when `node` is a first child (null for the first top-level
// group), else the deepest last descendant of the previous sibling.
TStationNode *TTreeCommands::PrevNode(TStationNode *node, bool loadGroups)
{
    TStationNode *parent = node->Parent();
    const int index = node->Row();
    if (index == 0)
        return parent == tree_.Root() ? nullptr : parent;
    TStationNode *prev = parent->Child(index - 1);
    // Only a top-level previous sibling is loaded; deeper groups are walked with whatever children
    // they hold.
    if (loadGroups && prev->IsTopLevel())
        files_.LoadGroup(prev);
    while (prev->ChildCount() > 0)
        prev = prev->LastChild();
    return prev;
}

// Deepest last descendant of the last top-level group; null on an empty tree.
TStationNode *TTreeCommands::LastNode(bool loadGroups)
{
    TStationNode *node = tree_.Root()->LastChild();
    if (!node)
        return nullptr;
    if (loadGroups)
        files_.LoadGroup(node);
    while (node->ChildCount() > 0)
        node = node->LastChild();
    return node;
}

// --- Playing --------------------------------------------------------------------------

int TTreeCommands::PlayStation(TPlayMode mode)
{
    // An empty tree leaves the playing node untouched.
    if (tree_.TopCount() == 0)
        return 0;
    TStationNode *playing = tree_.Playing();
    TStationNode *candidate = nullptr;
    // The selected node is taken as is, even a group or null; SetPlaying below still applies it,
    // and 0 is returned.
    if (mode == pmSelected) {
        candidate = tree_.Selected();
    } else if (mode == pmNext) {
        TStationNode *start;
        // Wraps to the first top-level group when nothing plays or the last node plays;
        // LastNode(false) loads nothing for this check.
        if (!playing || playing == LastNode(false)) {
            start = tree_.Top(0);
        } else if (playing->IsStation()) {
            start = NextNode(playing, true);
        } else {
            OpenGroup(playing);
            start = playing;
        }
        // The first station in pre-order wins, and every group passed on the way is loaded and
        // expanded; running off the end leaves no candidate.
        for (TStationNode *n = start; n && !candidate; n = NextNode(n, true)) {
            if (n->IsStation())
                candidate = n;
            else
                OpenGroup(n);
        }
    } else {
        TStationNode *start;
        // Wraps to the tree's last node, with its ancestors opened, when nothing plays or the
        // first top-level group plays.
        if (playing && playing != tree_.Top(0)) {
            if (playing->IsStation()) {
                start = PrevNode(playing, true);
            } else {
                OpenGroup(playing);
                start = playing;
            }
        } else {
            start = LastNode(true);
            OpenParents(start);
        }
        for (TStationNode *n = start; n && !candidate; n = PrevNode(n, true)) {
            if (n->IsStation())
                candidate = n;
            else
                OpenGroup(n);
        }
    }
    // The playing mark moves even to null or a group.
    tree_.SetPlaying(candidate);
    if (!candidate || !candidate->IsStation())
        return 0;
    // Only a real station gets its ancestors opened and is filed as recent.
    OpenParents(candidate);
    AddRecent(candidate);
    return candidate->Number();
}

void TTreeCommands::AddRecent(TStationNode *station)
{
    TStationNode *recent = tree_.GroupOfKind(RecentGroupKind);
    // Nothing when there is no recent group or the station already lies in it, so playing from
    // that group does not reorder it.
    if (!recent || station->Root() == recent)
        return;
    // Loaded first, so that the newest is first and no station is listed twice
    // whether or not the group was opened before.
    files_.LoadGroup(recent);
    const int id = station->Number();
    // Every older entry with the same station number goes; walking backwards keeps the remaining
    // indices valid.
    for (int i = recent->ChildCount() - 1; i >= 0; --i)
        if (recent->Child(i)->IsStation() && recent->Child(i)->Number() == id)
            tree_.Remove(recent->Child(i));
    tree_.Insert(recent, 0, station->CopyNode());
    // Example: 100 entries plus the new one give 101, and the last is removed.
    while (recent->ChildCount() > MaxRecentCount)
        tree_.Remove(recent->LastChild());
    // Only the recent flag is set; the tree is not marked changed.
    files_.RecentChanged = true;
}

// --- Copy, cut, paste, merge, move ---------------------------------------------

TStationNode *TTreeCommands::NewGroupOrSubgroup(TStationNode *parent, int index, const std::string &caption,
                                                int image, int number)
{
    // With a parent: a plain sub-group node with the given image and number, its caption kept as
    // is.
    if (parent)
        return tree_.Insert(parent, index, std::make_unique<TStationNode>(GroupCaption(caption, false), image, -1,
                                                                          number));
    // Without one: a new user group whose image follows the top level's images, capped at
    // `imageCount_ - 1`; `image` and `number` are ignored here.
    return tree_.Insert(tree_.Root(), index,
                        TStationNode::NewGroup(GroupCaption(caption, true),
                                               tree_.NextTopLevelImageIndex(imageCount_ - 1), -1,
                                               std::to_string(NewUserGroupKind) + "," + files_.NewUserGroupFileName(),
                                               true));
}

TStationNode *TTreeCommands::CopySubtree(TStationNode *source, TStationNode *target)
{
    // Refused when the target lies inside the source, since the copy would land in what it copies;
    // the target being the source itself is allowed.
    if (!source || (target && target != source && target->IsIn(source)))
        return nullptr;
    // Copying a node onto itself works only while it is collapsed and, once loaded, has children;
    // the copy then goes just before it.
    if (target == source && source->Expanded())
        return nullptr;
    files_.LoadGroup(source);
    if (target)
        files_.LoadGroup(target);
    if (target == source && source->ChildCount() == 0)
        return nullptr;

    TStationNode *parent = nullptr; // the top level
    int index = tree_.TopCount();
    if (target) { // without one: the end of the top level
        // The target becomes the parent when it is an expanded or empty group, or a top-level
        // group receiving a station; otherwise the copy goes before the target among its siblings,
        // at the top level for a top-level target.
        const bool into = !target->IsStation() && (target->Expanded() || target->ChildCount() == 0 ||
                                                   (target->IsTopLevel() && source->IsStation()));
        if (into) {
            parent = target;
            index = target->ChildCount();
        } else {
            parent = target->IsTopLevel() ? nullptr : target->Parent();
            index = target->Row();
        }
    }
    // The copy is built apart and inserted whole, so the walk below never
    // meets its own new nodes.
    std::vector<std::unique_ptr<TStationNode>> children;
    std::vector<TStationNode *> parents;
    // Direct children come with depth 1; the stack is cut to depth - 1 so its back is the copy of
    // the current node's parent, e.g. depth 1 empties it and the copy becomes a top child, depth 2
    // keeps one entry.
    ForEachDescendant(source, [&](const TStationNode *child, int depth) {
        parents.resize(static_cast<size_t>(depth - 1));
        auto node = child->CopyNode();
        TStationNode *made = node.get();
        if (parents.empty())
            children.push_back(std::move(node));
        else
            parents.back()->Adopt(std::move(node));
        parents.push_back(made);
        return true;
    });
    // A copied top-level group becomes a sub-group with image 1 and number -1 under a parent, or a
    // new user group at the top level; other nodes keep image and number.
    TStationNode *copy = source->IsTopLevel() ? NewGroupOrSubgroup(parent, index, source->Caption(), 1, -1)
                                              : NewGroupOrSubgroup(parent, index, source->Caption(),
                                                                   source->ImageIndex(), source->Number());
    // All top children are inserted in one call, below the new node.
    tree_.Insert(copy, 0, std::move(children));
    return copy;
}

void TTreeCommands::Copy(TStationNode *node)
{
    if (!node)
        return;
    // Only the pointer is kept; the subtree is copied at paste time, so changes made meanwhile are
    // pasted too.
    copied_ = node;
    cutMark_ = false;
}

void TTreeCommands::Cut(TStationNode *node)
{
    if (!IsRemovable(node))
        return;
    copied_ = node;
    cutMark_ = true;
}

TStationNode *TTreeCommands::Paste(TStationNode *target)
{
    // Closed nodes never receive a paste.
    if (!copied_ || !target || IsClosedNode(target))
        return nullptr;
    TStationNode *copy = CopySubtree(copied_, target);
    if (copy && cutMark_) {
        // The cut source goes only after a successful copy and only if still removable, since a
        // guard may have been set since the cut.
        if (IsRemovable(copied_))
            DeleteNode(copied_);
        copied_ = nullptr;
    }
    // Cleared even when the paste failed, so a failed cut paste leaves `copied_` as a plain copy.
    cutMark_ = false;
    if (copy) {
        MarkChanged();
        tree_.Select(copy);
    }
    return copy;
}

namespace {

bool CanMerge(const TStationNode *source, const TStationNode *target)
{
    // The target must be a group that is neither closed nor inside the source.
    return source && target && !target->IsIn(source) && !target->IsStation() && !IsClosedNode(target);
}

} // namespace

bool TTreeCommands::Merge(TStationNode *target, const std::function<bool()> &cancelled)
{
    TStationNode *source = copied_;
    // The Running flag refuses a merge started from within `cancelled` while one runs.
    if (merge_.Running || !CanMerge(source, target))
        return false;
    files_.LoadGroup(source);
    files_.LoadGroup(target);
    // Source, target, running, not yet disturbed.
    merge_ = {source, target, true, false};
    TMergeEnd end;
    // A disturbed walk restarts while the copied node is still the source and both ends still
    // qualify; ChildWith then finds what earlier runs already added, so nothing is duplicated.
    do {
        merge_.Disturbed = false;
        end = MergeWalk(cancelled);
    } while (end == meDisturbed && merge_.Source == copied_ && CanMerge(merge_.Source, merge_.Target));
    // NodeRemoving nulls `merge_.Source` if the source went during the walk.
    const bool sourceKept = merge_.Source && merge_.Source == copied_;
    merge_ = {};
    if (sourceKept) {
        // A cut source is deleted only when the walk finished, not when cancelled.
        if (cutMark_ && end == meDone) {
            if (IsRemovable(source))
                DeleteNode(source);
            copied_ = nullptr;
        }
        cutMark_ = false;
    }
    // Reached after any walk, so a cancelled merge still counts as a change.
    MarkChanged();
    return end == meDone;
}

TTreeCommands::TMergeEnd TTreeCommands::MergeWalk(const std::function<bool()> &cancelled)
{
    // The walk is fixed before it starts: nodes merged into the source's own
    // subtree (when the target holds the source) are not walked again.
    std::vector<std::pair<TStationNode *, TStationNode *>> merged{{merge_.Source, merge_.Target}};
    for (TStationNode *node : Descendants(merge_.Source)) {
        if (cancelled && cancelled())
            return meCancelled;
        // Events ran: nodes of this walk may be gone or elsewhere.
        if (merge_.Disturbed)
            return meDisturbed;
        // A node's parent must already be in `merged`, since `it` is used without an end check.
        auto it = std::find_if(merged.begin(), merged.end(), [&](const auto &m) { return m.first == node->Parent(); });
        TStationNode *into = it->second;
        // Example: a source child "Jazz" with number 5 reuses a "Jazz"/5 child already in `into`,
        // otherwise a copy is appended as its last child.
        TStationNode *same = ChildWith(into, node->Number(), node->Caption());
        if (!same)
            same = tree_.Insert(into, into->ChildCount(), node->CopyNode());
        merged.emplace_back(node, same);
    }
    return meDone;
}

bool TTreeCommands::CanMove(const TStationNode *dragged, const TStationNode *target) const
{
    if (!dragged)
        return false;
    // The empty area accepts only top-level groups, which then move to the end.
    if (!target)
        return dragged->IsTopLevel();
    if (target->IsIn(dragged))
        return false;
    // Top-level groups only reorder among themselves.
    if (dragged->IsTopLevel())
        return target->IsTopLevel();
    // Other nodes need an unlocked origin and a target that is not closed; a station may land on a
    // top-level group.
    return !IsLockedNode(dragged) && !IsClosedNode(target);
}

bool TTreeCommands::MoveNode(TStationNode *dragged, TStationNode *target)
{
    if (!CanMove(dragged, target))
        return false;
    if (dragged->IsTopLevel()) {
        // Before the target's row, or at the end for the empty area.
        tree_.Move(dragged, tree_.Root(), target ? target->Row() : tree_.TopCount());
    } else {
        // Loaded first so ChildCount reflects the target's real content.
        files_.LoadGroup(target);
        // Before a station or a collapsed non-empty sub-group; inside an expanded or empty group
        // and inside any top-level group, appended last.
        const bool beforeTarget =
            target->IsStation() || (IsSubgroup(target) && target->ChildCount() > 0 && !target->Expanded());
        if (beforeTarget)
            tree_.Move(dragged, target->Parent(), target->Row());
        else
            tree_.Move(dragged, target, target->ChildCount());
    }
    MarkChanged();
    return true;
}

// --- Favourites ------------------------------------------------------------------

TStationNode *TTreeCommands::FavoritesGroup() const { return tree_.GroupOfKind(FavoritesGroupKind); }

TStationNode *TTreeCommands::AddFavorite(TStationNode *node)
{
    TStationNode *favorites = FavoritesGroup();
    // Refuses null and anything already in the favourites.
    if (!node || (favorites && node->Root() == favorites))
        return nullptr;
    // Opened first, so that a group lands inside the favourites rather than
    // beside them as a group of its own.
    if (favorites)
        OpenGroup(favorites);
    // Without a favourites group the target is null, so the copy lands at the end of the top
    // level.
    TStationNode *copy = CopySubtree(node, favorites);
    if (!copy)
        return nullptr;
    files_.FavoritesChanged = true;
    if (!favorites)
        MarkChanged(); // a new group in the group list
    return copy;
}

bool TTreeCommands::RemoveFavorite(TStationNode *node)
{
    TStationNode *favorites = FavoritesGroup();
    // The favourites group itself and anything outside it are refused.
    if (!node || !favorites || node == favorites || node->Root() != favorites || !IsRemovable(node))
        return false;
    DeleteNode(node);
    files_.FavoritesChanged = true;
    return true;
}

// --- Adding, renaming, deleting --------------------------------------------------------

bool TTreeCommands::Delete(TStationNode *node)
{
    if (!IsRemovable(node))
        return false;
    DeleteNode(node);
    return true;
}

bool TTreeCommands::IsRemovable(const TStationNode *node) const
{
    if (!IsEditableNode(node))
        return false;
    // A node is protected as soon as any one guard returns true.
    return std::none_of(guards_.begin(), guards_.end(), [&](const auto &guard) { return guard.second(node); });
}

int TTreeCommands::AddGuard(TNodeGuard protects)
{
    guards_.emplace_back(nextGuard_, std::move(protects));
    // Keys start at 1 and only grow, so a removed key is never handed out again.
    return nextGuard_++;
}

void TTreeCommands::RemoveGuard(int key)
{
    // An unknown key removes nothing.
    guards_.erase(std::remove_if(guards_.begin(), guards_.end(), [&](const auto &g) { return g.first == key; }),
                  guards_.end());
}

TStationNode *TTreeCommands::InsertGroupBefore(TStationNode *node, const std::string &name)
{
    // At the top level, or for null, a new user group at the node's row or the end; below it, a
    // sub-group with image 1 and number -1 before the node.
    TStationNode *made = !node || node->IsTopLevel()
                             ? NewGroupOrSubgroup(nullptr, node ? node->Row() : tree_.TopCount(), name, 0, 0)
                             : NewGroupOrSubgroup(node->Parent(), node->Row(), name, 1, -1);
    MarkChanged();
    return made;
}

TStationNode *TTreeCommands::AddGroup(const std::string &name)
{
    TStationNode *selected = tree_.Selected();
    TStationNode *node;
    // Goes into the tree below the selected node when that node is below the top level, a loaded
    // empty top-level group, or an expanded one; otherwise a new user group goes before the
    // selected group, or at the end.
    if (selected && (!selected->IsTopLevel() || (selected->IsLoaded() && selected->ChildCount() == 0) ||
                     selected->Expanded())) {
        if (IsClosedNode(selected))
            return nullptr;
        files_.LoadGroup(selected);
        TStationNode *parent = selected;
        int index = selected->ChildCount();
        // A station or a collapsed non-empty group gets the new group before it as a sibling.
        if (selected->IsStation() || (!selected->Expanded() && selected->ChildCount() > 0)) {
            parent = selected->Parent();
            index = selected->Row();
        }
        // When that sibling position would be the top level, the new group goes first inside the
        // selected node instead.
        if (parent == tree_.Root()) { // a top-level group always takes the sub-group
            parent = selected;
            index = 0;
        }
        // The index is clamped to the parent's child count.
        node = NewGroupOrSubgroup(parent, std::min(index, parent->ChildCount()), name, 1, -1);
    } else {
        node = NewGroupOrSubgroup(nullptr, selected ? selected->Row() : tree_.TopCount(), name, 0, 0);
    }
    tree_.Select(node);
    MarkChanged();
    return node;
}

bool TTreeCommands::RenameGroup(const std::string &name)
{
    TStationNode *selected = tree_.Selected();
    // Stations and non-editable groups are refused; top-level captions lose any "=".
    if (!IsEditableNode(selected) || selected->IsStation())
        return false;
    tree_.SetCaption(selected, GroupCaption(name, selected->IsTopLevel()));
    MarkChanged();
    return true;
}

bool TTreeCommands::AddStationNode(int id, const std::string &name)
{
    TStationNode *selected = tree_.Selected();
    // Closed nodes take no stations.
    if (!selected || IsClosedNode(selected))
        return false;
    TStationNode *parent = selected;
    int index;
    // A selected station gets the new one before it; a selected group is loaded and gets it last.
    if (selected->IsStation()) {
        parent = selected->Parent();
        index = selected->Row();
    } else {
        files_.LoadGroup(selected);
        index = selected->ChildCount();
    }
    // The same number and name under one parent are refused.
    if (ChildWith(parent, id, name))
        return false;
    tree_.Select(tree_.Insert(parent, index, std::make_unique<TStationNode>(name, 0, -1, id)));
    MarkChanged();
    // Saved at once.
    files_.SaveTree();
    return true;
}

namespace {

// Every station node with the ID in groups that are not closed, in pre-order.
std::vector<TStationNode *> StationNodes(TStationTree &tree, TTreeFiles &files, int id)
{
    // Every group that is not closed is loaded, so the search sees all of its content.
    std::vector<TStationNode *> found;
    for (int i = 0; i < tree.TopCount(); ++i) {
        TStationNode *group = tree.Top(i);
        if (IsClosedNode(group))
            continue;
        files.LoadGroup(group);
        for (TStationNode *node : Descendants(group))
            if (node->IsStation() && node->Number() == id)
                found.push_back(node);
    }
    return found;
}

} // namespace

void TTreeCommands::RenameStationNodes(int id, const std::string &name)
{
    for (TStationNode *node : StationNodes(tree_, files_, id))
        tree_.SetCaption(node, name);
    MarkChanged();
    files_.SaveTree();
}

void TTreeCommands::DeleteStationNodes(int id)
{
    const std::vector<TStationNode *> nodes = StationNodes(tree_, files_, id);
    // Backwards, so that a node inside another doomed node goes first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        DeleteNode(*it);
    // Marked changed only when something was deleted, but saved either way.
    if (!nodes.empty())
        MarkChanged();
    files_.SaveTree();
}

// --- Sorting and opening ------------------------------------------------------------

namespace {

void SortChildren(TStationTree &tree, TStationNode *parent)
{
    // Reorders direct children by locale-aware caption order.
    tree.SortChildren(parent, [](const TStationNode &a, const TStationNode &b) {
        return Text(&a).localeAwareCompare(Text(&b)) < 0;
    });
}

void SortRecursively(TStationTree &tree, TStationNode *node)
{
    SortChildren(tree, node);
    // Every descendant's children are sorted too, at any depth.
    for (TStationNode *child : Descendants(node))
        SortChildren(tree, child);
}

} // namespace

void TTreeCommands::Sort(TStationNode *node)
{
    if (!node)
        return;
    files_.LoadGroup(node);
    SortChildren(tree_, node);
    // A locked group is sorted for view only and not marked changed; SortSubtree never marks the
    // tree changed.
    if (!IsLockedNode(node))
        MarkChanged();
}

void TTreeCommands::SortSubtree(TStationNode *node)
{
    if (!node)
        return;
    files_.LoadGroup(node);
    SortRecursively(tree_, node);
}

void TTreeCommands::SortAll()
{
    SortRecursively(tree_, tree_.Root());
    // Whether the sort counts as a change depends only on the selected node being locked.
    if (!IsLockedNode(tree_.Selected()))
        MarkChanged();
}

void TTreeCommands::ExpandSubtree(TStationNode *node)
{
    if (!node)
        return;
    files_.LoadGroup(node);
    // Only the node itself is loaded; below it, only nodes that already have children are
    // expanded.
    tree_.SetExpanded(node, true);
    for (TStationNode *child : Descendants(node))
        if (child->ChildCount() > 0)
            tree_.SetExpanded(child, true);
}

void TTreeCommands::CollapseSubtree(TStationNode *node)
{
    if (!node)
        return;
    // Collapses at any depth, stations included.
    tree_.SetExpanded(node, false);
    for (TStationNode *child : Descendants(node))
        tree_.SetExpanded(child, false);
}

void TTreeCommands::ExpandAll()
{
    // Every group is loaded first, so the whole tree opens.
    files_.LoadAllGroups();
    for (TStationNode *node : Descendants(tree_.Root()))
        if (node->ChildCount() > 0)
            tree_.SetExpanded(node, true);
}

void TTreeCommands::CollapseAll()
{
    for (TStationNode *node : Descendants(tree_.Root()))
        tree_.SetExpanded(node, false);
}

// --- Search -------------------------------------------------------------------------

bool TTreeCommands::FindInTree(const std::string &text, TFindDirection direction, bool matchCase, bool exact)
{
    // Empty text or tree finds nothing.
    if (text.empty() || tree_.TopCount() == 0)
        return false;
    const bool down = direction == fdDown;
    TStationNode *selected = tree_.Selected();
    TStationNode *node;
    if (selected) {
        // The selected group is loaded so its content is searched, and the search starts just
        // after or before it, so repeated finds move on; there is no wrap.
        files_.LoadGroup(selected);
        node = down ? NextNode(selected, true) : PrevNode(selected, true);
    } else {
        node = down ? tree_.Top(0) : LastNode(true);
    }
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString wanted = QString::fromStdString(text);
    for (; node; node = down ? NextNode(node, true) : PrevNode(node, true)) {
        const QString caption = Text(node);
        // Exact compares whole captions, otherwise a substring is enough; both follow `matchCase`.
        if (exact ? caption.compare(wanted, cs) == 0 : caption.contains(wanted, cs)) {
            found_ = node;
            OpenParents(node);
            tree_.Select(node);
            return true;
        }
    }
    return false;
}

// --- Channels -----------------------------------------------------------------------

std::vector<TTreeCommands::TChannel> TTreeCommands::ChannelsFromTree()
{
    std::vector<TChannel> channels;
    // Every child of the channels group in order, after loading it; empty without such a group.
    if (TStationNode *group = tree_.GroupOfKind(ChannelsGroupKind)) {
        files_.LoadGroup(group);
        for (int n = 0; n < group->ChildCount(); ++n)
            channels.push_back({group->Child(n)->Number(), group->Child(n)->Caption()});
    }
    return channels;
}
