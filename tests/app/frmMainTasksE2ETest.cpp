// A play-and-record task run by the main window's tick: a user station on a
// local icecast stream of a 440 Hz tone is played into the null sink of a
// PulseAudio server the test starts and recorded from its monitor for about
// ten seconds; the recording decodes to the tone.

#include "AudioCheck.h"
#include "Peers.h"
#include "RecorderFixture.h"
#include "app/frmMainU.h"
#include "schedule/PlanListU.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

class MainWindowTasksE2E : public RecorderTest {
protected:
    PulseServer pulse_;
    TIcecastStream stream_;
};

TEST_F(MainWindowTasksE2E, APlayAndRecordTaskRecordsItsStationUntilItsEnd)
{
    ASSERT_TRUE(pulse_.Running());
    ASSERT_TRUE(stream_.Started());
    const std::string folder = dir_ / "rec/";
    Setting("SavePath", folder);
    WriteFileBytes(UserDataFileName(), "100001\tTone FM" + std::string(13, '\t') + stream_.Url() + "\r\n");
    const TDateTime start = EncodeDateTime(2024, 1, 5, 10, 0, 0);
    const TDateTime end = start + 120.0 / 86400;
    TPlanItem task;
    task.StationId = 100001;
    task.StationName = "Tone FM";
    task.Action = paPlayAndRecord;
    task.Volume = 80;
    task.StartTime = start;
    task.EndTime = end;
    WriteFileBytes(dir_ / "plan.dat", PlanLine(task) + "\r\n");

    TDateTime now = start - 60.0 / 86400;
    TfrmMain main;
    main.SetClock([&now] { return now; });
    now = start;
    ASSERT_TRUE(WaitRunningEvents([&] { return main.IsRecording(); }, 10000)) << Said();
    EXPECT_EQ(main.Playback().CurPlayID(), 100001);
    EXPECT_EQ(main.Playback().Volume(), 80);
    ASSERT_TRUE(WaitRunningEvents([&] { return main.PlayStateFace() == 1; }, 30000)) << "never played";
    PumpEvents(10000);
    now = end;
    ASSERT_TRUE(WaitRunningEvents([&] { return !main.IsRecording() && !PlanList().Item(0).Running; }, 5000));
    EXPECT_EQ(main.PlayStateFace(), 3) << "playing stopped";

    const QComboBox *files = main.RecorderWindow().cbbRecFiles;
    ASSERT_EQ(files->count(), 1);
    const std::string file = folder + files->itemText(0).toStdString();
    SCOPED_TRACE(file);
    const double seconds = ProbeDuration(file);
    EXPECT_GE(seconds, 9.0);
    EXPECT_LE(seconds, 45.0);
    const TToneMeasure tone = MeasureTone(file);
    EXPECT_NEAR(tone.hz, 440, 20);
    EXPECT_GT(tone.rmsDb, -40) << "the recording is (nearly) silent";
    EXPECT_TRUE(messages_.empty()) << Said();
    main.close();
}

} // namespace
