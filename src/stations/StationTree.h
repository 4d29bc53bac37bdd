#pragma once
// The station tree as plain data: top-level groups carrying "kind,file name",
// and below them station nodes (a station ID, 0 or more) and sub-groups (a
// negative value). Every node keeps the image and state indexes of the tree
// files. The tree also holds what the commands and the view share: which
// nodes are opened, the selected node and the playing node. Every change
// goes through the tree, which tells its listeners before and after, so a
// view can follow and holders of node pointers can let go of removed nodes.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TStationTree;

class TStationNode {
public:
    TStationNode(std::string caption, int imageIndex, int stateIndex, int number);
    TStationNode(const TStationNode &) = delete;
    TStationNode &operator=(const TStationNode &) = delete;

    const std::string &Caption() const { return caption_; }
    int ImageIndex() const { return imageIndex_; }
    int StateIndex() const { return stateIndex_; }
    // Station ID (>= 0) or sub-group value (< 0); 0 for a top-level group.
    int Number() const { return number_; }
    // "kind,file name" of a top-level group as in the group list.
    const std::string &GroupData() const { return groupData_; }
    bool Expanded() const { return expanded_; }

    // Nullptr for the tree's invisible root; the root for a top-level group.
    TStationNode *Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TStationNode *Child(int index) const { return children_[static_cast<size_t>(index)].get(); }
    TStationNode *LastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    // Position among its parent's children (0 for the root).
    int Row() const;
    int IndexOf(const TStationNode *child) const;

    bool IsTopLevel() const { return parent_ && !parent_->parent_; }
    bool IsStation() const { return parent_ && !IsTopLevel() && number_ >= 0; }
    // A group whose file was read, or that never had one: it has nothing
    // more to show than its children.
    bool IsLoaded() const { return loaded_ || !children_.empty(); }
    // The kind of a top-level group (-1 when it is not a number or the node
    // is no top-level group); `fileName` receives the text after the comma.
    int GroupKind(std::string *fileName = nullptr) const;
    // The top-level ancestor (the node itself at the top level).
    const TStationNode *Root() const;
    TStationNode *Root() { return const_cast<TStationNode *>(std::as_const(*this).Root()); }
    // `this` is `ancestor` or lies inside its subtree.
    bool IsIn(const TStationNode *ancestor) const;

    // A new node with the same caption, indexes and number.
    std::unique_ptr<TStationNode> CopyNode() const;
    // A new group for the top level.
    static std::unique_ptr<TStationNode> NewGroup(std::string caption, int imageIndex, int stateIndex,
                                                  std::string groupData, bool loaded);
    // Adds a child to a node not yet in a tree (building a subtree to insert).
    TStationNode *Adopt(std::unique_ptr<TStationNode> child);

private:
    friend class TStationTree;
    std::string caption_;
    int imageIndex_;
    int stateIndex_;
    int number_;
    std::string groupData_;
    bool loaded_ = true;
    bool expanded_ = false;
    TStationNode *parent_ = nullptr;
    std::vector<std::unique_ptr<TStationNode>> children_;
};

// Told of every change of a tree, before and after. Between a "-ing" call and
// its "-ed" call the tree is not to be changed.
class TStationTreeListener {
public:
    virtual ~TStationTreeListener() = default;
    virtual void NodesInserting(TStationNode * /*parent*/, int /*first*/, int /*last*/) {}
    virtual void NodesInserted(TStationNode * /*parent*/, int /*first*/, int /*last*/) {}
    // The node with its subtree.
    virtual void NodeRemoving(TStationNode * /*node*/) {}
    virtual void NodeRemoved() {}
    virtual void NodeMoving(TStationNode * /*node*/, TStationNode * /*parent*/, int /*index*/) {}
    virtual void NodeMoved(TStationNode * /*node*/) {}
    // The children of `parent` change order (sorting).
    virtual void ChildrenReordering(TStationNode * /*parent*/) {}
    virtual void ChildrenReordered(TStationNode * /*parent*/) {}
    virtual void TreeResetting() {}
    virtual void TreeReset() {}
    // Caption, indexes, number or the playing mark of one node.
    virtual void NodeChanged(TStationNode * /*node*/) {}
    virtual void ExpandedChanged(TStationNode * /*node*/) {}
    virtual void SelectedChanged(TStationNode * /*node*/) {}
};

