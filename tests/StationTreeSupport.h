#pragma once
// The small station tree the tree tests share, and ways to look into a tree.

#include <string>
#include <vector>

class TStationNode;
class TTreeCommands;

// Writes the group lists and group files of this tree into a data folder:
//   Channels (-11, locked): One 1, Two 2
//   Genre (-5, maker's): Jazz { J1 3, J2 4 }, Rock1 5
//   Favorites (-99), Recent (-97): empty
//   Mine (-101): M1 6, Sub { S1 7 }
void WriteSmallStationTree(const std::string &dataPath);

// The first node with this caption in pre-order, every group loaded first.
TStationNode *FindNode(TTreeCommands &commands, const std::string &caption);
// Every node, groups loaded: a group of the top level as its caption, the
// others as one space per level below it, the caption and the number.
std::vector<std::string> DumpCaptions(TTreeCommands &commands);
// The numbers of the children of the first node with this caption.
std::vector<int> ChildNumbers(TTreeCommands &commands, const std::string &caption);
