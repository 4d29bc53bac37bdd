/*
 * Writes a station tree out as lines of text that tests can compare. DumpTree takes each top-level
 * item in turn and appends the pre-order dump of its subtree. DumpNode formats each node of that
 * dump.
 */
#include "TreeTestSupport.h"

#include "listwindow/RadioTreeViewU.h"

namespace {

std::string DumpNode(const QTreeWidgetItem *item, int depth)
{
    const TRadioTreeNode *node = TRadioTreeView::Node(item);
    // Items that TRadioTreeView::Node cannot map still get a line with their depth, so a stray
    // item shows up in a comparison.
    if (!node)
        return std::to_string(depth) + " <foreign item>";
    std::string data = item->type() == TRadioGroupNode::NodeType
                           ? static_cast<const TRadioGroupNode *>(item)->GroupData()
                           : std::to_string(node->Number());
    // For example, depth 1, image 0, state -1, number 7 and caption S1 give "1 0/-1/7/S1".
    return std::to_string(depth) + " " + std::to_string(node->ImageIndex()) + "/" +
           std::to_string(node->StateIndex()) + "/" + data + "/" + node->Caption();
}

} // namespace

std::vector<std::string> DumpSubtree(const QTreeWidgetItem *node)
{
    std::vector<std::string> lines{DumpNode(node, 0)};
    ForEachDescendant(node, [&](const QTreeWidgetItem *child, int depth) {
        lines.push_back(DumpNode(child, depth));
        return true;
    });
    return lines;
}

std::vector<std::string> DumpTree(const TRadioTreeView &tree)
{
    std::vector<std::string> lines;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        auto sub = DumpSubtree(tree.topLevelItem(i));
        lines.insert(lines.end(), sub.begin(), sub.end());
    }
    return lines;
}
