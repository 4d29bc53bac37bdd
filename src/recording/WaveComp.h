#pragma once
// Wave files and the sound card: `TWaveFileStream` reads and writes WAV files,
// `TWaveIn` captures sound in blocks of one second, `TWaveOut` plays a WAV
// file once or in a loop through the sound server. Device reports arrive on
// the GUI thread, one block at a time.

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/WaveDevices.h"

class EWaveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EWaveFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TChannels { ctMono, ctStereo };
enum TSamplesPerSec { sp8k, sp11k, sp12k, sp16k, sp22k, sp24k, sp32k, sp44k, sp48k, sp96k };
enum TBitsperSample { bs8Bit, bs16Bit };
std::uint32_t SamplesPerSecValue(TSamplesPerSec value);

constexpr int WaveHeaderSize = 58;
// The RIFF length field (file length minus 8) is 32 bits wide.
constexpr long MaxWaveDataLength = 0xFFFFFFFFL - (WaveHeaderSize - 8);

class TWaveFileStream {
public:
    // Write mode creates (truncates) the file with a header holding `format`;
    // read mode opens an existing file and takes the format from its header
    // (throws EWaveFileException for anything but a RIFF "WAVE" file).
    TWaveFileStream(const std::string &fileName, const TWaveFormatEx &format, bool writeMode);
    // A write-mode stream completes the header here.
    ~TWaveFileStream();
    TWaveFileStream(const TWaveFileStream &) = delete;
    TWaveFileStream &operator=(const TWaveFileStream &) = delete;

    // Bytes read or written; -1 for a count of 0 or less. A write that
    // stops short (a full disk, the 4 GB limit of the format) keeps only
    // whole sample frames, so the file stays valid; Error() says why.
    long Read(void *buffer, long count);
    long Write(const void *buffer, long count);
    void Rewind();
    long DataLength() const;
    long DataStart() const { return dataStart_; }
    // The length the "data" chunk header claims (0 when it has none).
    std::uint32_t DeclaredDataLength() const { return declaredData_; }
    long ReadOffset() const { return readOffset_; }
    bool EndOfData() const { return endOfData_; }
    const TWaveFormatEx &Format() const { return format_; }
    const std::string &Error() const { return error_; }

private:
    void ReadHeader();
    void WriteHeader();
    long FileLength() const;
    void KeepWholeFrames();

    std::string fileName_;
    bool writeMode_;
    bool endOfData_ = false;
    TWaveFormatEx format_;
    int fd_ = -1;
    long dataStart_ = WaveHeaderSize;
    std::uint32_t declaredData_ = 0;
    long readOffset_ = WaveHeaderSize;
    long writeOffset_ = WaveHeaderSize;
    std::string error_;
};

// Common part of the wave components: the format, the file and the active state.
class TWave : public QObject {
    Q_OBJECT
public:
    explicit TWave(QObject *owner = nullptr);

    bool Active() const { return active_; }
    virtual void SetActive(bool value) = 0;
    void Start() { SetActive(true); }
    void Stop() { SetActive(false); }

    TChannels Channels() const;
    void SetChannels(TChannels value);
    TSamplesPerSec SamplesPerSec() const;
    void SetSamplesPerSec(TSamplesPerSec value);
    TBitsperSample BitsperSample() const;
    void SetBitsperSample(TBitsperSample value);
    const TWaveFormatEx &Format() const { return format_; }

    const std::string &FileName() const { return fileName_; }
    void SetFileName(const std::string &name) { fileName_ = name; }
    std::uint32_t DeviceID() const { return deviceId_; }
    void SetDeviceID(std::uint32_t id) { deviceId_ = id; }

protected:
    void ApplyFormat(int channels, std::uint32_t rate, int bits);

    bool active_ = false;
    TWaveFormatEx format_;
    std::string fileName_;
    std::uint32_t deviceId_ = 0xFFFFFFFF;
    std::unique_ptr<TWaveFileStream> stream_;
};

// Data: the captured bytes; Count: how many (one second's worth, less for
// the last block of a recording).
using TWaveInEvent = std::function<void(const void *Data, int Count)>;
using TWaveErrorEvent = std::function<void(const std::string &message)>;

class TWaveIn : public TWave {
    Q_OBJECT
public:
    explicit TWaveIn(QObject *owner = nullptr);
    ~TWaveIn() override;

    // Starting opens the device DeviceID of WaveInDevices() (-1: the server's
    // default) and, with AutoSaveFile, creates the WAV file FileName; it
    // throws EWaveException or EWaveFileException and stays inactive when
    // either fails. Stopping hands over what was captured up to that moment
    // and completes the file.
    void SetActive(bool value) override;

    // Buffers kept at the device: while the GUI thread is busy the device
    // fills the others for up to BufferSize - 1 seconds; after that the sound
    // server holds what comes in for some seconds more before any is lost.
    int BufferSize() const { return bufferSize_; }
    void SetBufferSize(int value) { bufferSize_ = value < 1 ? 1 : value; }
    bool AutoSaveFile() const { return autoSaveFile_; }
    void SetAutoSaveFile(bool value) { autoSaveFile_ = value; }
    // Bytes of one buffer: one second of sound in the current format.
    long BlockBytes() const { return static_cast<long>(format_.nAvgBytesPerSec); }

    TWaveInEvent OnData;
    // Capture has ended by itself: the device went away or the file could
    // not be written. When it runs the component is inactive and the file
    // holds, with a valid header, everything captured until then.
    TWaveErrorEvent OnError;

private:
    std::string DeviceName() const;
    void OnReport();
    void Deliver(const std::string &block);
    void Fail(const std::string &message);

    int bufferSize_ = 3;
    bool autoSaveFile_ = false;
    bool writeFailed_ = false;
    std::string writeError_;
    std::deque<std::string> pending_; // taken from the device, not yet handed on
    TWaveInDevice device_;
};

// The capture devices TWaveIn's DeviceID counts (sources, sink monitors among them).
std::vector<TWaveInDeviceInfo> WaveInDevices();

class TWaveOut : public TWave {
    Q_OBJECT
public:
    explicit TWaveOut(QObject *owner = nullptr);
    ~TWaveOut() override;

    void SetActive(bool value) override;
    bool Repeated() const { return repeated_; }
    void SetRepeated(bool value) { repeated_ = value; }

    // Plays an existing file once (or looped); a missing file does nothing.
    // A sound played once closes the device when it has been heard, and
    // Active turns false.
    void PlayFile(const std::string &fileName);
    void PlayFileLooped(const std::string &fileName);

    static constexpr long BlockSize = 102400;

private:
    void Play(const std::string &fileName, bool looped);
    void QueueNext();
    void OnBlockDone();
    void Finish();

    bool repeated_ = false;
    bool finishing_ = false;
    TWaveOutDevice device_;
};
