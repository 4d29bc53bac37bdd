// TWaveOut plays into a null sink of a PulseAudio server the test starts;
// what the sink plays is recorded from its monitor. The windows are generous:
// a null sink on a busy machine may render later than a sound card would.

#include "recording/WaveComp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>

namespace {

std::string Tone(const TempDir &dir, double seconds)
{
    const std::string file = dir / "tone.wav";
    RunCommand("sox -n -r 44100 -c 2 -b 16 " + file + " synth " + std::to_string(seconds) + " sine 1000 vol 0.5");
    return file;
}

// Peak of what the sink plays during the next `ms` milliseconds.
int PeakDuring(const PulseServer &pulse, int ms)
{
    MonitorRecorder rec(pulse);
    PumpEvents(ms);
    return rec.StopAndPeak();
}

// Our playback streams on the test's sound server.
int SinkInputCount()
{
    const std::string list = RunCommand("pactl list short sink-inputs 2>/dev/null");
    return static_cast<int>(std::count(list.begin(), list.end(), '\n'));
}

} // namespace

TEST(WaveOutE2E, PlaysAFileOnceThenClosesItsStream)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TempDir dir;
    const std::string tone = Tone(dir, 0.4);
    ASSERT_TRUE(FileExists(tone));

    TWaveOut out;
    MonitorRecorder rec(pulse);
    PumpEvents(200);
    out.PlayFile(tone);
    EXPECT_TRUE(out.Active());
    EXPECT_FALSE(out.Repeated());
    EXPECT_EQ(SinkInputCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { PumpEvents(50); return !out.Active(); }, 5000)) << "the device stayed open";
    EXPECT_EQ(SinkInputCount(), 0);
    EXPECT_GT(rec.StopAndPeak(), 8000); // the tone at half scale reached the sink before the close
    out.PlayFile(tone); // and the next sound opens it again
    EXPECT_TRUE(out.Active());
    out.Stop();
    EXPECT_EQ(SinkInputCount(), 0);
}

TEST(WaveOutE2E, LoopedFilePlaysUntilStopped)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TempDir dir;
    const std::string tone = Tone(dir, 0.3);

    TWaveOut out;
    out.PlayFileLooped(tone);
    EXPECT_TRUE(out.Repeated());
    PumpEvents(3000); // ten times the file's length
    EXPECT_GT(PeakDuring(pulse, 1500), 8000);
    out.Stop();
    PumpEvents(300);
    EXPECT_LT(PeakDuring(pulse, 1500), 100);
}

TEST(WaveOutE2E, StoppingOrReplacingASoundReturnsAtOnce)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TempDir dir;
    const std::string tone = Tone(dir, 3.0);
    TWaveOut out;
    QElapsedTimer clock;
    for (int settle : {0, 50, 500}) {
        out.PlayFileLooped(tone);
        PumpEvents(settle);
        clock.start();
        out.PlayFile(tone); // the video window's error sound replacing its waiting sound
        EXPECT_LT(clock.elapsed(), 500) << "replaced after " << settle << " ms";
        PumpEvents(settle);
        clock.start();
        out.Stop();
        EXPECT_LT(clock.elapsed(), 500) << "stopped after " << settle << " ms";
    }
}
