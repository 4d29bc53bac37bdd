#pragma once
// The tree generator: a new group of the station tree built from the station
// tables themselves, each station filed under a chain of sub-groups named
// after up to five of its fields (genre, then country, then speed, say).
// Sub-groups appear in the order their values are first met, stations in
// table order; captions compare exactly.

#include "stations/LongRun.h"

#include <array>
#include <string>

class TStationNode;
class TTreeCommands;

// The choices of a level, in the order the dialog lists them.
enum TLevelField { lfNone, lfGenre, lfLanguage, lfCountry, lfState, lfCity, lfFormat, lfSpeed, lfValidity };
constexpr int GeneratorLevelCount = 5;
using TGeneratorLevels = std::array<TLevelField, GeneratorLevelCount>;

// Which tables are read, in the order the dialog lists them.
enum TGeneratorTables { gtAll, gtSystem, gtUser };

class TRadioTable;
// A level's value for the station the table holds: the field, the format's
// or rating's name for those two, empty for lfNone.
std::string LevelValue(const TRadioTable &station, TLevelField field);

// Files every station of the chosen tables under `group` (the maker's table
// first with "All"). With every level lfNone each station goes directly into
// the group; otherwise a station without a name is left out and an empty
// value files it under "Unknown". Records whose ID is no positive number, or
// lies outside its table's range of IDs, can be no station node and are left
// out. The stations are gathered apart and hung into the group in one step
// when the run ends, also after a cancel (a cancel stops before the next
// table); nothing is added when the group left the tree meanwhile (then the
// run fails). The tree is marked changed.
TRunEnd GenerateTree(TTreeCommands &commands, TStationNode *group, const TGeneratorLevels &levels,
                     TGeneratorTables tables, const TLongRun &run = {});
