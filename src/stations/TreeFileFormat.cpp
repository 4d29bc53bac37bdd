/*
 * Reads and writes the station tree's text lines. Group list lines split into image, state, kind
 * and "caption=file name". In group file lines, leading tabs or spaces give the depth.
 * NestGroupFile turns a group file's lines into a pre-order node list with parent indexes, keeping
 * a path of the last node placed at each depth. The file paths are built from a data folder, and
 * group file names are checked to stay inside it. MigrateTreeFile writes the new lists before it
 * removes the older single list.
 */
#include "stations/TreeFileFormat.h"

#include "core/CommonU.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// The range is inclusive, so ChannelsGroupKind (-11) counts as locked.
bool IsLockedGroupKind(int kind) { return kind >= LockedGroupKindLow && kind <= LockedGroupKindHigh; }
// -100 itself is not a user kind; -101 is the first one.
bool IsUserGroupKind(int kind) { return kind < -100; }

// std::from_chars takes no leading '+', so one is skipped here. Examples: "+7" gives 7; "", "+", "
// 7", "12x" and values outside int all give def.
int ParseTreeNumber(const std::string &text, int def)
{
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    return (ec == std::errc() && end == last && first != last) ? value : def;
}

// --- Group lists ------------------------------------------------------------

TGroupListEntry ParseGroupListLine(const std::string &line)
{
    std::string rest = line;
    TGroupListEntry entry;
    // Each SplitFirst takes one field off the front of rest, so the three calls read image, state
    // and kind in that order.
    entry.ImageIndex = ParseTreeNumber(SplitFirst(rest, "/"), -1);
    entry.StateIndex = ParseTreeNumber(SplitFirst(rest, "/"), -1);
    entry.KindText = SplitFirst(rest, "/");
    // Only the first '=' splits, so a file name may itself contain '='.
    const auto eq = rest.find('=');
    if (eq == std::string::npos) {
        entry.FileName = rest;
    } else {
        entry.Caption = rest.substr(0, eq);
        entry.FileName = rest.substr(eq + 1);
    }
    return entry;
}

std::string ComposeGroupListLine(const TGroupListEntry &entry)
{
    // '=' is always written, so an empty caption reads back as empty. Example: {11, -1, "-96",
    // "X", ""} gives "11/-1/-96/X=".
    return std::to_string(entry.ImageIndex) + "/" + std::to_string(entry.StateIndex) + "/" + entry.KindText + "/" +
           entry.Caption + "=" + entry.FileName;
}

// A non-numeric kind counts as -101, so "1/-1/abc/N=f.dat" is routed to the user's list.
int GroupListLineKind(const std::string &line) { return ParseTreeNumber(GetField(line, 3, '/'), NewUserGroupKind); }

void SplitGroupLists(const std::vector<std::string> &lines, std::vector<std::string> &systemLines,
                     std::vector<std::string> &userLines)
{
    // Lines are appended in their given order; neither output is cleared first.
    for (const auto &line : lines) {
        const int kind = GroupListLineKind(line);
        // Kind -96 matches neither branch, so the manual update line lands in no list.
        if (IsUserGroupKind(kind))
            userLines.push_back(line);
        else if (kind != ManualUpdateGroupKind)
            systemLines.push_back(line);
    }
}

// --- Group files ------------------------------------------------------------

TGroupFileLine ParseGroupFileLine(const std::string &line)
{
    TGroupFileLine result;
    // A tab and a space each count as one level.
    size_t depth = 0;
    while (depth < line.size() && (line[depth] == '\t' || line[depth] == ' '))
        ++depth;
    // Clamped so that an absurd indentation still compares as "too deep".
    result.Depth = static_cast<int>(std::min<size_t>(depth, MaxGroupDepth + 1));
    std::string rest = line.substr(depth);
    result.ImageIndex = ParseTreeNumber(SplitFirst(rest, "/"), -1);
    result.StateIndex = ParseTreeNumber(SplitFirst(rest, "/"), -1);
    result.Number = ParseTreeNumber(SplitFirst(rest, "/"), -1);
    // The caption is everything after the third '/', so it may contain '/'.
    result.Caption = std::move(rest);
    return result;
}

