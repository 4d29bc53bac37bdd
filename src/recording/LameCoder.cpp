/*
 * Loads the LAME encoder at run time through dlopen and drives it two ways: as a stream that is
 * opened, fed chunk by chunk, flushed and closed, and as a batch conversion of files built on that
 * same stream. TLameLibrary holds the library handle and one function pointer per LAME call; the
 * coder owns it for its whole life, and construction fails when any symbol is missing. OpenStream
 * applies the coder's settings to a fresh LAME handle and sizes the chunk and the output buffer,
 * Encode and FinishStream write into caller buffers, and CloseStream releases the handle.
 * ConvertFile reads WAV or raw input through that stream, reports through the event callbacks and
 * pumps Qt events so a Cancel can arrive between chunks.
 */
#include "recording/LameCoder.h"

#include "recording/WaveComp.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The few LAME calls the coder makes, declared here so that the library is
// needed only at run time (its enumerations are passed as int, as the C ABI
// does).
struct lame_global_struct;
using lame_t = lame_global_struct *;
using lame_report_function = void (*)(const char *format, va_list ap);

// Every pointer stays null until Load finds it; the destructor closes the handle even when Load
// failed partway.
struct TLameLibrary {
    void *handle = nullptr;
    lame_t (*init)() = nullptr;
    int (*set_in_samplerate)(lame_t, int) = nullptr;
    int (*set_num_channels)(lame_t, int) = nullptr;
    int (*set_mode)(lame_t, int) = nullptr;
    int (*set_brate)(lame_t, int) = nullptr;
    int (*set_quality)(lame_t, int) = nullptr;
    int (*set_lowpassfreq)(lame_t, int) = nullptr;
    int (*set_VBR)(lame_t, int) = nullptr;
    int (*set_VBR_q)(lame_t, int) = nullptr;
    int (*set_VBR_min_bitrate_kbps)(lame_t, int) = nullptr;
    int (*set_VBR_max_bitrate_kbps)(lame_t, int) = nullptr;
    int (*set_error_protection)(lame_t, int) = nullptr;
    int (*set_extension)(lame_t, int) = nullptr;
    int (*set_copyright)(lame_t, int) = nullptr;
    int (*set_original)(lame_t, int) = nullptr;
    int (*set_bWriteVbrTag)(lame_t, int) = nullptr;
    int (*set_errorf)(lame_t, lame_report_function) = nullptr;
    int (*set_debugf)(lame_t, lame_report_function) = nullptr;
    int (*set_msgf)(lame_t, lame_report_function) = nullptr;
    int (*init_params)(lame_t) = nullptr;
    int (*get_framesize)(lame_t) = nullptr;
    int (*encode_buffer)(lame_t, const short *, const short *, int, unsigned char *, int) = nullptr;
    int (*encode_buffer_interleaved)(lame_t, short *, int, unsigned char *, int) = nullptr;
    int (*encode_flush)(lame_t, unsigned char *, int) = nullptr;
    size_t (*get_lametag_frame)(lame_t, unsigned char *, size_t) = nullptr;
    int (*close)(lame_t) = nullptr;
    const char *(*get_lame_version)() = nullptr;

    ~TLameLibrary()
    {
        if (handle)
            dlclose(handle);
    }

    // Stores the symbol's address, cast to the pointer's declared type; false when the library has
    // no such name.
    template <typename F> bool Find(F &function, const char *name)
    {
        function = reinterpret_cast<F>(dlsym(handle, name));
        return function != nullptr;
    }

