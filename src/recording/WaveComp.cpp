/*
 * Writes and reads PCM WAV files and moves their sound between files, capture devices and playback
 * devices. TWaveFileStream keeps a header of RIFF, an 18-byte fmt record, a fact chunk and a data
 * chunk ending at byte 58. In write mode it writes that header at open and again when destroyed,
 * taking every length from the file's size, and all its I/O goes by explicit offsets. TWave holds
 * the format, and a change to the format stops and restarts the device. TWaveIn's filled blocks go
 * to the file, then to OnData, before their buffers are queued again; TWaveOut keeps file blocks
 * queued for playback and loops or drains at the end.
 */
#include "recording/WaveComp.h"

#include "core/LogU.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// A TSamplesPerSec value is a position in this list, both in SamplesPerSecValue and in
// TWave::SamplesPerSec.
constexpr std::array<std::uint32_t, 10> Rates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};

// RIFF numbers are little-endian: the low byte comes first.
void Put16(unsigned char *p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint16_t Get16(const unsigned char *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// These are the 18 bytes of a format record including cbSize, matching the fmt chunk size that
// WriteHeader declares.
void PutFormat(unsigned char *p, const TWaveFormatEx &f)
{
    Put16(p, f.wFormatTag);
    Put16(p + 2, f.nChannels);
    Put32(p + 4, f.nSamplesPerSec);
    Put32(p + 8, f.nAvgBytesPerSec);
    Put16(p + 12, f.nBlockAlign);
    Put16(p + 14, f.wBitsPerSample);
    Put16(p + 16, f.cbSize);
}

// Reads up to 18 bytes of a format record; fields beyond `size` keep their values.
void GetFormat(const unsigned char *p, size_t size, TWaveFormatEx &f)
{
    if (size >= 2) f.wFormatTag = Get16(p);
    if (size >= 4) f.nChannels = Get16(p + 2);
    if (size >= 8) f.nSamplesPerSec = Get32(p + 4);
    if (size >= 12) f.nAvgBytesPerSec = Get32(p + 8);
    if (size >= 14) f.nBlockAlign = Get16(p + 12);
    if (size >= 16) f.wBitsPerSample = Get16(p + 14);
    if (size >= 18) f.cbSize = Get16(p + 16);
}

} // namespace

std::uint32_t SamplesPerSecValue(TSamplesPerSec value) { return Rates[static_cast<size_t>(value)]; }

// --- TWaveFileStream ---------------------------------------------------------

namespace {

// Reads up to `count` bytes at `offset`; fewer only at the end of the file or on an error.
long ReadAt(int fd, void *buffer, long count, long offset)
{
    long done = 0;
    while (done < count) {
        // pread leaves the descriptor's position alone, so reading and writing offsets never
        // disturb each other. An interrupted call is retried, and 0 means the end of the file.
        const ssize_t n = pread(fd, static_cast<char *>(buffer) + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// Writes `count` bytes at `offset`; fewer, with errno set, when the disk refuses.
long WriteAt(int fd, const void *buffer, long count, long offset)
{
    long done = 0;
    while (done < count) {
        const ssize_t n =
            pwrite(fd, static_cast<const char *>(buffer) + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that makes no progress is reported as a full disk, so callers always have an
            // errno to format.
            if (n == 0)
                errno = ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

} // namespace

TWaveFileStream::TWaveFileStream(const std::string &fileName, const TWaveFormatEx &format, bool writeMode)
    : fileName_(fileName), writeMode_(writeMode), format_(format)
{
    // Write mode truncates an existing file; the header is then written at once, so the file
    // starts with a header of zero lengths.
    fd_ = writeMode ? open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                    : open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw EWaveFileException("cannot open " + fileName + ": " + std::strerror(errno));
    // A throwing constructor never runs the destructor, so the descriptor must be closed here
    // before rethrowing.
    try {
        if (writeMode)
            WriteHeader();
        else
            ReadHeader();
    } catch (...) {
        close(fd_);
        throw;
    }
}

TWaveFileStream::~TWaveFileStream()
{
    // This rewrites the header with the final sizes; a failure here can only be recorded in
    // error_.
    if (writeMode_)
        WriteHeader();
    close(fd_);
}

long TWaveFileStream::FileLength() const
{
    struct stat st{};
    return fstat(fd_, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

void TWaveFileStream::WriteHeader()
{
    unsigned char h[WaveHeaderSize] = {};
    // Example: a file of 58 + 1000 bytes gives a RIFF size of 1050 and a data size of 1000. With a
    // block alignment of 4 (16-bit stereo), the fact count is 250 frames.
    const long length = std::max(FileLength(), static_cast<long>(WaveHeaderSize));
    const std::uint32_t data = static_cast<std::uint32_t>(length - WaveHeaderSize);
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, static_cast<std::uint32_t>(length - 8));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 18);
    PutFormat(h + 20, format_);
    std::memcpy(h + 38, "fact", 4);
    Put32(h + 42, 4);
    // This is the frame count; a zero block alignment writes 0 rather than dividing by zero.
    Put32(h + 46, format_.nBlockAlign ? data / format_.nBlockAlign : 0);
    std::memcpy(h + 50, "data", 4);
    Put32(h + 54, data);
    // The header only overwrites bytes the file already holds (or, for a new
    // file, its first 58), so it can be completed on a full disk.
    if (WriteAt(fd_, h, sizeof h, 0) != static_cast<long>(sizeof h) && error_.empty())
        error_ = "cannot write " + fileName_ + ": " + std::strerror(errno);
}

void TWaveFileStream::ReadHeader()
{
    unsigned char riff[12];
    if (ReadAt(fd_, riff, 12, 0) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw EWaveFileException("无效的wave文件");
    const long length = FileLength();
    long pos = 12;
    unsigned char chunk[8];
    // Each chunk is an 8-byte id and size followed by its body. The scan stops at the data chunk,
    // at an all-zero id, or when no complete chunk header is left.
    while (pos + 8 <= length) {
        if (ReadAt(fd_, chunk, 8, pos) != 8)
            break;
        const std::uint32_t size = Get32(chunk + 4);
        pos += 8;
        if (std::memcmp(chunk, "\0\0\0\0", 4) == 0)
            break;
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataStart_ = pos;
            // declaredData_ is kept, but Read, EndOfData and DataLength go by the file's real
            // length.
            declaredData_ = size;
            break;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char body[18];
            const long n = ReadAt(fd_, body, std::min<std::uint32_t>(size, 18), pos);
            // A fmt body shorter than 18 bytes updates only the fields it covers; the rest keep
            // the format passed to the constructor.
            GetFormat(body, static_cast<size_t>(n), format_);
        }
        pos += size; // a chunk longer than the file ends the scan at the next check
    }
    // The data start is clamped so that reading begins no later than the end of the file.
    dataStart_ = std::min(dataStart_, length);
    readOffset_ = writeOffset_ = dataStart_;
    // A file with no bytes after the data start is at its end from the outset.
    endOfData_ = readOffset_ >= length;
}

long TWaveFileStream::Read(void *buffer, long count)
{
    if (count <= 0)
        return -1;
    const long n = ReadAt(fd_, buffer, count, readOffset_);
    readOffset_ += n;
    // The end is measured against the file's length, so bytes after the data chunk are read as
    // sound too.
    endOfData_ = readOffset_ >= FileLength();
    return n;
}

long TWaveFileStream::Write(const void *buffer, long count)
{
    if (count <= 0)
        return -1;
    // room is what is left under MaxWaveDataLength. Once the limit is reached, wanted is 0 and
    // nothing more is written.
    const long room = MaxWaveDataLength - (writeOffset_ - dataStart_);
    const long wanted = std::min(count, std::max(0L, room));
    const long n = WriteAt(fd_, buffer, wanted, writeOffset_);
    writeOffset_ += n;
    if (n == count)
        return n;
    // Writing fewer bytes than wanted means the disk refused; writing all of wanted but less than
    // count means the size limit cut the block.
    error_ = n < wanted ? "cannot write " + fileName_ + ": " + std::strerror(errno)
                        : fileName_ + ": a WAV file holds at most 4 GB";
    const long before = writeOffset_;
    KeepWholeFrames();
    // The result counts only the bytes kept from this call. Example: 4096 bytes are asked for,
    // 1001 are written onto 8000 bytes of 4-byte frames, and the trim to 9000 leaves 1000
    // returned.
    return n - (before - writeOffset_);
}

// After a short write: the data ends on a whole sample frame, as the header's
// frame count and every reader expect.
void TWaveFileStream::KeepWholeFrames()
{
    const long align = format_.nBlockAlign ? format_.nBlockAlign : 1;
    const long data = std::max(0L, FileLength() - dataStart_);
    // This rounds the data down to whole frames of nBlockAlign bytes, treating an alignment of 0
    // as 1.
    writeOffset_ = dataStart_ + data - data % align;
    if (ftruncate(fd_, writeOffset_) != 0 && error_.empty())
        error_ = "cannot write " + fileName_ + ": " + std::strerror(errno);
}

void TWaveFileStream::Rewind()
{
    readOffset_ = dataStart_;
    endOfData_ = readOffset_ >= FileLength();
}

// The file's length decides this, not the size declared in the data chunk.
long TWaveFileStream::DataLength() const { return FileLength() - dataStart_; }

// --- TWave -------------------------------------------------------------------

TWave::TWave(QObject *owner) : QObject(owner) {}

// Any channel count other than 2 reads as mono, and any sample size other than 16 reads as 8-bit.
TChannels TWave::Channels() const { return format_.nChannels == 2 ? ctStereo : ctMono; }
TBitsperSample TWave::BitsperSample() const { return format_.wBitsPerSample == 16 ? bs16Bit : bs8Bit; }

TSamplesPerSec TWave::SamplesPerSec() const
{
    for (size_t i = 0; i < Rates.size(); ++i)
        if (Rates[i] == format_.nSamplesPerSec)
            return static_cast<TSamplesPerSec>(i);
    return sp44k; // a rate outside the list (a file's own) reads as the usual one
}

void TWave::ApplyFormat(int channels, std::uint32_t rate, int bits)
{
    const TWaveFormatEx f = MakePcmFormat(channels, rate, bits);
    // An unchanged format returns here, without restarting the device.
    if (f.nChannels == format_.nChannels && f.nSamplesPerSec == format_.nSamplesPerSec &&
        f.wBitsPerSample == format_.wBitsPerSample && f.wFormatTag == format_.wFormatTag)
        return;
    // The device is stopped, the format is changed, and the device is restarted only if it was
    // running before.
    const bool was = active_;
    SetActive(false);
    format_ = f;
    SetActive(was);
}

void TWave::SetChannels(TChannels value)
{
    ApplyFormat(value == ctStereo ? 2 : 1, format_.nSamplesPerSec, format_.wBitsPerSample);
}
void TWave::SetSamplesPerSec(TSamplesPerSec value)
{
    ApplyFormat(format_.nChannels, SamplesPerSecValue(value), format_.wBitsPerSample);
}
void TWave::SetBitsperSample(TBitsperSample value)
{
    ApplyFormat(format_.nChannels, format_.nSamplesPerSec, value == bs16Bit ? 16 : 8);
}

// --- TWaveIn -----------------------------------------------------------------

std::vector<TWaveInDeviceInfo> WaveInDevices()
{
    std::string error;
    return ListWaveInDevices(error);
}

TWaveIn::TWaveIn(QObject *owner) : TWave(owner) {}

TWaveIn::~TWaveIn()
{
    // The owner may be half gone: the file gets the last sound, the handlers do not.
    OnData = nullptr;
    OnError = nullptr;
    SetActive(false);
}

std::string TWaveIn::DeviceName() const
{
    // The all-ones id yields an empty name, which Open receives as it is.
    if (deviceId_ == 0xFFFFFFFF)
        return {};
    std::string error;
    const std::vector<TWaveInDeviceInfo> devices = ListWaveInDevices(error);
    // Error texts are cut to 128 characters.
    if (!error.empty())
        throw EWaveException(error.substr(0, 128));
    if (deviceId_ >= devices.size())
        throw EWaveException("no capture device " + std::to_string(deviceId_));
    return devices[deviceId_].Name;
}

void TWaveIn::SetActive(bool value)
{
    if (value == active_)
        return;
    if (!value) {
        // active_ is cleared before Close, so a report that arrives meanwhile makes OnReport
        // return at once.
        active_ = false;
        // Blocks the device still holds come after those already pending, so the file receives
        // them in capture order.
        std::vector<std::string> rest = device_.Close();
        for (std::string &block : rest)
            pending_.push_back(std::move(block));
        while (!pending_.empty()) {
            const std::string block = std::move(pending_.front());
            pending_.pop_front();
            Deliver(block);
        }
        // Resetting the stream runs its destructor, which rewrites the header with the final
        // sizes.
        stream_.reset(); // completes the header
        return;
    }
    // Starting drops any stream left from before, its pending blocks and the last write error.
    stream_.reset();
    pending_.clear();
    writeFailed_ = false;
    writeError_.clear();
    if (autoSaveFile_) {
        stream_ = std::make_unique<TWaveFileStream>(fileName_, format_, true);
        format_ = stream_->Format();
    }
    std::string error;
    try {
        const std::string device = DeviceName();
        // If the device cannot open, the file just created is closed and the error propagates,
        // with active_ still false.
        if (!device_.Open(format_, device, this, [this] { OnReport(); }, error))
            throw EWaveException(error.substr(0, 128));
    } catch (...) {
        stream_.reset();
        throw;
    }
    // bufferSize_ empty blocks of BlockBytes bytes each are queued for the device to fill.
    for (int i = 0; i < bufferSize_; ++i)
        device_.AddBuffer(std::string(static_cast<size_t>(BlockBytes()), '\0'));
    active_ = true;
}

void TWaveIn::OnReport()
{
    if (!active_)
        return;
    for (std::string &block : device_.TakeFilled())
        pending_.push_back(std::move(block));
    // active_ is checked on each turn, because a handler that stops capture has already flushed
    // pending_ through SetActive(false).
    while (active_ && !pending_.empty()) {
        std::string block = std::move(pending_.front());
        pending_.pop_front();
        Deliver(block);
        // After a write failure, Fail stops capture, and the blocks still pending reach OnData
        // without being written to the file.
        if (writeFailed_)
            return Fail(writeError_);
        if (active_) // the handler may have stopped capture
            device_.AddBuffer(std::move(block));
    }
    if (active_) {
        // A device failure is reported only after the blocks already filled have been delivered.
        const std::string failure = device_.Failure();
        if (!failure.empty())
            Fail("capture device lost: " + failure);
    }
}

// The file gets the block first: a handler that stops capture closes the
// file, and the block (and the last sound, handed over by the stop) must be
// in it, in order.
void TWaveIn::Deliver(const std::string &block)
{
    const long size = static_cast<long>(block.size());
    // Once a write has failed, no further blocks are written, and the first error is kept for
    // Fail.
    if (autoSaveFile_ && stream_ && !writeFailed_ && stream_->Write(block.data(), size) != size) {
        writeFailed_ = true;
        writeError_ = stream_->Error();
    }
    if (OnData) {
        try {
            OnData(block.data(), static_cast<int>(block.size()));
        } catch (const std::exception &) {
            // Only std::exception is caught. It is logged and capture carries on.
            LogSwallowedException("TWaveIn.OnData");
        }
    }
}

void TWaveIn::Fail(const std::string &message)
{
    // Capture is stopped before OnError runs, so the handler sees an inactive recorder and may
    // start it again.
    SetActive(false);
    if (OnError)
        OnError(message);
}

// --- TWaveOut ----------------------------------------------------------------

TWaveOut::TWaveOut(QObject *owner) : TWave(owner) {}

TWaveOut::~TWaveOut() { SetActive(false); }

void TWaveOut::SetActive(bool value)
{
    if (value == active_)
        return;
    if (!value) {
        device_.Close();
        // A stream opened for reading writes no header when it is reset.
        stream_.reset();
        active_ = false;
        return;
    }
    stream_.reset();
    struct stat st{};
    // Without a file, playback simply does not start, and no error is raised.
    if (fileName_.empty() || stat(fileName_.c_str(), &st) != 0)
        return;
    stream_ = std::make_unique<TWaveFileStream>(fileName_, format_, false);
    format_ = stream_->Format();
    std::string error;
    if (!device_.Open(format_, this, [this] { OnBlockDone(); }, error)) {
        stream_.reset();
        throw EWaveException(error.substr(0, 128));
    }
    active_ = true;
    finishing_ = false;
    // Two blocks are queued at the start. Each finished block queues one more, so two stay in
    // flight until the data runs out.
    QueueNext();
    QueueNext();
}

void TWaveOut::Play(const std::string &fileName, bool looped)
{
    struct stat st{};
    // A missing file leaves the current playback untouched.
    if (stat(fileName.c_str(), &st) != 0)
        return;
    SetActive(false);
    repeated_ = looped;
    fileName_ = fileName;
    SetActive(true);
}

void TWaveOut::PlayFile(const std::string &fileName) { Play(fileName, false); }
void TWaveOut::PlayFileLooped(const std::string &fileName) { Play(fileName, true); }

void TWaveOut::QueueNext()
{
    if (!stream_)
        return;
    if (stream_->EndOfData()) {
        if (!repeated_)
            return Finish();
        stream_->Rewind();
    }
    const long remaining = stream_->DataStart() + stream_->DataLength() - stream_->ReadOffset();
    // The last 200 bytes are left out: some files end in a click there.
    const long size = remaining <= BlockSize ? std::max(0L, remaining - 200) : BlockSize;
    std::string block(static_cast<size_t>(size), '\0');
    long n = size > 0 ? stream_->Read(block.data(), size) : 0;
    // For a looped sound, a short read means the end was reached, so the next block starts again
    // at the data start.
    if (repeated_ && n < BlockSize)
        stream_->Rewind();
    if (n < 1)
        return Finish();
    if (!active_)
        throw EWaveException("没有激活");
    block.resize(static_cast<size_t>(n));
    device_.Write(std::move(block));
}

// A sound played once closes its stream when it has been heard: an open
// stream keeps the sound server's output busy for nothing.
void TWaveOut::Finish()
{
    // finishing_ ensures the drain is asked for only once. A looped sound never finishes on its
    // own; it stops only through SetActive(false).
    if (finishing_ || repeated_)
        return;
    finishing_ = true;
    // Drain runs SetActive(false) once the queued sound has played.
    device_.Drain([this] { SetActive(false); });
}

void TWaveOut::OnBlockDone()
{
    // A block that finishes after playback was stopped queues nothing.
    if (active_)
        QueueNext();
}
