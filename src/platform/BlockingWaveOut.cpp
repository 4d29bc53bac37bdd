/*
 * Plays PCM through a blocking PulseAudio stream opened with pa_simple. Open maps the wave format
 * to a sample spec and buffer settings, and reuses the stream for the same format. Write blocks
 * until the server takes the data, and Drain until it has been played.
 */
#include "platform/BlockingWaveOut.h"

#include "platform/PulseFormat.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

// A fifth of a second in the server: writes follow the sound closely, so a
// caller that reads the clock between sounds reads it about when it is heard.
constexpr pa_usec_t kTargetLatencyUs = 200000;

bool SameFormat(const TWaveFormatEx &a, const TWaveFormatEx &b)
{
    // Only these four fields decide whether the open stream can be reused.
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

} // namespace

TBlockingWaveOut::~TBlockingWaveOut() { Close(); }

bool TBlockingWaveOut::Open(const TWaveFormatEx &format, const std::string &name, std::string &error)
{
    if (stream_ && SameFormat(format, format_))
        return true;
    // The old format's sound is played out before its stream closes, so switching format does not
    // cut it off.
    if (stream_ && !Drain(error))
        return false;
    Close();
    pa_sample_spec sample{};
    if (!ToSampleSpec(format, sample)) {
        error = "unsupported wave format";
        return false;
    }
    const pa_buffer_attr attr = PlaybackBuffer(sample, kTargetLatencyUs);
    int err = 0;
    // A null server and device mean the defaults; a null channel map means the default map for the
    // channel count.
    stream_ = pa_simple_new(nullptr, "Orvane", PA_STREAM_PLAYBACK, nullptr, name.c_str(), &sample, nullptr, &attr, &err);
    if (!stream_) {
        error = pa_strerror(err);
        return false;
    }
    format_ = format;
    return true;
}

bool TBlockingWaveOut::Write(const std::string &samples, std::string &error)
{
    int err = 0;
    if (!stream_ || pa_simple_write(stream_, samples.data(), samples.size(), &err) < 0) {
        error = stream_ ? pa_strerror(err) : "no sound stream is open";
        return false;
    }
    return true;
}

bool TBlockingWaveOut::Drain(std::string &error)
{
    int err = 0;
    if (!stream_ || pa_simple_drain(stream_, &err) < 0) {
        error = stream_ ? pa_strerror(err) : "no sound stream is open";
        return false;
    }
    return true;
}

void TBlockingWaveOut::Close()
{
    if (stream_)
        pa_simple_free(stream_);
    stream_ = nullptr;
}
