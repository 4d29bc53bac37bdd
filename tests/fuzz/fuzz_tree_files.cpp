// Fuzzes the station tree's text files: every input line read as a group
// list line and as a group file line, the whole input nested as a group file,
// shared out as a group list, and taken as a group file name. Checks besides
// the sanitizers: what a line reads as is written back to a line that reads
// the same; nesting only ever hangs a node one level below an earlier node;
// a group file name never reaches outside the data folder.
#include "core/TextLines.h"
#include "stations/TreeFileFormat.h"

#include "FuzzSupport.h"

#include <cstdint>

namespace {

bool SameEntry(const TGroupListEntry &a, const TGroupListEntry &b)
{
    return a.ImageIndex == b.ImageIndex && a.StateIndex == b.StateIndex && a.KindText == b.KindText &&
           a.Caption == b.Caption && a.FileName == b.FileName;
}

bool SameLine(const TGroupFileLine &a, const TGroupFileLine &b)
{
    return a.Depth == b.Depth && a.ImageIndex == b.ImageIndex && a.StateIndex == b.StateIndex &&
           a.Number == b.Number && a.Caption == b.Caption;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> lines = SplitLines(in);
    const std::string dataPath = "/data/";

    for (const std::string &line : lines) {
        const TGroupListEntry entry = ParseGroupListLine(line);
        Require(SameEntry(ParseGroupListLine(ComposeGroupListLine(entry)), entry));
        const TGroupFileLine node = ParseGroupFileLine(line);
        Require(node.Depth >= 0 && node.Depth <= MaxGroupDepth + 1);
        Require(SameLine(ParseGroupFileLine(ComposeGroupFileLine(node)), node));

        const std::string path = GroupFilePath(dataPath, entry.FileName);
        if (!path.empty()) {
            Require(path.rfind(dataPath, 0) == 0 && path.size() > dataPath.size());
            Require(("/" + path + "/").find("/../") == std::string::npos);
        }
    }

    const TSubtree tree = NestGroupFile(lines);
    Require(tree.HasHead == !lines.empty());
    Require(tree.Nodes.size() < std::max<size_t>(lines.size(), 1));
    for (size_t i = 0; i < tree.Nodes.size(); ++i) {
        const TSubtreeNode &node = tree.Nodes[i];
        Require(node.Parent < static_cast<int>(i));
        const int parentDepth = node.Parent < 0 ? 0 : tree.Nodes[size_t(node.Parent)].Line.Depth;
        Require(node.Line.Depth == parentDepth + 1 && node.Line.Depth <= MaxGroupDepth);
    }

    std::vector<std::string> systemLines, userLines;
    SplitGroupLists(lines, systemLines, userLines);
    Require(systemLines.size() + userLines.size() <= lines.size());
    for (const std::string &line : userLines)
        Require(IsUserGroupKind(GroupListLineKind(line)));
    for (const std::string &line : systemLines)
        Require(!IsUserGroupKind(GroupListLineKind(line)) && GroupListLineKind(line) != ManualUpdateGroupKind);
    return 0;
}