class TStationTree {
public:
    TStationTree();
    TStationTree(const TStationTree &) = delete;
    TStationTree &operator=(const TStationTree &) = delete;

    void AddListener(TStationTreeListener *listener);
    void RemoveListener(TStationTreeListener *listener);

    // --- Reading --------------------------------------------------------------
    // The invisible root: its children are the top-level groups.
    TStationNode *Root() const { return root_.get(); }
    int TopCount() const { return root_->ChildCount(); }
    TStationNode *Top(int index) const { return root_->Child(index); }
    // The node at a position counted over every node in pre-order; nullptr
    // when out of range.
    TStationNode *NodeAt(int index) const;
    int NodeCount() const;
    // The first top-level group of the kind, or nullptr.
    TStationNode *GroupOfKind(int kind) const;
    // The image of a new top-level group: one more than the highest image
    // index at the top level, but no more than `lastImage`.
    int NextTopLevelImageIndex(int lastImage) const;

    // --- Shape ----------------------------------------------------------------
    // Replaces every group by these, each a group not yet loaded. Forgets the
    // selected and playing nodes.
    void Reset(std::vector<std::unique_ptr<TStationNode>> groups);
    // Inserts nodes (each with its subtree) as children of `parent` from
    // `index` on. Returns the first of them.
    TStationNode *Insert(TStationNode *parent, int index, std::vector<std::unique_ptr<TStationNode>> nodes);
    TStationNode *Insert(TStationNode *parent, int index, std::unique_ptr<TStationNode> node);
    // Removes a node with its subtree.
    void Remove(TStationNode *node);
    // Moves a node with its subtree to `index` among the children of
    // `parent`, counted before it is taken out of its place.
    void Move(TStationNode *node, TStationNode *parent, int index);
    // Puts the children of `parent` in the order of `less`, stable.
    template <class TLess>
    void SortChildren(TStationNode *parent, TLess less);
    void SetCaption(TStationNode *node, std::string caption);
    // The group file's first line for its group node: image, state, and (on
    // a sub-group read as a group) the number.
    void SetHead(TStationNode *node, int imageIndex, int stateIndex, int number);
    void SetLoaded(TStationNode *group);

    // --- What the view shows --------------------------------------------------
    void SetExpanded(TStationNode *node, bool expanded);
    TStationNode *Selected() const { return selected_; }
    void Select(TStationNode *node);
    TStationNode *Playing() const { return playing_; }
    void SetPlaying(TStationNode *node);

private:
    template <class TCall>
    void Tell(TCall call);
    void Forget(TStationNode *removed);
    void Attach(TStationNode *parent, int index, std::vector<std::unique_ptr<TStationNode>> &nodes);

    std::unique_ptr<TStationNode> root_;
    TStationNode *selected_ = nullptr;
    TStationNode *playing_ = nullptr;
    std::vector<TStationTreeListener *> listeners_;
};

template <class TCall>
void TStationTree::Tell(TCall call)
{
    for (TStationTreeListener *listener : listeners_)
        call(*listener);
}

template <class TLess>
void TStationTree::SortChildren(TStationNode *parent, TLess less)
{
    Tell([&](TStationTreeListener &l) { l.ChildrenReordering(parent); });
    std::stable_sort(parent->children_.begin(), parent->children_.end(),
                     [&](const auto &a, const auto &b) { return less(*a, *b); });
    Tell([&](TStationTreeListener &l) { l.ChildrenReordered(parent); });
}

// Visits the node's descendants in pre-order with their depth below it (1
// for its children), without recursion, so any nesting is safe. Stops when
// `visit` returns false.
template <class TNode, class TVisit>
void ForEachDescendant(TNode *node, TVisit visit)
{
    std::vector<std::pair<TNode *, int>> stack{{node, 0}};
    while (!stack.empty()) {
        auto &[parent, next] = stack.back();
        if (next >= parent->ChildCount()) {
            stack.pop_back();
            continue;
        }
        TNode *child = parent->Child(next++);
        if (!visit(child, static_cast<int>(stack.size())))
            return;
        stack.emplace_back(child, 0);
    }
}

// Every descendant in pre-order.
std::vector<TStationNode *> Descendants(TStationNode *node);
