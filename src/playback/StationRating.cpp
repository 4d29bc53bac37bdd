/*
 * Turns a successful play into three fields of a station record and writes them back.
 * ValidityOfSeconds grades the time it took to reach playing. RecordGoodPlay applies the grade,
 * the bit rate and the address order to an in-memory record and reports whether anything changed.
 * SaveStationRating copies only those three fields onto a freshly loaded copy of the stored
 * record.
 */
#include "playback/StationRating.h"

#include "core/LogU.h"
#include "stations/RadioTextDB.h"

#include <algorithm>

std::string ValidityOfSeconds(long long seconds)
{
    // 9 seconds gives "4", 10 to 29 give "3", 30 and up give "2". Negative values also give "4".
    if (seconds < 10)
        return "4";
    return seconds < 30 ? "3" : "2";
}

bool RecordGoodPlay(TRadioTable &record, std::vector<std::string> &addresses, int &addressIndex,
                    long long seconds, int bitRate)
{
    bool changed = false;
    const std::string validity = ValidityOfSeconds(seconds);
    if (record.VValidity != validity) {
        record.VValidity = validity;
        changed = true;
    }
    // Integer division gives kbit/s, so 128000 becomes "128K". A rate under 1000 gives 0 and
    // leaves VSpeed alone. Any positive rate counts as a change, even when VSpeed already held the
    // same text.
    if (const int kbps = bitRate / 1000; kbps > 0) {
        record.VSpeed = std::to_string(kbps) + "K";
        changed = true;
    }
    // The address that played comes first next time.
    if (addresses.size() > 1 && addressIndex > 0 && addressIndex < static_cast<int>(addresses.size())) {
        // rotate moves the played address to the front and shifts the ones before it back by one,
        // so ["a","b","c"] with index 2 becomes ["c","a","b"]. An index of 0 or out of range
        // leaves the list as it is.
        std::rotate(addresses.begin(), addresses.begin() + addressIndex, addresses.begin() + addressIndex + 1);
        addressIndex = 0;
        const std::string joined = TRadioTable::JoinAddresses(addresses);
        if (joined != record.VStreamURL) {
            record.VStreamURL = joined;
            changed = true;
        }
    }
    return changed;
}

bool SaveStationRating(int id, const TRadioTable &record)
{
    try {
        TRadioTable table;
        table.SelectById(id);
        // A failed open returns false without calling Close.
        if (!table.Open())
            return false;
        // The stored record, so that what others changed in it meanwhile stays.
        const bool found = table.LoadById(id);
        // A station that is not found gives false; the table is closed either way.
        bool saved = false;
        if (found) {
            table.VValidity = record.VValidity;
            table.VSpeed = record.VSpeed;
            table.VStreamURL = record.VStreamURL;
            saved = table.SaveById(id);
        }
        table.Close();
        return saved;
    } catch (const std::exception &e) {
        LogException("SaveStationRating", e);
        return false;
    }
}