    // RTLD_NOW resolves the library's own references at once, so a broken library fails here
    // rather than at the first encode. The && chain stops at the first missing symbol, and the
    // false result makes the constructor throw, so no coder keeps a partly filled table.
    bool Load(const std::string &library)
    {
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle && Find(init, "lame_init") && Find(set_in_samplerate, "lame_set_in_samplerate") &&
               Find(set_num_channels, "lame_set_num_channels") && Find(set_mode, "lame_set_mode") &&
               Find(set_brate, "lame_set_brate") && Find(set_quality, "lame_set_quality") &&
               Find(set_lowpassfreq, "lame_set_lowpassfreq") && Find(set_VBR, "lame_set_VBR") &&
               Find(set_VBR_q, "lame_set_VBR_q") && Find(set_VBR_min_bitrate_kbps, "lame_set_VBR_min_bitrate_kbps") &&
               Find(set_VBR_max_bitrate_kbps, "lame_set_VBR_max_bitrate_kbps") &&
               Find(set_error_protection, "lame_set_error_protection") && Find(set_extension, "lame_set_extension") &&
               Find(set_copyright, "lame_set_copyright") && Find(set_original, "lame_set_original") &&
               Find(set_bWriteVbrTag, "lame_set_bWriteVbrTag") && Find(set_errorf, "lame_set_errorf") &&
               Find(set_debugf, "lame_set_debugf") && Find(set_msgf, "lame_set_msgf") &&
               Find(init_params, "lame_init_params") && Find(get_framesize, "lame_get_framesize") &&
               Find(encode_buffer, "lame_encode_buffer") &&
               Find(encode_buffer_interleaved, "lame_encode_buffer_interleaved") &&
               Find(encode_flush, "lame_encode_flush") && Find(get_lametag_frame, "lame_get_lametag_frame") &&
               Find(close, "lame_close") && Find(get_lame_version, "get_lame_version");
    }
};

namespace {

// LAME's VBR mode "vbr_default" and the largest frame it writes.
constexpr int LameVbrDefault = 4;
// Size of the buffer VBRHeaderFrame hands to LAME; a tag frame reported as larger is dropped.
constexpr size_t MaxFrameBytes = 2880;
// A voice recording keeps the speech band and spends no bits above it.
constexpr int VoiceLowpassHz = 12000;

// Result codes go back to the caller; LAME's own printing would only reach a
// terminal nobody reads.
void Quiet(const char *, va_list) {}

// LAME's algorithm quality, where lower is slower and better: HIGH gives 2, LOW gives 7, NORMAL
// and VOICE give 5.
int LameQuality(MPEG_QUALITY quality)
{
    switch (quality) {
    case LOW_QUALITY:
        return 7;
    case HIGH_QUALITY:
        return 2;
    default:
        return 5;
    }
}

// Lets unique_ptr close a FILE on every way out of a function, throws included.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What a conversion reads: where the samples are and how they are laid out.
struct TInputLayout {
    // Offset of the first sample byte, 0 for raw input; dataLength is always trimmed to whole
    // sample frames.
    long dataStart = 0;
    long dataLength = 0;
    std::uint32_t sampleRate = 44100;
    int channels = 2;
    int bytesPerSample = 2;
};

// Only "RIFF" at offset 0 and "WAVE" at offset 8 are checked; a file shorter than 12 bytes counts
// as raw.
bool IsWaveFile(const std::string &fileName)
{
    char head[12] = {};
    FilePtr f(std::fopen(fileName.c_str(), "rb"));
    return f && std::fread(head, 1, 12, f.get()) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "WAVE", 4) == 0;
}

