#include "platform/PulseFormat.h"

bool ToSampleSpec(const TWaveFormatEx &f, pa_sample_spec &sample)
{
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
    return pa_sample_spec_valid(&sample) != 0;
}
