/*
 * Test helpers that make and measure tone files by running sox, ffprobe and ffmpeg through
 * RunCommand and parsing their text. MakeTone synthesises a sine file and ProbeDuration reads its
 * container duration. MeasureTone decodes an MP3 to a WAV beside it when needed, then takes the
 * RMS level from sox stat and the frequency from the strongest line of sox's spectrum.
 */
#include "AudioCheck.h"

#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <regex>

namespace {

double Field(const std::string &text, const std::string &label)
{
    std::smatch m;
    // label is read as a regular expression, so " +" in "RMS +amplitude" matches the run of spaces
    // between the words. Gives -1 when absent.
    if (std::regex_search(text, m, std::regex(label + R"(:\s*(-?[0-9.]+))")))
        return std::atof(m[1].str().c_str());
    return -1;
}

bool EndsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The strongest bin of sox's spectrum (its "rough frequency" is some 3 %
// off at 8 kHz).
double PeakFrequency(const std::string &wav)
{
    const std::string spectrum = RunCommand("sox '" + wav + "' -n remix 1 stat -freq 2>&1");
    double best = 0, bestPower = -1;
    // strtod, not sscanf: sscanf measures the whole rest of the text each time.
    for (const char *p = spectrum.c_str(); *p;) {
        char *end = nullptr;
        const double hz = std::strtod(p, &end);
        char *end2 = nullptr;
        // Power is read only after a frequency parsed; text lines fail the first strtod and are
        // skipped. Ties keep the first bin.
        const double power = end != p ? std::strtod(end, &end2) : 0;
        if (end != p && end2 != end && power > bestPower) {
            best = hz;
            bestPower = power;
        }
        p = std::strchr(p, '\n');
        if (!p)
            break;
        ++p;
    }
    return best;
}

} // namespace

std::string MakeTone(const std::string &file, int rate, int channels, int bits, double seconds, int hz)
{
    // 8-bit WAV samples are unsigned, hence the encoding. vol 0.5 gives a peak of 0.5.
    RunCommand("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " + std::to_string(bits) +
               (bits == 8 ? " -e unsigned-integer " : " ") + file + " synth " + std::to_string(seconds) + " sine " +
               std::to_string(hz) + " vol 0.5 2>&1");
    return file;
}

double ProbeDuration(const std::string &file)
{
    const std::string out =
        RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "' 2>/dev/null");
    // No output gives -1.
    return out.empty() ? -1 : std::atof(out.c_str());
}

TToneMeasure MeasureTone(const std::string &file)
{
    std::string wav = file;
    if (EndsWith(file, ".mp3")) {
        wav = file + ".decoded.wav";
        // -y overwrites a decoded file left from an earlier run.
        RunCommand("ffmpeg -v error -y -i '" + file + "' '" + wav + "' 2>&1");
    }
    const std::string stat = RunCommand("sox '" + wav + "' -n remix 1 stat 2>&1");
    TToneMeasure m;
    // A sine peaking at 0.5 has an RMS of about 0.354, or about -9.0 dB. A missing field (-1)
    // leaves rmsDb at its default.
    const double rms = Field(stat, "RMS +amplitude");
    if (rms > 0)
        m.rmsDb = 20 * std::log10(rms);
    m.hz = PeakFrequency(wav);
    return m;
}
