/*
 * Builds a nested QMenu from the children of the station tree's root, with groups as sub-menus and
 * other nodes as entries. The tree commands' generation counter is stored as a dynamic property on
 * the menu, so a non-empty menu is rebuilt only after the tree changed.
 */
#include "listwindow/StationMenu.h"

#include "stations/TreeCommands.h"

#include <QMenu>

namespace {

const char *const MenuGenerationProperty = "orvaneTreeGeneration";

void AddMenuNode(QMenu *menu, const TStationNode *node, const std::function<void(int)> &onStation)
{
    // Doubling '&' keeps Qt from reading it as a mnemonic marker and dropping it from the caption.
    const QString caption = QString::fromStdString(node->Caption()).replace('&', "&&");
    if (node->ChildCount() > 0) {
        QMenu *sub = menu->addMenu(caption);
        for (int i = 0; i < node->ChildCount(); ++i)
            AddMenuNode(sub, node->Child(i), onStation);
        return;
    }
    QAction *action = menu->addAction(caption);
    if (!node->IsStation())
        return; // an empty group: nothing to play
    // Only stations carry data, so a caller listening to the whole menu can
    // play whatever entry has it.
    const int tag = node->Number();
    action->setData(tag);
    if (onStation)
        QObject::connect(action, &QAction::triggered, menu, [onStation, tag] { onStation(tag); });
}

} // namespace

void BuildStationMenu(QMenu *menu, const TTreeCommands &commands, const std::function<void(int id)> &onStation)
{
    const unsigned generation = commands.Generation();
    // An empty menu is always built, even when the stored generation happens to match.
    if (!menu->isEmpty() && menu->property(MenuGenerationProperty).toUInt() == generation)
        return;
    menu->clear();
    // clear() removes the actions, but the QMenu objects made by addMenu remain as children of the
    // menu. The direct ones are deleted here, and deeper ones go with their parents.
    qDeleteAll(menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    const TStationNode *root = commands.Tree().Root();
    for (int i = 0; i < root->ChildCount(); ++i)
        AddMenuNode(menu, root->Child(i), onStation);
    menu->setProperty(MenuGenerationProperty, generation);
}
