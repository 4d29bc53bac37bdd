// The recorder window records what the computer plays: an icecast stream of
// a 440 Hz tone plays through the playback controller into the null sink of
// a PulseAudio server the test starts, and the window, left to choose its
// source, records the sink's monitor. The files are decoded and measured
// with ffmpeg, ffprobe and sox. A source that goes away ends a recording.

#include "AudioCheck.h"
#include "Peers.h"
#include "RecorderFixture.h"
#include "RecordingPlayDisplay.h"
#include "TestSupport.h"
#include "core/CommonU.h"
#include "core/MessageTable.h"
#include "playback/PlaybackController.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Drives the recorder window end to end over a real sound path. SetUp stops the test unless the
// PulseAudio server and the icecast tone stream are up, and it points the SavePath setting at a
// "rec/" folder under dir_. PlayingWindow starts playback and gives the window lambdas that read
// the station name, address and stream title from the playback controller. Record wraps one start,
// pump and stop cycle, and ExpectTone checks a file's length and that it carries the tone. Each
// test records, then inspects the list of recordings, RecLog.txt, the labels and messages_.
class RecorderE2E : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        // Both asserts end the test at set-up when the server or the stream is down, so later
        // failures are not blamed on the window.
        ASSERT_TRUE(pulse_.Running());
        ASSERT_TRUE(stream_.Started());
        // The trailing slash matters: tests join file names straight onto folder_, as in folder_ +
        // "RecLog.txt".
        folder_ = dir_ / "rec/";
        Setting("SavePath", folder_);
    }

    // Plays the stream as "Tone FM" and makes the window, told about it.
    std::unique_ptr<TfrmRecorder> PlayingWindow()
    {
        playback_.PlayAddress(stream_.Url(), "Tone FM", '0');
        // Waits up to 30 s for the display to have shown Msg(34) at least once, taken here as the
        // sign that playback began. The window is made only afterwards, so it sees a playing
        // station.
        EXPECT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) > 0; }, 30000)) << "never played";
        auto window = Window();
        // The lambdas capture this, so the window must not outlive the fixture. They are called on
        // demand, so each call sees playback's state at that moment.
        window->CurrentStationName = [this] { return playback_.Record().VRadioName; };
        window->CurrentAddress = [this] { return playback_.CurrentAddress(); };
        window->CurrentStreamTitle = [this] { return playback_.StreamTitle(); };
        return window;
    }

    // Records for about `ms` milliseconds, to a new name when `name` is empty.
    void Record(TfrmRecorder &window, int ms, const std::string &name = std::string())
    {
        // An empty name lets the window choose one. An ASSERT inside this helper returns only from
        // Record, so the calling test carries on after a failed start.
        window.StartTimedRecording(name);
        ASSERT_TRUE(window.IsRecording()) << Said();
        PumpEvents(ms);
        window.StopRecording();
        EXPECT_FALSE(window.IsRecording());
    }

    // The length bounds are loose because start and stop lag the pumped time. The pitch may stray
    // 20 Hz from 440, and a level above -40 dB tells a real tone from near-silence.
    static void ExpectTone(const std::string &file, double minSeconds, double maxSeconds)
    {
        SCOPED_TRACE(file);
        const double seconds = ProbeDuration(file);
        EXPECT_GE(seconds, minSeconds);
        EXPECT_LE(seconds, maxSeconds);
        const TToneMeasure tone = MeasureTone(file);
        EXPECT_NEAR(tone.hz, 440, 20);
        EXPECT_GT(tone.rmsDb, -40) << "the recording is (nearly) silent";
    }

    // Members are built in declaration order, so the server comes up before the stream and
    // playback and is destroyed after them.
    PulseServer pulse_;
    TIcecastStream stream_;
    TRecordingPlayDisplay display_;
    // Built after display_, which it takes, because members initialise in declaration order.
    TPlaybackController playback_{display_};
    std::string folder_;
};

