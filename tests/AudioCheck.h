#pragma once
// Measuring sound files with the tools of the trade: ffprobe for the
// duration, sox for the level and the frequency of a tone (MP3 files are
// decoded with ffmpeg first).

#include <string>

// A sine tone at half scale (RMS level -9.03 dBFS) made by sox.
std::string MakeTone(const std::string &file, int rate, int channels, int bits, double seconds, int hz = 1000);
constexpr double ToneLevelDb = -9.03;

// Seconds of sound as ffprobe reads them; -1 when it cannot.
double ProbeDuration(const std::string &file);

struct TToneMeasure {
    double rmsDb = -999; // RMS level of the first channel, dBFS
    double hz = 0;       // sox's rough frequency
};
TToneMeasure MeasureTone(const std::string &file);
