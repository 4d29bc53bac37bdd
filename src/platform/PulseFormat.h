#pragma once
// The sound server's sample description of a WAV format, and the buffer of
// a playback stream.

#include <pulse/def.h>
#include <pulse/sample.h>

#include "platform/WaveDevices.h"

// False for a format the server cannot take (not PCM, other sample sizes
// than 8 and 16 bits, no channels or rate).
bool ToSampleSpec(const TWaveFormatEx &format, pa_sample_spec &sample);

// A playback buffer holding `latency` of sound in the server; the rest the
// server chooses.
pa_buffer_attr PlaybackBuffer(const pa_sample_spec &sample, pa_usec_t latency);
