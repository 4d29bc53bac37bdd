#pragma once
// The sound server's sample description of a WAV format.

#include <pulse/sample.h>

#include "platform/WaveDevices.h"

// False for a format the server cannot take (not PCM, other sample sizes
// than 8 and 16 bits, no channels or rate).
bool ToSampleSpec(const TWaveFormatEx &format, pa_sample_spec &sample);
