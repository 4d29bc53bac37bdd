/*
 * Converts a WAV format header into a PulseAudio sample spec and builds the buffer attributes for
 * a playback stream with a chosen latency.
 */
#include "platform/PulseFormat.h"

bool ToSampleSpec(const TWaveFormatEx &f, pa_sample_spec &sample)
{
    // Format tag 1 is plain PCM; channel counts above PA_CHANNELS_MAX would not fit the spec.
    if (f.wFormatTag != 1 || f.nChannels < 1 || f.nChannels > PA_CHANNELS_MAX || f.nSamplesPerSec == 0)
        return false;
    if (f.wBitsPerSample == 8)
        sample.format = PA_SAMPLE_U8;
    else if (f.wBitsPerSample == 16)
        sample.format = PA_SAMPLE_S16LE;
    else
        return false;
    sample.channels = static_cast<uint8_t>(f.nChannels);
    sample.rate = f.nSamplesPerSec;
    // Fields of sample are written before this final check, so on false it may hold values that
    // were partly set.
    return pa_sample_spec_valid(&sample) != 0;
}

pa_buffer_attr PlaybackBuffer(const pa_sample_spec &sample, pa_usec_t latency)
{
    pa_buffer_attr attr;
    // A field of -1 asks the server for its default, so only the target length is set: 16-bit
    // stereo at 44100 Hz with 200 ms of latency gives 35280 bytes.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(latency, &sample));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
}
