#pragma once
// MP3 encoding with the LAME library, loaded when a coder is made: a stream
// encoded chunk by chunk while recording, and WAV (or raw 16-bit) files
// converted to MP3 with progress and cancel. Without the library a coder
// cannot be made, and the recorder offers WAV only.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class ELameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum MPEG_QUALITY { NORMAL_QUALITY, LOW_QUALITY, HIGH_QUALITY, VOICE_QUALITY };
enum TLameMode { STEREO, JSTEREO, DUALCHANNEL, MONO };

struct TLameVersion {
    std::uint8_t DLLMajorVersion = 0;
    std::uint8_t DLLMinorVersion = 0;
    std::uint8_t MajorVersion = 0;
    std::uint8_t MinorVersion = 0;
};

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TProcessFileEvent = std::function<void(QObject *Sender, std::uint16_t Num, const std::string &FileName)>;
using TProgressEvent = std::function<void(QObject *Sender, std::uint16_t PercentComplete)>;

// Result codes of the stream calls.
constexpr int BE_ERR_SUCCESSFUL = 0;
constexpr int BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
constexpr int BE_ERR_NO_MORE_HANDLES = 3;
constexpr int BE_ERR_INVALID_HANDLE = 4;

struct TLameLibrary;

class TLameCoder : public QObject {
    Q_OBJECT
public:
    // Loads the library; throws ELameError "Load LAME_ENC.DLL Error!" when it
    // or one of its functions is missing.
    explicit TLameCoder(QObject *owner = nullptr, const std::string &library = "libmp3lame.so.0");
    ~TLameCoder() override;

    std::uint32_t SampleRate() const { return sampleRate_; }
    void SetSampleRate(std::uint32_t value) { sampleRate_ = value; }
    std::uint32_t Bitrate() const { return bitrate_; }
    void SetBitrate(std::uint32_t value) { bitrate_ = value; }
    std::uint32_t MaxBitrate() const { return maxBitrate_; }
    void SetMaxBitrate(std::uint32_t value) { maxBitrate_ = value; }
    MPEG_QUALITY Quality() const { return quality_; }
    void SetQuality(MPEG_QUALITY value) { quality_ = value; }
    bool Private() const { return private_; }
    void SetPrivate(bool value) { private_ = value; }
    bool CRC() const { return crc_; }
    void SetCRC(bool value) { crc_ = value; }
    TLameMode Mode() const { return mode_; }
    void SetMode(TLameMode value) { mode_ = value; }
    bool Copyright() const { return copyright_; }
    void SetCopyright(bool value) { copyright_ = value; }
    bool Original() const { return original_; }
    void SetOriginal(bool value) { original_ = value; }
    bool WriteVBRHeader() const { return writeVBRHeader_; }
    void SetWriteVBRHeader(bool value) { writeVBRHeader_ = value; }
    bool EnableVBR() const { return enableVBR_; }
    void SetEnableVBR(bool value);
    int VBRQuality() const { return vbrQuality_; }
    void SetVBRQuality(int value) { vbrQuality_ = value; }
    const std::vector<std::string> &InputFiles() const { return inputFiles_; }
    // Also names the output files: the same names with DefaultExt.
    void SetInputFiles(const std::vector<std::string> &files);
    const std::vector<std::string> &OutputFiles() const { return outputFiles_; }
    void SetOutputFiles(const std::vector<std::string> &files) { outputFiles_ = files; }
    const TLameVersion &LameVersion() const { return version_; }
    const std::string &DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string &value) { defaultExt_ = value; }

    TNotifyEvent OnBeginProcess;
    TNotifyEvent OnEndProcess;
    TProcessFileEvent OnBeginFile; // the input file's name
    TProcessFileEvent OnEndFile;   // the output file's name
    TProgressEvent OnProgress;

    // Opens an encoder stream for SampleRate and Mode (MONO takes one
    // channel, the others two, interleaved). 0 on success.
    int OpenStream();
    // Samples (16-bit, all channels counted) one EncodeChunk takes, and the
    // output bytes it may produce at most; valid while a stream is open.
    std::uint32_t ChunkSamples() const { return chunkSamples_; }
    std::uint32_t OutputBufferSize() const { return outputBufferSize_; }
    // Encodes exactly ChunkSamples samples. 0 on success.
    int EncodeChunk(const std::int16_t *input, std::uint8_t *output, std::uint32_t &outputBytes);
    // Flushes the encoder: the last frames. 0 on success.
    int FinishStream(std::uint8_t *output, std::uint32_t &outputBytes);
    // After FinishStream with WriteVBRHeader: the frame that replaces the
    // empty first frame of the stream, so players know its length. Empty
    // when there is none.
    std::string VBRHeaderFrame() const;
    void CloseStream();

    // Converts every InputFiles entry to its OutputFiles entry. Throws
    // ELameError; a cancelled conversion returns after the current chunk.
    void ConvertFiles();
    void Cancel() { cancel_ = true; }

private:
    int OpenStream(std::uint32_t sampleRate, int channels);
    int Encode(const std::int16_t *input, std::uint32_t samples, std::uint8_t *output, std::uint32_t &outputBytes);
    bool ConvertFile(std::uint16_t n);

    std::unique_ptr<TLameLibrary> lib_;
    void *stream_ = nullptr;
    int channels_ = 2;
    std::uint32_t chunkSamples_ = 0;
    std::uint32_t outputBufferSize_ = 0;
    std::vector<std::uint8_t> outputBuffer_;
    std::atomic<bool> cancel_{false};

    std::uint32_t sampleRate_ = 44100;
    std::uint32_t bitrate_ = 128;
    std::uint32_t maxBitrate_ = 320;
    MPEG_QUALITY quality_ = NORMAL_QUALITY;
    bool private_ = false;
    bool crc_ = true;
    TLameMode mode_ = STEREO;
    bool copyright_ = false;
    bool original_ = false;
    bool writeVBRHeader_ = false;
    bool enableVBR_ = false;
    int vbrQuality_ = 4;
    std::vector<std::string> inputFiles_;
    std::vector<std::string> outputFiles_;
    TLameVersion version_;
    std::string defaultExt_ = ".mp3";
};
