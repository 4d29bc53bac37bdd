/*
 * Implements the station tree's nodes and the tree that changes them. Each node owns its children
 * through unique_ptr and keeps a plain pointer to its parent. The invisible root sits above the
 * top-level groups. Every change made through TStationTree is wrapped in a before and an after
 * call to each listener, so a view sees the old shape, then the new one. Removing or resetting
 * also clears the selected and playing pointers that lie inside the destroyed nodes. Counting and
 * lookup by position walk the nodes in pre-order with ForEachDescendant.
 */
#include "stations/StationTree.h"

#include "stations/TreeFileFormat.h"

#include <algorithm>
#include <iterator>

// --- Nodes --------------------------------------------------------------------

TStationNode::TStationNode(std::string caption, int imageIndex, int stateIndex, int number)
    : caption_(std::move(caption)), imageIndex_(imageIndex), stateIndex_(stateIndex), number_(number)
{
}

// Found by a linear search of the parent's children.
int TStationNode::Row() const { return parent_ ? parent_->IndexOf(this) : 0; }

int TStationNode::IndexOf(const TStationNode *child) const
{
    const auto it = std::find_if(children_.begin(), children_.end(), [&](const auto &c) { return c.get() == child; });
    return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

int TStationNode::GroupKind(std::string *fileName) const
{
    if (!IsTopLevel()) {
        if (fileName)
            fileName->clear();
        return -1;
    }
    // For example, "3,news.txt" gives kind 3 and file "news.txt". Without a comma, the whole text
    // is read as the kind and the file name is empty.
    const auto comma = groupData_.find(',');
    if (fileName)
        *fileName = comma == std::string::npos ? std::string() : groupData_.substr(comma + 1);
    return ParseTreeNumber(groupData_.substr(0, comma), -1);
}

const TStationNode *TStationNode::Root() const
{
    // The invisible root has no top-level ancestor.
    if (!parent_)
        return nullptr;
    const TStationNode *node = this;
    while (!node->IsTopLevel())
        node = node->parent_;
    return node;
}

bool TStationNode::IsIn(const TStationNode *ancestor) const
{
    // Starts at the node itself, so a node counts as inside its own subtree. A null `ancestor`
    // gives false.
    for (const TStationNode *p = this; p && ancestor; p = p->parent_)
        if (p == ancestor)
            return true;
    return false;
}

std::unique_ptr<TStationNode> TStationNode::CopyNode() const
{
    // Group data and children are not copied, and the copy starts loaded and collapsed, as the
    // member defaults give.
    return std::make_unique<TStationNode>(caption_, imageIndex_, stateIndex_, number_);
}

std::unique_ptr<TStationNode> TStationNode::NewGroup(std::string caption, int imageIndex, int stateIndex,
                                                     std::string groupData, bool loaded)
{
    auto group = std::make_unique<TStationNode>(std::move(caption), imageIndex, stateIndex, 0);
    group->groupData_ = std::move(groupData);
    group->loaded_ = loaded;
    return group;
}

// Does not tell any listener, so it is only for nodes not yet shown, or inside Reset's own
// notifications.
TStationNode *TStationNode::Adopt(std::unique_ptr<TStationNode> child)
{
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

std::vector<TStationNode *> Descendants(TStationNode *node)
{
    std::vector<TStationNode *> list;
    ForEachDescendant(node, [&](TStationNode *child, int) {
        list.push_back(child);
        return true;
    });
    return list;
}

// --- Tree ---------------------------------------------------------------------

TStationTree::TStationTree() : root_(std::make_unique<TStationNode>("", -1, -1, 0)) {}

void TStationTree::AddListener(TStationTreeListener *listener) { listeners_.push_back(listener); }

void TStationTree::RemoveListener(TStationTreeListener *listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

TStationNode *TStationTree::NodeAt(int index) const
{
    TStationNode *found = nullptr;
    // Counts `index` down over the pre-order walk, so 0 is the first top-level group. The
    // invisible root itself is never counted.
    if (index >= 0)
        ForEachDescendant(root_.get(), [&](TStationNode *node, int) {
            if (index-- > 0)
                return true;
            found = node;
            return false;
        });
    return found;
}

int TStationTree::NodeCount() const
{
    int count = 0;
    // The lambda always returns true, so every node is counted.
    ForEachDescendant(root_.get(), [&](TStationNode *, int) { return ++count > 0; });
    return count;
}

TStationNode *TStationTree::GroupOfKind(int kind) const
{
    for (int i = 0; i < TopCount(); ++i)
        if (Top(i)->GroupKind() == kind)
            return Top(i);
    return nullptr;
}

// For example, top-level images 0 and 2 give 3, capped at `lastImage`. With no groups, highest
// stays -1 and the result is 0, also capped.
int TStationTree::NextTopLevelImageIndex(int lastImage) const
{
    int highest = -1;
    for (int i = 0; i < TopCount(); ++i)
        highest = std::max(highest, Top(i)->ImageIndex());
    return std::min(highest + 1, lastImage);
}

void TStationTree::Reset(std::vector<std::unique_ptr<TStationNode>> groups)
{
    Tell([](TStationTreeListener &l) { l.TreeResetting(); });
    // Cleared before the old nodes are destroyed, since both pointers may point into them.
    selected_ = playing_ = nullptr;
    root_->children_.clear();
    for (auto &group : groups)
        root_->Adopt(std::move(group));
    Tell([](TStationTreeListener &l) { l.TreeReset(); });
}

// Neither clamps `index` nor tells listeners; callers do both. The pointers in `nodes` are left
// empty after the move.
void TStationTree::Attach(TStationNode *parent, int index, std::vector<std::unique_ptr<TStationNode>> &nodes)
{
    for (auto &node : nodes)
        node->parent_ = parent;
    parent->children_.insert(parent->children_.begin() + index, std::make_move_iterator(nodes.begin()),
                             std::make_move_iterator(nodes.end()));
}

TStationNode *TStationTree::Insert(TStationNode *parent, int index, std::vector<std::unique_ptr<TStationNode>> nodes)
{
    if (nodes.empty())
        return nullptr;
    // For example, a parent with 3 children, index 10 and 2 nodes gives insertion at 3 and
    // listeners told first 3, last 4.
    index = std::clamp(index, 0, parent->ChildCount());
    const int last = index + static_cast<int>(nodes.size()) - 1;
    Tell([&](TStationTreeListener &l) { l.NodesInserting(parent, index, last); });
    Attach(parent, index, nodes);
    Tell([&](TStationTreeListener &l) { l.NodesInserted(parent, index, last); });
    return parent->Child(index);
}

TStationNode *TStationTree::Insert(TStationNode *parent, int index, std::unique_ptr<TStationNode> node)
{
    std::vector<std::unique_ptr<TStationNode>> nodes;
    nodes.push_back(std::move(node));
    return Insert(parent, index, std::move(nodes));
}

void TStationTree::Forget(TStationNode *removed)
{
    // IsIn also matches descendants, so removing a group drops a selected or playing station
    // inside it.
    if (selected_ && selected_->IsIn(removed))
        selected_ = nullptr;
    if (playing_ && playing_->IsIn(removed))
        playing_ = nullptr;
}

void TStationTree::Remove(TStationNode *node)
{
    // Listeners are told while the node is still attached. NodeRemoved gets no node because the
    // subtree is destroyed by the erase.
    Tell([&](TStationTreeListener &l) { l.NodeRemoving(node); });
    Forget(node);
    TStationNode *parent = node->parent_;
    parent->children_.erase(parent->children_.begin() + parent->IndexOf(node));
    Tell([](TStationTreeListener &l) { l.NodeRemoved(); });
}

void TStationTree::Move(TStationNode *node, TStationNode *parent, int index)
{
    Tell([&](TStationTreeListener &l) { l.NodeMoving(node, parent, index); });
    TStationNode *oldParent = node->parent_;
    const int oldIndex = oldParent->IndexOf(node);
    std::vector<std::unique_ptr<TStationNode>> taken;
    taken.push_back(std::move(oldParent->children_[static_cast<size_t>(oldIndex)]));
    oldParent->children_.erase(oldParent->children_.begin() + oldIndex);
    // `index` counts the node's old place. For example, moving child 1 of a parent to index 4 of
    // the same parent puts it at 3 after the erase, before the child that stood at 4.
    if (oldParent == parent && oldIndex < index)
        --index;
    Attach(parent, std::clamp(index, 0, parent->ChildCount()), taken);
    // The node is only moved, not destroyed, so the selected and playing pointers stay valid.
    Tell([&](TStationTreeListener &l) { l.NodeMoved(node); });
}

void TStationTree::SetCaption(TStationNode *node, std::string caption)
{
    node->caption_ = std::move(caption);
    Tell([&](TStationTreeListener &l) { l.NodeChanged(node); });
}

void TStationTree::SetHead(TStationNode *node, int imageIndex, int stateIndex, int number)
{
    node->imageIndex_ = imageIndex;
    node->stateIndex_ = stateIndex;
    // A top-level group keeps its number 0.
    if (!node->IsTopLevel())
        node->number_ = number;
    Tell([&](TStationTreeListener &l) { l.NodeChanged(node); });
}

void TStationTree::SetLoaded(TStationNode *group)
{
    // From here on, IsLoaded is true even with no children.
    group->loaded_ = true;
    // An empty group loses its expand button.
    Tell([&](TStationTreeListener &l) { l.NodeChanged(group); });
}

void TStationTree::SetExpanded(TStationNode *node, bool expanded)
{
    // An unchanged state sends no notification, and Select does the same below.
    if (node->expanded_ == expanded)
        return;
    node->expanded_ = expanded;
    Tell([&](TStationTreeListener &l) { l.ExpandedChanged(node); });
}

void TStationTree::Select(TStationNode *node)
{
    if (selected_ == node)
        return;
    selected_ = node;
    Tell([&](TStationTreeListener &l) { l.SelectedChanged(node); });
}

void TStationTree::SetPlaying(TStationNode *node)
{
    TStationNode *old = std::exchange(playing_, node);
    // Both the old and the new node are told, so the view can take the mark off one and put it on
    // the other. A null side is skipped.
    for (TStationNode *changed : {old, node})
        if (changed)
            Tell([&](TStationTreeListener &l) { l.NodeChanged(changed); });
}
