// The record a good play leaves, shared by the video window and the station
// test: the rating by seconds to playing, the bit rate and the address that
// played moved to the front.

#include "playback/StationRating.h"
#include "stations/RadioTextDB.h"

#include <gtest/gtest.h>

// Bands: under 10 seconds gives "4", 10 to 29 gives "3", and 30 or more gives "2".
TEST(StationRating, ValidityBySecondsToPlaying)
{
    const std::pair<long long, const char *> cases[] = {{0, "4"},  {9, "4"},  {10, "3"},
                                                        {29, "3"}, {30, "2"}, {600, "2"}};
    for (const auto &[seconds, validity] : cases)
        EXPECT_EQ(ValidityOfSeconds(seconds), validity) << seconds;
}

// One good play: the station's addresses, which one played, how many seconds it took, and the bit
// rate, followed by the expected record fields and whether anything changed.
struct TPlayCase {
    const char *Name;
    std::vector<std::string> Addresses;
    int Index;
    long long Seconds;
    int BitRate;
    const char *Validity, *Speed, *Joined;
    bool Changed;
};

TEST(StationRating, GoodPlayUpdatesRatingSpeedAndAddressOrder)
{
    // Every record starts with validity "2" and speed "64K". A bit rate of 128000 gives "128K",
    // while 0 or 999 leaves "64K". The played address moves to the front and the rest keep their
    // order, so index 2 of a, b, c gives c||a||b. The first address at 31 seconds changes nothing,
    // so the call returns false.
    const TPlayCase cases[] = {
        {"second of three plays, 128 kbit/s", {"a", "b", "c"}, 1, 3, 128000, "4", "128K", "b||a||c", true},
        {"third of three", {"a", "b", "c"}, 2, 12, 0, "3", "64K", "c||a||b", true},
        {"first plays, rate unknown, same rating", {"a", "b"}, 0, 31, 0, "2", "64K", "a||b", false},
        {"single address, rating changes", {"a"}, 0, 9, 999, "4", "64K", "a", true},
    };
    for (const TPlayCase &c : cases) {
        TRadioTable record;
        record.VValidity = "2";
        record.VSpeed = "64K";
        record.VStreamURL = TRadioTable::JoinAddresses(c.Addresses);
        std::vector<std::string> addresses = c.Addresses;
        int index = c.Index;
        EXPECT_EQ(RecordGoodPlay(record, addresses, index, c.Seconds, c.BitRate), c.Changed) << c.Name;
        EXPECT_EQ(record.VValidity, c.Validity) << c.Name;
        EXPECT_EQ(record.VSpeed, c.Speed) << c.Name;
        EXPECT_EQ(record.VStreamURL, c.Joined) << c.Name;
        // After the call, the played address sits at index 0 in both the record and the list.
        EXPECT_EQ(index, 0) << c.Name;
        EXPECT_EQ(TRadioTable::JoinAddresses(addresses), c.Joined) << c.Name;
    }
}
