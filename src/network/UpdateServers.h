#pragma once
// Where the update servers are: their base addresses, tried in this order,
// stored as the hexadecimal cipher text of the data cipher so they do not
// stand in the executable as plain text.

#include <array>
#include <string>

extern const std::array<const char *, 4> ServerAddressTable;
// Base address `index` deciphered, followed by the language code and "/".
std::string UpdateBaseAddress(int index, const std::string &lng);
