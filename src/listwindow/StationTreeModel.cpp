/*
 * Adapts TStationTree to QAbstractItemModel. Each index's internal pointer is its TStationNode,
 * and the tree's root maps to the invalid index. The model registers as the tree's listener for
 * its whole lifetime and turns each pair of tree notifications (the "-ing" call before a change,
 * the "-ed" call after it) into the matching begin/end insert, remove, move, layout or reset
 * calls. For that reason the tree must send both halves of every pair, in that order. Changes to
 * expansion and selection are passed on as ExpandRequested and SelectRequested for the view to
 * apply.
 */
#include "listwindow/StationTreeModel.h"

#include "platform/WaitCursor.h"

#include <QApplication>
#include <QStyle>

// Position i in the returned list serves image index i of the nodes until SetImages replaces the
// list.
std::vector<QIcon> BuiltInTreeIcons()
{
    const QStyle *style = QApplication::style();
    std::vector<QIcon> icons;
    for (auto pixmap : {QStyle::SP_MediaVolume, QStyle::SP_DirIcon, QStyle::SP_DialogApplyButton,
                        QStyle::SP_BrowserReload, QStyle::SP_ComputerIcon, QStyle::SP_DirHomeIcon,
                        QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveNetIcon, QStyle::SP_FileDialogListView,
                        QStyle::SP_MediaPlay})
        icons.push_back(style->standardIcon(pixmap));
    return icons;
}

TStationTreeModel::TStationTreeModel(TStationTree &tree, std::function<void(TStationNode *)> loadGroup,
                                     QObject *parent)
    : QAbstractItemModel(parent), tree_(tree), loadGroup_(std::move(loadGroup)), images_(BuiltInTreeIcons())
{
    tree_.AddListener(this);
}

TStationTreeModel::~TStationTreeModel() { tree_.RemoveListener(this); }

TStationNode *TStationTreeModel::NodeOf(const QModelIndex &index) const
{
    // The internal pointer is set by createIndex in index() and IndexOf, and it always holds the
    // node itself.
    return index.isValid() ? static_cast<TStationNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TStationTreeModel::IndexOf(const TStationNode *node) const
{
    if (!node || node == tree_.Root())
        return {};
    // The row is the node's position under its parent, so an index built here equals the one
    // index() would build for the same node.
    return createIndex(node->Row(), 0, const_cast<TStationNode *>(node));
}

void TStationTreeModel::SetImages(std::vector<QIcon> images)
{
    images_ = std::move(images);
    // layoutChanged makes the views redraw the new icons. An empty tree has nothing to redraw.
    if (tree_.TopCount() > 0)
        Q_EMIT layoutChanged();
}

QIcon TStationTreeModel::Image(int index) const
{
    // An out-of-range index gives an empty icon. For example, a skin list of 5 icons shows nothing
    // for ImageIndex 7.
    return index >= 0 && index < ImageCount() ? images_[static_cast<size_t>(index)] : QIcon();
}

void TStationTreeModel::SetPlayingColor(const QColor &color)
{
    playingColor_ = color;
    // Only the playing node shows the colour, so only that node needs repainting.
    if (TStationNode *playing = tree_.Playing())
        NodeChanged(playing);
}

// --- Model ------------------------------------------------------------------------

QModelIndex TStationTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const TStationNode *p = parent.isValid() ? NodeOf(parent) : tree_.Root();
    // Only column 0 exists, and an invalid parent stands for the root, whose children are the
    // top-level nodes.
    if (column != 0 || row < 0 || row >= p->ChildCount())
        return {};
    return createIndex(row, 0, p->Child(row));
}

QModelIndex TStationTreeModel::parent(const QModelIndex &child) const
{
    const TStationNode *node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TStationTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return parent.isValid() ? NodeOf(parent)->ChildCount() : tree_.TopCount();
}

int TStationTreeModel::columnCount(const QModelIndex &) const { return 1; }

// A group not read yet shows its expand button.
bool TStationTreeModel::hasChildren(const QModelIndex &parent) const
{
    const TStationNode *node = parent.isValid() ? NodeOf(parent) : tree_.Root();
    // An unread top-level group reports children so that the view draws its expand arrow and later
    // calls fetchMore.
    return node->ChildCount() > 0 || (node->IsTopLevel() && !node->IsLoaded());
}

bool TStationTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TStationNode *node = NodeOf(parent);
    // Only top-level groups are read on demand; deeper nodes arrive with their group.
    return node && node->IsTopLevel() && !node->IsLoaded();
}

void TStationTreeModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The wait cursor stays up for as long as wait is in scope, which covers the whole read.
    const TWaitCursor wait;
    loadGroup_(NodeOf(parent));
}

QVariant TStationTreeModel::data(const QModelIndex &index, int role) const
{
    const TStationNode *node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(node->Caption());
    case Qt::DecorationRole:
        return Image(node->ImageIndex());
    case Qt::ForegroundRole:
        // Every other node gets an empty QVariant, so it keeps the view's normal text colour.
        return node == tree_.Playing() ? QVariant(playingColor_) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TStationTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// --- Following the tree --------------------------------------------------------------

void TStationTreeModel::NodesInserting(TStationNode *parent, int first, int last)
{
    // first and last are inclusive rows under parent; a null parent or the root gives the top
    // level.
    beginInsertRows(IndexOf(parent), first, last);
}

void TStationTreeModel::NodesInserted(TStationNode *, int, int) { endInsertRows(); }

void TStationTreeModel::NodeRemoving(TStationNode *node)
{
    // The removal is announced while the node still sits in its parent, because its row is read
    // from it here.
    beginRemoveRows(IndexOf(node->Parent()), node->Row(), node->Row());
}

void TStationTreeModel::NodeRemoved() { endRemoveRows(); }

// beginMoveRows also returns false when the destination lies inside the moved node. In either case
// no endMoveRows may follow, and moving_ records whether one is owed.
void TStationTreeModel::NodeMoving(TStationNode *node, TStationNode *parent, int index)
{
    // Views refuse a move that leaves the node where it is: then nothing changes.
    moving_ = beginMoveRows(IndexOf(node->Parent()), node->Row(), node->Row(), IndexOf(parent), index);
}

void TStationTreeModel::NodeMoved(TStationNode *node)
{
    // exchange clears the flag, so the next move starts from false.
    if (std::exchange(moving_, false))
        endMoveRows();
    // A view forgets what was open inside a node that moved.
    auto reopen = [this](TStationNode *n) {
        if (n->Expanded())
            Q_EMIT ExpandRequested(IndexOf(n), true);
    };
    // The node is reopened before its descendants, so the views have a parent row already open
    // when each child is expanded.
    reopen(node);
    for (TStationNode *n : Descendants(node))
        reopen(n);
}

void TStationTreeModel::ChildrenReordering(TStationNode *parent)
{
    // The tree still has the old order here, so the persistent indexes and their nodes are
    // captured before any row moves.
    Q_EMIT layoutAboutToBeChanged({QPersistentModelIndex(IndexOf(parent))}, VerticalSortHint);
    // Every persistent index is kept, not only those under parent, because a sort changes the rows
    // of whole subtrees below it.
    reorderedFrom_ = persistentIndexList();
    reordered_.clear();
    for (const QModelIndex &index : reorderedFrom_)
        reordered_.push_back(NodeOf(index));
}

void TStationTreeModel::ChildrenReordered(TStationNode *parent)
{
    QModelIndexList after;
    // IndexOf reads each node's new row. Example: a persistent index at row 0 holding "B" becomes
    // row 1 once the sort puts "A" first.
    for (TStationNode *node : reordered_)
        after.append(IndexOf(node));
    // The old and new lists match one to one, because reordered_ was filled in the same order as
    // reorderedFrom_.
    changePersistentIndexList(reorderedFrom_, after);
    reorderedFrom_.clear();
    reordered_.clear();
    Q_EMIT layoutChanged({QPersistentModelIndex(IndexOf(parent))}, VerticalSortHint);
}

// Paired with TreeReset; all indexes become invalid in between.
void TStationTreeModel::TreeResetting() { beginResetModel(); }

void TStationTreeModel::TreeReset() { endResetModel(); }

void TStationTreeModel::NodeChanged(TStationNode *node)
{
    const QModelIndex index = IndexOf(node);
    // A one-cell dataChanged is enough because the model has a single column.
    Q_EMIT dataChanged(index, index);
}

void TStationTreeModel::ExpandedChanged(TStationNode *node)
{
    // The tree's own expanded state is sent, not a toggle, so repeated signals are harmless.
    Q_EMIT ExpandRequested(IndexOf(node), node->Expanded());
}

// A null node gives the invalid index, which the view handles by clearing its selection.
void TStationTreeModel::SelectedChanged(TStationNode *node) { Q_EMIT SelectRequested(IndexOf(node)); }
