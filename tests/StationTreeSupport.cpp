/*
 * Writes a fixed station tree into a data folder as group lists and group files. Trees are read
 * back by loading every group through the commands object and walking it in pre-order.
 */
#include "StationTreeSupport.h"

#include "TestSupport.h"
#include "stations/TreeCommands.h"

void WriteSmallStationTree(const std::string &dataPath)
{
    const std::string &d = dataPath;
    // Lines end in CRLF. In a group file, each tab before a line nests it one level deeper under
    // the line above.
    WriteFileBytes(d + "treesys.dat", "6/-1/-11/Channels=chan.dat\r\n7/-1/-5/Genre=genre.dat\r\n");
    WriteFileBytes(d + "treeuser.dat",
                   "2/-1/-99/Favorites=fav.dat\r\n3/-1/-97/Recent=recent.dat\r\n5/-1/-101/Mine=tree_user1.dat\r\n");
    WriteFileBytes(d + "chan.dat", "6/-1/-11/Channels\r\n\t0/-1/1/One\r\n\t0/-1/2/Two\r\n");
    WriteFileBytes(d + "genre.dat",
                   "7/-1/-5/Genre\r\n\t1/-1/-1/Jazz\r\n\t\t0/-1/3/J1\r\n\t\t0/-1/4/J2\r\n\t0/-1/5/Rock1\r\n");
    WriteFileBytes(d + "fav.dat", "2/-1/-99/Favorites\r\n");
    WriteFileBytes(d + "recent.dat", "3/-1/-97/Recent\r\n");
    WriteFileBytes(d + "tree_user1.dat", "5/-1/-101/Mine\r\n\t0/-1/6/M1\r\n\t1/-1/-1/Sub\r\n\t\t0/-1/7/S1\r\n");
}

TStationNode *FindNode(TTreeCommands &commands, const std::string &caption)
{
    commands.Files().LoadAllGroups();
    for (TStationNode *node : Descendants(commands.Tree().Root()))
        if (node->Caption() == caption)
            return node;
    return nullptr;
}

std::vector<std::string> DumpCaptions(TTreeCommands &commands)
{
    commands.Files().LoadAllGroups();
    std::vector<std::string> lines;
    // The indent is the depth minus one, so a node at depth 1 gets no spaces and one at depth 3
    // gets two; top-level nodes leave out their number.
    ForEachDescendant(commands.Tree().Root(), [&](const TStationNode *n, int depth) {
        lines.push_back(std::string(static_cast<size_t>(depth - 1), ' ') + n->Caption() +
                        (n->IsTopLevel() ? "" : " " + std::to_string(n->Number())));
        return true;
    });
    return lines;
}

std::vector<int> ChildNumbers(TTreeCommands &commands, const std::string &caption)
{
    std::vector<int> numbers;
    const TStationNode *node = FindNode(commands, caption);
    // A caption that is not found gives an empty list.
    for (int i = 0; node && i < node->ChildCount(); ++i)
        numbers.push_back(node->Child(i)->Number());
    return numbers;
}