TEST_F(RecorderE2E, RecordsWhatTheComputerPlaysToMp3FromTheSinksMonitor)
{
    auto window = PlayingWindow();
    // Left to itself the window records what the computer plays.
    int recording = -1;
    // Finds the capture destination: the last mixer destination whose component type is wave-in.
    const TMixerDestinations &dests = window->Mixer().Destinations();
    for (size_t d = 0; d < dests.size(); ++d)
        if (dests[d].Line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
            recording = static_cast<int>(d);
    ASSERT_GE(recording, 0);
    // The connection the window picked by itself must be the wave-out source, whose capture device
    // is the null sink's monitor, and MP3 (format 1) must be the default format.
    const int source = window->cbbConnection->currentIndex();
    ASSERT_GE(source, 0);
    EXPECT_EQ(dests[static_cast<size_t>(recording)].Connections[static_cast<size_t>(source)].Line.dwComponentType,
              MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    EXPECT_EQ(window->Mixer().CaptureDeviceOf(recording, source), PulseServer::Sink() + ".monitor");
    EXPECT_EQ(window->Format(), 1);

    // About 5 s of recording, so the file is expected to last 4.0 to 6.5 s.
    Record(*window, 5000);

    ASSERT_EQ(window->cbbRecFiles->count(), 1);
    const std::string name = window->cbbRecFiles->itemText(0).toStdString();
    // Named after the station as playback shows it (the stream's own name).
    const std::string station = playback_.Record().VRadioName;
    ASSERT_FALSE(station.empty());
    // NewRecordingName is given "|" as its stamp; the text before "|" is the part built from the
    // station, and the real name must begin with it.
    const std::string marked = NewRecordingName(station, "|", true);
    EXPECT_EQ(name.rfind(marked.substr(0, marked.find('|')), 0), 0u) << name << " for " << station;
    // The log holds exactly the one new name.
    EXPECT_EQ(TextFileLines(folder_ + "RecLog.txt"), std::vector<std::string>{name});
    ExpectTone(folder_ + name, 4.0, 6.5);
    // The time label reads under ten seconds, "00:00:0" followed by one digit.
    EXPECT_EQ(window->lblTimeCounter->text().left(7), "00:00:0");
    EXPECT_TRUE(window->lblSizeCounter->text().endsWith(" MB"));
    EXPECT_TRUE(messages_.empty()) << Said();

    const std::string report = window->HardwareReport();
    // The report must list device 0, a destination of type 0x7, a connection of type 0x1008 and a
    // connection named after a sink's monitor.
    for (const char *line : {"ID:0\r\n", "\t\tDCT:0x7\r\n", "\t\t\tCCT: 0x1008\r\n", "\t\t\tCN: Monitor of "})
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
}

TEST_F(RecorderE2E, ANameEndingInWavRecordsWaveWhateverTheFormatAndCountsWhatReachesTheFile)
{
    auto window = PlayingWindow();
    // MP3 is chosen, yet the ".wav" name wins, which the RIFF header at the file's start shows.
    window->SetFormat(1);
    Record(*window, 2500, "talk.wav");
    const std::string file = folder_ + "talk.wav";
    ASSERT_TRUE(FileExists(file));
    EXPECT_EQ(ReadFileBytes(file).substr(0, 4), "RIFF");
    ExpectTone(file, 1.5, 3.6);
    // The size label shows the file's final size in MiB with two decimals; for example, 441,000
    // bytes is 0.4206 MiB and reads "0.42 MB".
    const double mb = static_cast<double>(fs::file_size(file)) / 1024 / 1024;
    EXPECT_EQ(window->lblSizeCounter->text(), QString::number(mb, 'f', 2) + " MB");
    // A typed name is not a new one: the list stays as it was.
    EXPECT_EQ(window->cbbRecFiles->count(), 0);
}

TEST_F(RecorderE2E, SplittingByTitleStartsAFileNamedAfterEachNewTitle)
{
    // The title is set before playback starts, so the first title the controller reads is "First
    // Song".
    ASSERT_TRUE(stream_.SetTitle("First Song"));
    auto window = PlayingWindow();
    ASSERT_TRUE(WaitRunningEvents([&] { return playback_.StreamTitle() == "First Song"; }, 15000))
        << playback_.StreamTitle();
    window->chkSplitByTitle->setChecked(true);
    window->StartTimedRecording(std::string());
    ASSERT_TRUE(window->IsRecording()) << Said();
    PumpEvents(3000);
    ASSERT_TRUE(stream_.SetTitle("Second Song"));
    // The title change should close the first file and open a second while recording goes on. Both
    // conditions are polled together for up to 15 s.
    ASSERT_TRUE(WaitRunningEvents([&] { return window->cbbRecFiles->count() == 2 && window->IsRecording(); },
                                  15000));
    PumpEvents(3000);
    window->StopRecording();

    const std::vector<std::string> names = ListItems(*window);
    ASSERT_EQ(names.size(), 2u);
    // The newest file comes first in the list, so item 0 is the second song.
    EXPECT_EQ(names[0].rfind("Second Song ", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind("First Song ", 0), 0u) << names[1];
    // The first file's upper bound is wide because it lasts until the title change is noticed,
    // which can take up to 15 s after its 3 s.
    ExpectTone(folder_ + names[1], 2.0, 30);
    ExpectTone(folder_ + names[0], 2.0, 5);
    EXPECT_TRUE(messages_.empty()) << Said();
}

TEST_F(RecorderE2E, AFolderThatVanishesWhileRecordingGetsTheRecordingBack)
{
    auto window = PlayingWindow();
    window->StartTimedRecording("kept.wav");
    ASSERT_TRUE(window->IsRecording()) << Said();
    PumpEvents(2500);
    // Removing the folder mid-recording must stop the recording with one message saying it was
    // saved again, and the file is then found in the same folder.
    fs::remove_all(folder_);
    ASSERT_TRUE(WaitRunningEvents([&] { return !window->IsRecording(); }, 5000)) << "recording went on";
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("saved again"), std::string::npos) << messages_[0];
    ExpectTone(folder_ + "kept.wav", 2.0, 5);
    EXPECT_TRUE(window->btnStart->isEnabled());
}

TEST_F(RecorderE2E, ASourceThatGoesAwayEndsTheRecordingKeepingWhatItHeld)
{
    // Loads a second null sink described as "Gone" for this test only. The module number pactl
    // prints is used to unload it mid-recording.
    const std::string module = Trim(RunCommand("pactl load-module module-null-sink sink_name=orvane_gone "
                                               "sink_properties=device.description=Gone"));
    ASSERT_FALSE(module.empty());
    // Window() rather than PlayingWindow(): nothing plays, and the source is picked by hand.
    auto window = Window();
    const int gone = window->cbbConnection->findText("Monitor of Gone");
    ASSERT_GE(gone, 0);
    window->cbbConnection->setCurrentIndex(gone);
    window->StartTimedRecording("lost.wav");
    ASSERT_TRUE(window->IsRecording()) << Said();
    PumpEvents(4500);
    // Unloading the sink removes the source. The window must stop within 5 s, name the file in its
    // one message and keep at least 1 s of what it held.
    RunCommand("pactl unload-module " + module);
    ASSERT_TRUE(WaitRunningEvents([&] { return !window->IsRecording(); }, 5000)) << "recording went on";
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("lost.wav"), std::string::npos) << messages_[0];
    EXPECT_GE(ProbeDuration(folder_ + "lost.wav"), 1.0);
    EXPECT_TRUE(window->btnStart->isEnabled());
}

} // namespace
