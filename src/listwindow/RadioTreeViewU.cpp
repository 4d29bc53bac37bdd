/*
 * Wraps a QTreeView around a TStationTreeModel built over the shared station tree and passes
 * changes both ways. The model's ExpandRequested and SelectRequested signals set the view's open
 * rows and current row. The view's expanded, collapsed and current-row changes are written back
 * into the tree, and a node opened in the view is first handed to the group loader. After each
 * viewport paint the view emits its scroll range in rows for the skin's thumb, and after each
 * resize it emits OnResize.
 */
#include "listwindow/RadioTreeViewU.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

// The model gets a copy of loadGroup before it is moved into loadGroup_. This works because model_
// is declared before loadGroup_, which fixes the initialization order.
TRadioTreeView::TRadioTreeView(TStationTree &tree, std::function<void(TStationNode *)> loadGroup, QWidget *parent)
    : QTreeView(parent), model_(new TStationTreeModel(tree, loadGroup, this)), loadGroup_(std::move(loadGroup))
{
    setModel(model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setIconSize(QSize(16, 16));
    // Thousands of rows of one height: fixed rows make layout and scrolling
    // cheap, and per-row scrolling gives the row positions OnVertScroll reports.
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    connect(model_, &TStationTreeModel::ExpandRequested, this,
            [this](const QModelIndex &index, bool expanded) { setExpanded(index, expanded); });
    // Setting an invalid index (the tree selected nothing) moves the current row away, and the
    // selection is then cleared as well so that no row stays highlighted.
    connect(model_, &TStationTreeModel::SelectRequested, this, [this](const QModelIndex &index) {
        setCurrentIndex(index);
        if (!index.isValid())
            selectionModel()->clearSelection();
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        // The loader runs before the tree records the node as expanded, so a group is read by the
        // time anything follows its expanded state.
        TStationNode *node = NodeOf(index);
        loadGroup_(node);
        Tree().SetExpanded(node, true);
    });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { Tree().SetExpanded(NodeOf(index), false); });
}

void TRadioTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // An invalid current index gives nullptr, so the tree is told that nothing is selected.
    Tree().Select(NodeOf(current));
}

void TRadioTreeView::ShowNode(const TStationNode *node)
{
    const QModelIndex index = IndexOf(node);
    // A node that is already fully visible is left where it is, so the view does not jump.
    if (index.isValid() && !viewport()->rect().contains(visualRect(index)))
        scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// --- Events -------------------------------------------------------------------

bool TRadioTreeView::viewportEvent(QEvent *event)
{
    const bool handled = QTreeView::viewportEvent(event);
    // The scroll range is reported after the base class has painted, so the bar already matches
    // the current layout.
    if (event->type() == QEvent::Paint)
        EmitVertScroll();
    return handled;
}

void TRadioTreeView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    Q_EMIT OnResize(this);
}

void TRadioTreeView::EmitVertScroll()
{
    const QScrollBar *bar = verticalScrollBar();
    // Uniform row heights let the first row's height stand for every row. With no rows the height
    // is 0, and then maxPos is 0.
    const int rowHeight = model_->rowCount() > 0 ? visualRect(model_->index(0, 0)).height() : 0;
    // The scroll bar counts rows: its maximum plus one page is the number of
    // rows when they do not all fit.
    const int maxPos =
        rowHeight > 0 ? std::max(0, bar->maximum() + bar->pageStep() - viewport()->height() / rowHeight) : 0;
    // Example: 100 rows of 10 px in a 200 px viewport give a bar from 0 to 80 with a page step of
    // 20, so maxPos = 80 + 20 - 200/10 = 80. std::max keeps maxPos from going below 0.
    Q_EMIT OnVertScroll(this, bar->minimum(), maxPos, bar->value());
}
