#pragma once
// The station tree for Qt's views: one column of captions with the tree's
// icons, the playing node in its own colour, and groups loaded from their
// files when a view first opens them. It follows every change of the tree
// and asks its views to open, close and select nodes as the tree says.

#include "stations/StationTree.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>

#include <functional>
#include <utility>
#include <vector>

class TStationTreeModel : public QAbstractItemModel, private TStationTreeListener {
    Q_OBJECT
public:
    // `loadGroup` reads a group's file the first time a view opens it.
    TStationTreeModel(TStationTree &tree, std::function<void(TStationNode *)> loadGroup, QObject *parent = nullptr);
    ~TStationTreeModel() override;

    TStationTree &Tree() const { return tree_; }
    TStationNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TStationNode *node) const;

    // The tree's image list (the skin's tree icons).
    void SetImages(std::vector<QIcon> images);
    int ImageCount() const { return static_cast<int>(images_.size()); }
    QIcon Image(int index) const;
    void SetPlayingColor(const QColor &color);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void ExpandRequested(const QModelIndex &index, bool expanded);
    void SelectRequested(const QModelIndex &index);

private:
    void NodesInserting(TStationNode *parent, int first, int last) override;
    void NodesInserted(TStationNode *, int, int) override;
    void NodeRemoving(TStationNode *node) override;
    void NodeRemoved() override;
    void NodeMoving(TStationNode *node, TStationNode *parent, int index) override;
    void NodeMoved(TStationNode *node) override;
    void ChildrenReordering(TStationNode *parent) override;
    void ChildrenReordered(TStationNode *parent) override;
    void TreeResetting() override;
    void TreeReset() override;
    void NodeChanged(TStationNode *node) override;
    void ExpandedChanged(TStationNode *node) override;
    void SelectedChanged(TStationNode *node) override;

    TStationTree &tree_;
    std::function<void(TStationNode *)> loadGroup_;
    std::vector<QIcon> images_;
    QColor playingColor_{0, 174, 239};
    bool moving_ = false; // a move the views take as a move (not a no-op)
    // The views' kept indexes during a sort, and their nodes.
    QModelIndexList reorderedFrom_;
    std::vector<TStationNode *> reordered_;
};

// The tree's icons before a skin supplies its own: station, sub-group,
// favourites, recently played, television, own library, genre, country,
// composite, internet radio.
std::vector<QIcon> BuiltInTreeIcons();
