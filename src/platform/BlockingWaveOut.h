#pragma once
// Sound played from a worker thread that waits for it: each write returns
// when the server has room for it, and Drain when everything was heard. One
// stream carries sounds back to back without gaps.

#include <string>

#include "platform/WaveDevices.h"

struct pa_simple;

class TBlockingWaveOut {
public:
    TBlockingWaveOut() = default;
    ~TBlockingWaveOut();
    TBlockingWaveOut(const TBlockingWaveOut &) = delete;
    TBlockingWaveOut &operator=(const TBlockingWaveOut &) = delete;

    // Opens a stream for the format (closing one of another format after
    // playing it out); nothing happens when one of the format is open.
    bool Open(const TWaveFormatEx &format, const std::string &name, std::string &error);
    bool Write(const std::string &samples, std::string &error);
    // Waits until everything written has been played.
    bool Drain(std::string &error);
    void Close();
    bool IsOpen() const { return stream_ != nullptr; }

private:
    pa_simple *stream_ = nullptr;
    TWaveFormatEx format_;
};