// -1 when stat fails; ConvertFile clamps that to 0, so the later fopen decides the error.
long FileSize(const std::string &fileName)
{
    struct stat st{};
    return stat(fileName.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Device and inode are compared, so two different paths to one file are caught. False when either
// file does not exist yet, which is the usual case for a new output.
bool SameFile(const std::string &a, const std::string &b)
{
    struct stat sa{}, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The samples of a WAV file as its header gives them. A header that lies
// about the data's length is corrected by the file's; a format the encoder
// cannot take is refused rather than turned into noise.
TInputLayout WaveLayout(const std::string &fileName)
{
    // The stream's own exception becomes ELameError, so callers of ConvertFiles see one error
    // type.
    std::unique_ptr<TWaveFileStream> opened;
    try {
        opened = std::make_unique<TWaveFileStream>(fileName, TWaveFormatEx{}, false);
    } catch (const EWaveFileException &) {
        throw ELameError("Read Error");
    }
    const TWaveFileStream &wave = *opened;
    const TWaveFormatEx &f = wave.Format();
    // Only PCM (tag 1), mono or stereo, 8 or 16 bits, with a consistent block size: 16-bit stereo
    // needs nBlockAlign 4.
    if (f.wFormatTag != 1 || (f.nChannels != 1 && f.nChannels != 2) || (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) ||
        f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8 || f.nSamplesPerSec == 0)
        throw ELameError("Unsupported WAV format");
    TInputLayout layout;
    layout.dataStart = wave.DataStart();
    const long available = wave.DataLength();
    const long declared = static_cast<long>(wave.DeclaredDataLength());
    // A declared length of 0 is a recording whose header was never completed.
    layout.dataLength = declared > 0 && declared <= available ? declared : available;
    // 8001 bytes with a block size of 4 become 8000, so the encoder never gets part of a frame.
    layout.dataLength -= layout.dataLength % f.nBlockAlign;
    layout.sampleRate = f.nSamplesPerSec;
    layout.channels = f.nChannels;
    layout.bytesPerSample = f.wBitsPerSample / 8;
    return layout;
}

} // namespace

// If Load fails, the throw destroys lib_, whose destructor closes the partly loaded library.
TLameCoder::TLameCoder(QObject *owner, const std::string &library) : QObject(owner), lib_(new TLameLibrary)
{
    if (!lib_->Load(library))
        throw ELameError("Load LAME_ENC.DLL Error!");
    // The library is both the encoder and its binding here, so both version
    // pairs carry its version ("3.100").
    unsigned major = 0, minor = 0;
    // "3.100" gives 3 and 100; a string that does not start with two numbers leaves all four at 0.
    if (std::sscanf(lib_->get_lame_version(), "%u.%u", &major, &minor) == 2) {
        version_.DLLMajorVersion = version_.MajorVersion = static_cast<std::uint8_t>(major);
        version_.DLLMinorVersion = version_.MinorVersion = static_cast<std::uint8_t>(minor);
    }
}

TLameCoder::~TLameCoder() { CloseStream(); }

// Turning VBR on or off also turns the VBR header on or off; a later SetWriteVBRHeader overrides
// it.
void TLameCoder::SetEnableVBR(bool value)
{
    enableVBR_ = value;
    writeVBRHeader_ = value;
}

void TLameCoder::SetInputFiles(const std::vector<std::string> &files)
{
    inputFiles_ = files;
    outputFiles_.clear();
    // The extension is replaced only when the last dot comes after the last slash: "x/song.wav"
    // becomes "x/song.mp3", while "a.b/c" becomes "a.b/c.mp3".
    for (const std::string &name : files) {
        const size_t slash = name.find_last_of('/');
        const size_t dot = name.find_last_of('.');
        const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        outputFiles_.push_back((hasExt ? name.substr(0, dot) : name) + defaultExt_);
    }
}

int TLameCoder::OpenStream() { return OpenStream(sampleRate_, mode_ == MONO ? 1 : 2); }

int TLameCoder::OpenStream(std::uint32_t sampleRate, int channels)
{
    // Closing any previous stream first means reopening never leaves an earlier LAME handle open.
    CloseStream();
    lame_t g = lib_->init();
    if (!g)
        return BE_ERR_NO_MORE_HANDLES;
    // All three report hooks are silenced, so failures surface only as result codes.
    lib_->set_errorf(g, Quiet);
    lib_->set_debugf(g, Quiet);
    lib_->set_msgf(g, Quiet);
    lib_->set_in_samplerate(g, static_cast<int>(sampleRate));
    lib_->set_num_channels(g, channels);
    // One channel in is one channel out, whatever the mode asks.
    lib_->set_mode(g, channels == 1 ? MONO : static_cast<int>(mode_));
    lib_->set_quality(g, LameQuality(quality_));
    if (quality_ == VOICE_QUALITY)
        lib_->set_lowpassfreq(g, VoiceLowpassHz);
    if (enableVBR_) {
        lib_->set_VBR(g, LameVbrDefault);
        // VBR quality is clamped to 0..9; in VBR mode Bitrate becomes the minimum and MaxBitrate
        // the maximum.
        lib_->set_VBR_q(g, std::clamp(vbrQuality_, 0, 9));
        lib_->set_VBR_min_bitrate_kbps(g, static_cast<int>(bitrate_));
        lib_->set_VBR_max_bitrate_kbps(g, static_cast<int>(maxBitrate_));
    } else {
        lib_->set_VBR(g, 0);
        lib_->set_brate(g, static_cast<int>(bitrate_));
    }
    lib_->set_extension(g, private_);
    lib_->set_error_protection(g, crc_);
    lib_->set_copyright(g, copyright_);
    lib_->set_original(g, original_);
    lib_->set_bWriteVbrTag(g, writeVBRHeader_);
    // The frame size is read only after init_params has applied every setting above. A failed
    // init_params or a zero frame size closes the handle and reports bad parameters, leaving
    // stream_ null.
    const int frame = lib_->init_params(g) < 0 ? 0 : lib_->get_framesize(g);
    if (frame <= 0) {
        lib_->close(g);
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    stream_ = g;
    channels_ = channels;
    // Counts samples of all channels: a 1152-sample frame in stereo gives 2304.
    chunkSamples_ = static_cast<std::uint32_t>(frame * channels);
    // LAME's worst case for one chunk, which also covers the flush's 7200 bytes.
    outputBufferSize_ = static_cast<std::uint32_t>(frame + frame / 4 + 7200);
    outputBuffer_.assign(outputBufferSize_, 0);
    return BE_ERR_SUCCESSFUL;
}

int TLameCoder::Encode(const std::int16_t *input, std::uint32_t samples, std::uint8_t *output,
                       std::uint32_t &outputBytes)
{
    outputBytes = 0;
    if (!stream_)
        return BE_ERR_INVALID_HANDLE;
    // A stereo call with 2303 samples, or one with more than ChunkSamples, is refused before LAME
    // sees it.
    if (samples > chunkSamples_ || samples % static_cast<std::uint32_t>(channels_) != 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    auto g = static_cast<lame_t>(stream_);
    const int frames = static_cast<int>(samples) / channels_;
    const int size = static_cast<int>(outputBufferSize_);
    // Mono passes the same buffer as left and right; LAME's interleaved call takes a non-const
    // pointer, hence the cast. Both calls are told the output holds OutputBufferSize bytes, so
    // every caller's buffer must be at least that large.
    const int n = channels_ == 1
                      ? lib_->encode_buffer(g, input, input, frames, output, size)
                      : lib_->encode_buffer_interleaved(g, const_cast<short *>(input), frames, output, size);
    // LAME's negative codes are returned unchanged, so callers can see values outside the BE_ERR
    // constants.
    if (n < 0)
        return n;
    outputBytes = static_cast<std::uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

int TLameCoder::EncodeChunk(const std::int16_t *input, std::uint8_t *output, std::uint32_t &outputBytes)
{
    return Encode(input, chunkSamples_, output, outputBytes);
}

int TLameCoder::FinishStream(std::uint8_t *output, std::uint32_t &outputBytes)
{
    outputBytes = 0;
    if (!stream_)
        return BE_ERR_INVALID_HANDLE;
    // The flush is likewise told the output holds OutputBufferSize bytes.
    const int n = lib_->encode_flush(static_cast<lame_t>(stream_), output, static_cast<int>(outputBufferSize_));
    if (n < 0)
        return n;
    outputBytes = static_cast<std::uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

std::string TLameCoder::VBRHeaderFrame() const
{
    if (!stream_)
        return {};
    unsigned char frame[MaxFrameBytes];
    const size_t n = lib_->get_lametag_frame(static_cast<lame_t>(stream_), frame, sizeof frame);
    // A size larger than the buffer, or a zero size when LAME has no tag frame, gives an empty
    // string.
    return n <= sizeof frame ? std::string(reinterpret_cast<char *>(frame), n) : std::string();
}

void TLameCoder::CloseStream()
{
    // Can be called with no stream open; it also frees the output buffer's memory.
    if (stream_)
        lib_->close(static_cast<lame_t>(stream_));
    stream_ = nullptr;
    outputBuffer_.clear();
    outputBuffer_.shrink_to_fit();
}

void TLameCoder::ConvertFiles()
{
    // Clearing the flag first keeps a Cancel from an earlier run from stopping this one. A
    // cancelled file returns before OnEndProcess, and only as many files as both lists name are
    // converted.
    cancel_ = false;
    if (OnBeginProcess)
        OnBeginProcess(this);
    const size_t count = std::min(inputFiles_.size(), outputFiles_.size());
    for (size_t n = 0; n < count; ++n)
        if (!ConvertFile(static_cast<std::uint16_t>(n)))
            return;
    if (OnEndProcess)
        OnEndProcess(this);
}

// One file; false when cancelled. Every way out closes the stream and both files.
bool TLameCoder::ConvertFile(std::uint16_t n)
{
    const std::string &inName = inputFiles_[n];
    const std::string &outName = outputFiles_[n];
    // Its destructor closes the LAME stream on every throw and on the cancel return.
    struct StreamCloser {
        TLameCoder *coder;
        ~StreamCloser() { coder->CloseStream(); }
    } closer{this};

    TInputLayout in;
    if (IsWaveFile(inName)) {
        in = WaveLayout(inName);
    } else {
        // Raw input is taken as 16-bit at the coder's SampleRate and Mode; 1001 bytes in stereo
        // are trimmed to 1000.
        in.sampleRate = sampleRate_;
        in.channels = mode_ == MONO ? 1 : 2;
        in.dataLength = std::max(0L, FileSize(inName));
        in.dataLength -= in.dataLength % (2 * in.channels);
    }
    // Checked before the output is opened with "wb", which would empty the input file.
    if (SameFile(inName, outName))
        throw ELameError("Write Error");
    const int rc = OpenStream(in.sampleRate, in.channels);
    if (rc != BE_ERR_SUCCESSFUL)
        throw ELameError("beInitStream failed " + std::to_string(rc));
    if (OnBeginFile)
        OnBeginFile(this, n, inName);

    FilePtr input(std::fopen(inName.c_str(), "rb"));
    if (!input || std::fseek(input.get(), in.dataStart, SEEK_SET) != 0)
        throw ELameError("Read Error");
    FilePtr output(std::fopen(outName.c_str(), "wb"));
    if (!output)
        throw ELameError("Write Error");

    // With 8-bit input a chunk is half as many bytes as it has samples at 16 bits.
    const long chunkBytes = static_cast<long>(chunkSamples_) * in.bytesPerSample;
    std::vector<char> raw(static_cast<size_t>(chunkBytes));
    std::vector<std::int16_t> samples(chunkSamples_);
    std::uint32_t produced = 0;
    for (long done = 0; done < in.dataLength;) {
        // The last chunk may be shorter; since dataLength is whole frames, it still holds whole
        // frames for Encode.
        const long size = std::min(chunkBytes, in.dataLength - done);
        if (static_cast<long>(std::fread(raw.data(), 1, static_cast<size_t>(size), input.get())) != size)
            throw ELameError("Read Error");
        const std::uint32_t count = static_cast<std::uint32_t>(size / in.bytesPerSample);
        if (in.bytesPerSample == 1) // 8-bit WAV samples are unsigned
            for (std::uint32_t i = 0; i < count; ++i)
                samples[i] = static_cast<std::int16_t>((static_cast<unsigned char>(raw[i]) - 128) * 256);
        else
            std::memcpy(samples.data(), raw.data(), static_cast<size_t>(size));
        const int result = Encode(samples.data(), count, outputBuffer_.data(), produced);
        if (result != BE_ERR_SUCCESSFUL)
            throw ELameError("beEncodeChunk failed " + std::to_string(result));
        if (std::fwrite(outputBuffer_.data(), 1, produced, output.get()) != produced)
            throw ELameError("Write Error");
        done += size;
        if (OnProgress)
            OnProgress(this, static_cast<std::uint16_t>(done * 100 / in.dataLength));
        // Lets a Cancel from the user interface run between chunks; a cancelled file keeps the MP3
        // bytes written so far.
        QCoreApplication::processEvents();
        if (cancel_)
            return false;
    }
    if (FinishStream(outputBuffer_.data(), produced) != BE_ERR_SUCCESSFUL ||
        std::fwrite(outputBuffer_.data(), 1, produced, output.get()) != produced)
        throw ELameError("Write error");
    const std::string header = VBRHeaderFrame();
    // Only when LAME gives a tag frame is it written at offset 0, over the stream's empty first
    // frame.
    if (!header.empty() && (std::fseek(output.get(), 0, SEEK_SET) != 0 ||
                            std::fwrite(header.data(), 1, header.size(), output.get()) != header.size()))
        throw ELameError("Write error");
    // Buffered bytes that do not fit on the disk show only here.
    if (std::fclose(output.release()) != 0)
        throw ELameError("Write error");
    // The stream is closed before OnEndFile; the closer's later call finds nothing open.
    CloseStream();
    input.reset();
    if (OnEndFile)
        OnEndFile(this, n, outName);
    return true;
}
