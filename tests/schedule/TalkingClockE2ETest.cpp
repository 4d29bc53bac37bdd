// The talking clock heard: it says 21:45 through a sound server of the
// test's own, word after word without gaps or overlaps.

#include "schedule/TalkingClockU.h"
#include "ProgramFolderTest.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>

namespace {

double WaveSeconds(const std::string &file)
{
    return std::stod(RunCommand("soxi -D '" + file + "'"));
}

} // namespace

class TalkingClockE2E : public ProgramFolderTest {};

TEST_F(TalkingClockE2E, SaysTheTimeWithoutGapsOrOverlaps)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    std::filesystem::create_directories(dir_ / "Sound");
    std::filesystem::copy(std::string(ORVANE_SOURCE_DIR) + "/data/Sound/eng", dir_ / "Sound/eng",
                          std::filesystem::copy_options::recursive);
    double words = 0;
    for (const char *word : {"now", "2", "10", "1", "hour", "4", "10", "5", "minute"})
        words += WaveSeconds(dir_ / ("Sound/eng/" + std::string(word) + ".wav"));

    MonitorRecorder sound(pulse);
    PumpEvents(300); // the recorder is listening
    std::atomic<bool> ended{false};
    auto *clock = new TTalkingClock(MakeSoundSpeaker(), [] { return EncodeDateTime(2026, 12, 12, 21, 45, 0); },
                                    [&] { ended = true; });
    clock->Resume();
    ASSERT_TRUE(WaitUntil([&] { QCoreApplication::processEvents(); return ended.load(); }, 15000));
    PumpEvents(300);
    const std::vector<std::int16_t> samples = sound.StopAndSamples();

    // From the first sound to the last: every word but the last one's closing
    // breath, which is silence.
    constexpr int kThreshold = 300;
    long first = -1, last = -1;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(static_cast<int>(samples[i])) > kThreshold) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    ASSERT_GE(first, 0) << "nothing was heard";
    const double heard = (last - first) / 2 / 44100.0;
    const double lastBreath = 0.06;
    EXPECT_NEAR(heard + lastBreath, words, 0.1) << "heard " << heard << " s of " << words << " s of words";
}
