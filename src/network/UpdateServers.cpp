#include "network/UpdateServers.h"

#include "core/CommonU.h"
#include "core/des_my.h"

// All https: the description names the packages and their MD5 digests, so
// only a description that cannot be altered on the way makes those digests
// worth checking.
const std::array<const char *, 4> ServerAddressTable = {
    "208BE6D9BB1540AF8679A04B10454BCDFE151D61E6AC4BC2",
    "208BE6D9BB1540AF9FF92A16254522BFE066A18005EDE464",
    "208BE6D9BB1540AF8679A04B10454BCD0158882BDA2A61B9",
    "208BE6D9BB1540AFD7F3526414E8830E9D225C4D15727E4033955DB69DDC0C172376E95933DACD6D",
};

std::string UpdateBaseAddress(int index, const std::string &lng)
{
    if (index < 0 || index >= static_cast<int>(ServerAddressTable.size()))
        return {};
    return DecipherText(HexToBytes(ServerAddressTable[index])) + lng + "/";
}
