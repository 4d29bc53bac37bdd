#pragma once
// Helpers of the station tree tests: a tree written out as comparable text,
// and a group built from group file lines.

#include <string>
#include <vector>

class TStationNode;
class TStationTree;

// One line per node in pre-order: depth, image, state, the number (or the
// group data at the top level) and the caption.
std::vector<std::string> DumpTree(const TStationTree &tree);
// The same for one node and its subtree, depths counted from it.
std::vector<std::string> DumpSubtree(const TStationNode *node);
// A top-level group with the given data at the end of the tree, loaded from
// group file lines.
TStationNode *AddLoadedGroup(TStationTree &tree, const std::vector<std::string> &fileLines,
                             const std::string &data = "-101,g.dat");