std::string ComposeGroupFileLine(const TGroupFileLine &line)
{
    std::string caption = line.Caption;
    ReplaceChar(caption, '\r', ' ');
    ReplaceChar(caption, '\n', ' ');
    // A negative depth writes no tabs.
    return std::string(static_cast<size_t>(std::max(line.Depth, 0)), '\t') + std::to_string(line.ImageIndex) + "/" +
           std::to_string(line.StateIndex) + "/" + std::to_string(line.Number) + "/" + caption;
}

TSubtree NestGroupFile(const std::vector<std::string> &lines)
{
    TSubtree tree;
    if (lines.empty())
        return tree;
    tree.HasHead = true;
    tree.Head = ParseGroupFileLine(lines.front());
    // path[d] is the last node placed at depth d; depth 0 is the group itself.
    std::vector<int> path{-1};
    tree.Nodes.reserve(lines.size() - 1);
    for (size_t i = 1; i < lines.size(); ++i) {
        TGroupFileLine line = ParseGroupFileLine(lines[i]);
        const int depth = line.Depth;
        const int previousDepth = static_cast<int>(path.size()) - 1;
        // A skipped line leaves path unchanged, so the lines under it stay too deep until one
        // comes back within reach.
        if (depth == 0 || depth > previousDepth + 1 || depth > MaxGroupDepth)
            continue;
        // Cutting path to depth entries leaves the node at depth-1 last, which becomes the parent.
        path.resize(static_cast<size_t>(depth));
        const int parent = path.back();
        path.push_back(static_cast<int>(tree.Nodes.size()));
        tree.Nodes.push_back({parent, std::move(line)});
    }
    return tree;
}


std::string SystemGroupListName(const std::string &dataPath) { return dataPath + "treesys.dat"; }
std::string UserGroupListName(const std::string &dataPath) { return dataPath + "treeuser.dat"; }
std::string OldGroupListName(const std::string &dataPath) { return dataPath + "tree.dat"; }

std::string GroupFilePath(const std::string &dataPath, const std::string &fileName)
{
    std::string name = fileName;
    ReplaceChar(name, '\\', '/');
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return {};
    std::string rest = name;
    // Each '/'-separated part is checked. "a/../b" is refused, while "..x" and empty parts from
    // "a//b" pass.
    while (!rest.empty()) {
        const std::string part = SplitFirst(rest, "/");
        if (part == "..")
            return {};
    }
    return dataPath + name;
}

std::string NewUserGroupFileName(const std::vector<std::string> &taken)
{
    // Smallest free k first. With taken {"tree_user1.dat","tree_user3.dat"} this gives
    // "tree_user2.dat". The loop ends because taken is finite.
    for (int k = 1;; ++k) {
        std::string name = "tree_user" + std::to_string(k) + ".dat";
        if (std::find(taken.begin(), taken.end(), name) == taken.end())
            return name;
    }
}

void MigrateTreeFile(const std::string &dataPath)
{
    const std::string oldName = OldGroupListName(dataPath);
    std::vector<std::string> lines;
    // An unreadable old list stays where it is: deleting it would lose the
    // user's groups.
    if (!ReadTextLines(oldName, lines))
        return;
    bool converted;
    // When treesys.dat exists, only user kinds are carried into treeuser.dat; the old list's other
    // lines are not kept.
    if (access(SystemGroupListName(dataPath).c_str(), F_OK) == 0) {
        std::vector<std::string> userLines;
        for (const auto &line : lines)
            if (IsUserGroupKind(GroupListLineKind(line)))
                userLines.push_back(line);
        // With no user lines nothing is written, and the old list still counts as converted.
        converted = userLines.empty() || WriteTextLines(UserGroupListName(dataPath), userLines);
    } else {
        converted = WriteTextLines(SystemGroupListName(dataPath), lines);
    }
    // The old list is removed only after a successful write; the result of remove is not checked.
    if (converted)
        std::remove(oldName.c_str());
}
