/*
 * Checks that UpdateBaseAddress turns each index from 0 to 3 into a distinct https base address
 * that ends in the language folder, and gives an empty string for any index outside that range.
 */
#include "network/UpdateServers.h"

#include <gtest/gtest.h>

#include <set>

TEST(ServerAddressTable, DeciphersToFourDistinctHttpsUpdateServers)
{
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        const std::string base = UpdateBaseAddress(i, "chs");
        ASSERT_GE(base.size(), 12u) << i;
        // A description read in the clear could name any package with its digest.
        EXPECT_EQ(base.rfind("https://", 0), 0u) << base;
        // The language code is appended as the last folder of the base, so "chs" must come back as
        // the final five characters "/chs/".
        EXPECT_EQ(base.substr(base.size() - 5), "/chs/") << base;
        EXPECT_EQ(base.find('\0'), std::string::npos) << i;
        seen.insert(base);
    }
    // Four distinct values in the set show that no two indices share a server.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(UpdateBaseAddress(4, "eng"), "");
    EXPECT_EQ(UpdateBaseAddress(-1, "eng"), "");
}
