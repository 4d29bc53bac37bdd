// The whole program and its media engine: a start that plays nothing never
// loads the engine; a start that auto-plays has it loaded and is heard.

#include "Peers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace {

// Whether the process has mapped the engine plug-in or an engine library.
bool EngineMapped(qint64 pid)
{
    const std::string maps = ReadFileBytes("/proc/" + std::to_string(pid) + "/maps");
    for (const char *library : {"liborvane_engine", "libgstreamer-1.0.so"})
        if (maps.find(library) != std::string::npos)
            return true;
    return false;
}

struct TStartCase {
    const char *Name;
    bool AutoPlay;
};

} // namespace

TEST(EngineLoadingE2E, OnlyAStartThatPlaysLoadsTheEngine)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    const TStartCase cases[] = {{"plays nothing", false}, {"auto-plays", true}};
    for (const TStartCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ProgramFolder pf;
        WriteFileBytes(pf.dir / "User.ini", PlayingUserIni(radio.Url(), c.AutoPlay));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // PULSE_SERVER included
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(pf.Runtime()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QString::fromStdString(pf.Exe()), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return FileExists(InstanceSocketIn(pf.Runtime())); }, 15000));
        if (c.AutoPlay) {
            EXPECT_TRUE(WaitUntil([&] { return EngineMapped(program.processId()); }, 10000));
            EXPECT_TRUE(WaitUntil([&] {
                MonitorRecorder sound(pulse);
                QThread::msleep(500);
                return sound.StopAndPeak() > 2000;
            }, 15000)) << "the stream is not heard";
        } else {
            // Past the first ticks of the timer that would auto-play.
            QThread::msleep(3000);
            EXPECT_FALSE(EngineMapped(program.processId()));
        }
        EXPECT_EQ(program.state(), QProcess::Running);
        program.terminate();
        program.waitForFinished(5000);
    }
}
