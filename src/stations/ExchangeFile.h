#pragma once
// The exchange file that moves the user's own stations between
// installations, and the three runs over it: exporting a group of the tree
// with its user stations, exporting every user station the tree holds, and
// importing a file under a node of the tree, merging with stations the user
// table already has.
//
// The file is text, one item per line, CR LF after each:
//   a group    indentation, then its caption (no TAB in the line)
//   a station  indentation, then a record of the user table
//              (ID TAB name TAB ... TAB stream addresses)
// Indentation is one TAB per level below the file's first level; on import
// TABs and spaces both count one level, blank lines are ignored, and a
// station line whose first column is not a positive number is taken to start
// with the name.
//
// Only user stations (IDs above 100000, in the user table) take part. An
// import keeps the table and the tree in step line by line: a station is
// written to the table only when it also finds its place in the tree, and
// it is placed only when its record was written.

#include "stations/LongRun.h"

#include <string>
#include <vector>

class TStationNode;
class TTreeCommands;

// One line of an exchange file, read.
struct TExchangeItem {
    enum TKind { ikBlank, ikGroup, ikStation } Kind = ikBlank;
    int Depth = 0;        // leading TABs and spaces
    std::string Caption;  // the group's caption or the station's name
    std::string Address;  // a station's last column
    std::string Record;   // a station's columns from the name on
};
TExchangeItem ParseExchangeLine(const std::string &line);

// Writes the node's subtree: its groups as captions and its user stations as
// records, each indented by its depth below the node's children; the node
// itself only when it is a station. The file is replaced only when the run
// completes, so a cancel or a failure never leaves a cut-short file in place
// of an older one.
TRunEnd ExportGroup(const std::string &fileName, TTreeCommands &commands, TStationNode *node,
                    const TLongRun &run = {});
// Every user station of the tree once, in tree order, without groups.
TRunEnd ExportAllUserStations(const std::string &fileName, TTreeCommands &commands, const TLongRun &run = {});

struct TImportResult {
    TRunEnd End = rsFailed;
    int Added = 0;   // new records in the user table
    int Updated = 0; // records that already existed, replaced
    int Skipped = 0; // lines that could not be placed (nothing written for them)
};

// Reads the file under `node` (next to it when it is a station). A station
// that the user table already has (the same name, or an address that
// contains the imported one, ignoring case) is replaced in place and keeps
// its ID; others take the first free ID above 100000. Nodes with the same
// number (and for groups the same caption) are reused, so importing a file
// twice adds nothing. Fails at once for a node inside a locked group or the
// manual update node, for an unreadable file, and for a file whose first item
// is indented; stops as failed when the node or the last placed node leaves
// the tree while the run waits for the user. What was imported until a stop
// stays, in the table and in the tree alike. The tree is marked changed.
TImportResult ImportStations(const std::string &fileName, TTreeCommands &commands, TStationNode *node,
                             const TLongRun &run = {});

// A caption without the characters a file name cannot carry, + ".txt".
std::string ExportFileName(const std::string &caption);
