/*
 * Turns station tree nodes into text lines that tests can compare, and builds a top-level group
 * from group file lines. DumpSubtree writes the given node at depth 0 and then each descendant in
 * the order ForEachDescendant visits them, and DumpTree joins those lines for every top-level node
 * in row order. AddLoadedGroup appends a group at the end of the tree, fills it through
 * LoadSubtree and then marks it loaded.
 */
#include "TreeTestSupport.h"

#include "stations/StationTree.h"
#include "stations/TreeFiles.h"

namespace {

std::string DumpNode(const TStationNode *node, int depth)
{
    // Top-level groups print their group data text in place of a number, for example "-101,g.dat",
    // the default that AddLoadedGroup gives.
    const std::string data = node->IsTopLevel() ? node->GroupData() : std::to_string(node->Number());
    return std::to_string(depth) + " " + std::to_string(node->ImageIndex()) + "/" +
           std::to_string(node->StateIndex()) + "/" + data + "/" + node->Caption();
}

} // namespace

std::vector<std::string> DumpSubtree(const TStationNode *node)
{
    std::vector<std::string> lines{DumpNode(node, 0)};
    ForEachDescendant(node, [&](const TStationNode *child, int depth) {
        lines.push_back(DumpNode(child, depth));
        return true;
    });
    return lines;
}

std::vector<std::string> DumpTree(const TStationTree &tree)
{
    std::vector<std::string> lines;
    for (int i = 0; i < tree.TopCount(); ++i) {
        auto sub = DumpSubtree(tree.Top(i));
        lines.insert(lines.end(), sub.begin(), sub.end());
    }
    return lines;
}

TStationNode *AddLoadedGroup(TStationTree &tree, const std::vector<std::string> &fileLines, const std::string &data)
{
    TStationNode *group = tree.Insert(tree.Root(), tree.TopCount(), TStationNode::NewGroup("G", 5, -1, data, false));
    LoadSubtree(tree, fileLines, group);
    tree.SetLoaded(group);
    return group;
}
