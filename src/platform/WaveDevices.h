#pragma once
// Sound output and capture through the PulseAudio server. A device plays or
// fills the blocks it is given on a thread of its own; each finished block is
// reported on the thread of the notify context (the GUI thread), as the sound
// card's "block done" and "block full" messages are.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

// The 18-byte wave format record of WAV files.
struct TWaveFormatEx {
    std::uint16_t wFormatTag = 1; // PCM
    std::uint16_t nChannels = 2;
    std::uint32_t nSamplesPerSec = 44100;
    std::uint32_t nAvgBytesPerSec = 176400;
    std::uint16_t nBlockAlign = 4;
    std::uint16_t wBitsPerSample = 16;
    std::uint16_t cbSize = 0;
};
// PCM format from channels, rate and bits, with block alignment and byte rate derived.
TWaveFormatEx MakePcmFormat(int channels, std::uint32_t samplesPerSec, int bitsPerSample);

class TWaveOutDevice {
public:
    TWaveOutDevice();
    ~TWaveOutDevice();
    TWaveOutDevice(const TWaveOutDevice &) = delete;
    TWaveOutDevice &operator=(const TWaveOutDevice &) = delete;

    // Opens a playback stream; `onDone` runs on `context`'s thread after each
    // block has been handed to the server. False with `error` set on failure.
    bool Open(const TWaveFormatEx &format, QObject *context, std::function<void()> onDone, std::string &error);
    // Queues a block for playing.
    void Write(std::string block);
    // After the blocks queued so far have been played out by the server,
    // `onDrained` runs on the notify context's thread (unless closed first).
    void Drain(std::function<void()> onDrained);
    // Drops what is queued, stops and closes; no report arrives afterwards.
    void Close();
    bool IsOpen() const;

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};

// The server converts any rate, channel count and sample size to the
// source's own, so every one of these formats can be captured from every
// device (the sound card's "supported formats" bits: 11, 22, 44, 48 and
// 96 kHz, mono and stereo, 8 and 16 bits).
constexpr std::uint32_t WaveInAllFormats = 0xFFFFF;

// One capture device of the sound server: a source, a sink's monitor
// ("what the computer plays") among them.
struct TWaveInDeviceInfo {
    std::string Name;        // the server's name, used to open it
    std::string ProductName; // what the user is shown
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0; // the source's own rate
    bool Monitor = false;
    std::uint32_t Formats = 0; // the sound card's "supported formats" bits
};
// The server's capture devices in its order; empty with `error` set when the
// server cannot be reached.
std::vector<TWaveInDeviceInfo> ListWaveInDevices(std::string &error);

class TWaveInDevice {
public:
    TWaveInDevice();
    ~TWaveInDevice();
    TWaveInDevice(const TWaveInDevice &) = delete;
    TWaveInDevice &operator=(const TWaveInDevice &) = delete;

    // Opens a capture stream on `device` (empty: the server's default
    // source). `onReport` runs on `context`'s thread when blocks have been
    // filled or capture has failed; fetch them with TakeFilled and Failure.
    bool Open(const TWaveFormatEx &format, const std::string &device, QObject *context,
              std::function<void()> onReport, std::string &error);
    // Hands an empty block to the device; it is filled to its size, in order.
    void AddBuffer(std::string buffer);
    // The blocks filled since the last call, in capture order.
    std::vector<std::string> TakeFilled();
    // Why capture stopped by itself (the device went away); empty while it runs.
    std::string Failure() const;
    // Stops capture and closes the stream. Returns what was captured and not
    // yet taken: the full blocks, then the one being filled cut to the bytes
    // it holds (whole sample frames). No report arrives afterwards.
    std::vector<std::string> Close();
    bool IsOpen() const;

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};
