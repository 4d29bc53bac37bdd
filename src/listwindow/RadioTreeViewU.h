#pragma once
// The station tree control: a tree view over the station-tree model. It opens,
// closes and selects nodes as the tree says and tells the tree what the user
// opened, closed and selected, and reports its scroll range and resizes for
// the skin's scroll thumb.

#include "listwindow/StationTreeModel.h"

#include <QTreeView>

#include <functional>
#include <vector>

class TRadioTreeView : public QTreeView {
    Q_OBJECT
public:
    // `loadGroup` reads a group's file the first time it is opened.
    TRadioTreeView(TStationTree &tree, std::function<void(TStationNode *)> loadGroup, QWidget *parent = nullptr);

    TStationTreeModel &Model() const { return *model_; }
    TStationTree &Tree() const { return model_->Tree(); }
    TStationNode *NodeOf(const QModelIndex &index) const { return model_->NodeOf(index); }
    QModelIndex IndexOf(const TStationNode *node) const { return model_->IndexOf(node); }
    // The node under a point of the viewport, or nullptr.
    TStationNode *NodeAt(const QPoint &point) const { return NodeOf(indexAt(point)); }
    bool IsShownExpanded(const TStationNode *node) const { return isExpanded(IndexOf(node)); }

    // The tree's image list (the skin's tree icons); starts with built-in ones.
    void SetImages(std::vector<QIcon> images) { model_->SetImages(std::move(images)); }
    int ImageCount() const { return model_->ImageCount(); }
    // Scrolls a node that is not wholly in sight to the middle.
    void ShowNode(const TStationNode *node);

Q_SIGNALS:
    // After every repaint: the vertical scroll range and position in rows.
    // maxPos is the top row of the last page (0 with nothing to scroll).
    void OnVertScroll(TRadioTreeView *sender, int minPos, int maxPos, int curPos);
    void OnResize(TRadioTreeView *sender);

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void EmitVertScroll();

    TStationTreeModel *model_;
    std::function<void(TStationNode *)> loadGroup_;
};
