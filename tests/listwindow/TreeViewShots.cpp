/*
 * Tells from a grab of the viewport whether the view has drawn anything in the node's branch area,
 * the strip one indentation wide left of its row, that differs in gray by more than 40 from that
 * strip's top-left pixel.
 */
#include "TreeViewShots.h"

#include "listwindow/RadioTreeViewU.h"

#include <QApplication>

#include <cstdlib>

bool ShowsExpandButton(TRadioTreeView &view, const TStationNode *node)
{
    // Pending paints are run first so the grab shows the current state of the view.
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const QRect row = view.visualRect(view.IndexOf(node));
    const QRect branch(row.left() - view.indentation(), row.top(), view.indentation(), row.height());
    const QRgb background = shot.pixel(std::max(0, branch.left()), branch.top()); // a corner no arrow reaches
    for (int y = branch.top(); y <= branch.bottom(); ++y)
        for (int x = std::max(0, branch.left()); x <= branch.right(); ++x)
            if (std::abs(qGray(shot.pixel(x, y)) - qGray(background)) > 40)
                return true;
    return false;
}
