#pragma once
// The station tree as a menu (the main window's and the task window's station
// menus): groups as sub-menus, stations as entries carrying their ID.

#include <functional>

class QMenu;
class TTreeCommands;

// Mirrors the loaded tree in `menu` when the tree changed since the menu was
// built (or the menu is empty). Station entries, and only they, carry their
// ID as data and call `onStation` with it when one is given.
void BuildStationMenu(QMenu *menu, const TTreeCommands &commands, const std::function<void(int id)> &onStation);
