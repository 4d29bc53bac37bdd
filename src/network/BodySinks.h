#pragma once
// Where a transfer's body goes: appended to a string in memory, or written
// to a device (a file, a buffer). Either refuses more than maxBytes (0: no
// limit); a device that takes less than it is given fails the transfer.

#include "network/CurlSession.h"

#include <cstddef>
#include <string>

class QIODevice;

TBodySink MemorySink(std::string &body, std::size_t maxBytes);
TBodySink DeviceSink(QIODevice &device, std::size_t maxBytes);
