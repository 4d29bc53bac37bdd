#pragma once
// What a play tells about a user station, recorded the same way by the
// video window and the station test: how fast it reached playing, its bit
// rate, and the address that played, moved to the front of its list.

#include <string>
#include <vector>

class TRadioTable;

// "4" for fewer than 10 whole seconds to playing, "3" for fewer than 30,
// else "2".
std::string ValidityOfSeconds(long long seconds);

// A play that reached the playing state after `seconds` on
// addresses[addressIndex], at `bitRate` bits per second (0 when unknown):
// VValidity, VSpeed and VStreamURL of `record` follow, and the address list
// and index with them. True when the record changed.
bool RecordGoodPlay(TRadioTable &record, std::vector<std::string> &addresses, int &addressIndex,
                    long long seconds, int bitRate);

// Writes VValidity, VSpeed and VStreamURL of `record` into the stored record
// of station `id`, leaving its other fields as they are stored. False when
// it cannot; the reason is logged.
bool SaveStationRating(int id, const TRadioTable &record);
