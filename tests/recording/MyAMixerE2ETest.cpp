// The mixer model on a PulseAudio server the test starts, with two null
// sinks: the server's mixer, its playback and recording destinations, the
// sinks' monitors as the sources of what the computer plays, levels read and
// set as pactl sees them, and the server's changes reported.

#include "recording/MyAMixer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The server with a second sink "orvane_second".
struct TwoSinks {
    PulseServer pulse;
    // The second sink is added only when the server is running; each test asserts Running itself.
    TwoSinks()
    {
        if (pulse.Running())
            RunCommand("pactl load-module module-null-sink sink_name=orvane_second "
                       "sink_properties=device.description=Second >/dev/null 2>&1");
    }
};

// Finds the first destination of the recording type, giving its index through `index` when asked,
// and nullptr when there is none.
const TMixerDestination *Recording(const TAudioMixer &mixer, int *index = nullptr)
{
    for (size_t d = 0; d < mixer.Destinations().size(); ++d)
        if (mixer.Destinations()[d].Line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
            if (index)
                *index = static_cast<int>(d);
            return &mixer.Destinations()[d];
        }
    return nullptr;
}

// The volume pactl reports for a source, in percent of the first channel.
int SourcePercent(const std::string &source)
{
    const std::string out = RunCommand("pactl get-source-volume " + source);
    const size_t slash = out.find('/');
    return slash == std::string::npos ? -1 : std::atoi(out.c_str() + slash + 1);
}

TEST(MyAMixerE2E, TheServersSinksAndTheirMonitorsMakeOneMixer)
{
    TwoSinks server;
    ASSERT_TRUE(server.pulse.Running());
    TAudioMixer mixer;
    ASSERT_EQ(mixer.MixerCount(), 1); // null sinks belong to no card
    EXPECT_EQ(mixer.MixerId(), 0);
    EXPECT_FALSE(mixer.ProductName().empty());
    ASSERT_EQ(mixer.NumberOfLine(), 3); // two sinks and the recording destination
    int d = -1;
    const TMixerDestination *rec = Recording(mixer, &d);
    ASSERT_NE(rec, nullptr);
    // The recording destination follows the two sinks.
    EXPECT_EQ(d, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(mixer.Destinations()[static_cast<size_t>(i)].Line.dwComponentType,
                  MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    // Its connections are the two sinks' monitors, typed as playback sources; the second is named
    // from the sink's description "Second".
    ASSERT_EQ(rec->Connections.size(), 2u);
    for (const TMixerConnection &c : rec->Connections)
        EXPECT_EQ(c.Line.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) << c.Line.szName;
    EXPECT_EQ(rec->Connections[1].Line.szName, "Monitor of Second");
    EXPECT_EQ(DefaultConnection(*rec), 0);
    // CaptureDeviceOf maps a recording connection to its source name, the sink's name with
    // ".monitor"; a connection of -1 gives "".
    EXPECT_EQ(mixer.CaptureDeviceOf(d, 0), PulseServer::Sink() + ".monitor");
    EXPECT_EQ(mixer.CaptureDeviceOf(d, 1), "orvane_second.monitor");
    EXPECT_EQ(mixer.CaptureDeviceOf(d, -1), "");
    EXPECT_EQ(mixer.PreferredMixer(), 0);
}

TEST(MyAMixerE2E, LevelsMuteAndSelectionReachTheServer)
{
    TwoSinks server;
    ASSERT_TRUE(server.pulse.Running());
    TAudioMixer mixer;
    int d = -1;
    ASSERT_NE(Recording(mixer, &d), nullptr);
    const std::string second = "orvane_second.monitor";

    struct Case {
        int left, right, percentLeft;
    };
    // Right -1 writes the left value to both channels, and 7500 of 65535 is about 11 %. Left 65535
    // with right 0 reads 100 % because SourcePercent looks only at the first channel.
    for (const Case c : {Case{32768, -1, 50}, Case{7500, 7500, 11}, Case{65535, 0, 100}}) {
        ASSERT_TRUE(mixer.WriteLineLevel(d, 1, -1, c.left, c.right));
        EXPECT_EQ(SourcePercent(second), c.percentLeft) << c.left;
        TLineLevel level;
        ASSERT_TRUE(mixer.ReadLineLevel(d, 1, level));
        // Levels go through PulseAudio's scale and back, so reads may differ by 1.
        EXPECT_NEAR(level.Left, c.left, 1);
        EXPECT_NEAR(level.Right, c.right == -1 ? c.left : c.right, 1);
        EXPECT_TRUE(level.Stereo);
        EXPECT_FALSE(level.VolDisabled);
    }
    // Levels of -1 leave the volume alone, so only the mute is set.
    ASSERT_TRUE(mixer.WriteLineLevel(d, 1, 1, -1, -1));
    EXPECT_NE(RunCommand("pactl get-source-mute " + second).find("yes"), std::string::npos);
    TLineLevel level;
    ASSERT_TRUE(mixer.ReadLineLevel(d, 1, level));
    EXPECT_EQ(level.Mute, 1);
    // The mute here comes from the source's mute, not from the selection.
    EXPECT_FALSE(level.FromSelection);

    // One source selected at a time; the default source is at first.
    std::vector<std::int32_t> sel;
    // The recording destination's first control is its one-of-many selection, with one value per
    // connection.
    const TMixerControl &mux = Recording(mixer)->Controls.at(0);
    ASSERT_EQ(mux.dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
    ASSERT_TRUE(mixer.Service().GetControlValues(mux.dwControlID, sel));
    EXPECT_EQ(sel, (std::vector<std::int32_t>{1, 0}));
    // Selecting connection 1 clears connection 0.
    ASSERT_TRUE(mixer.WriteSelection(d, 1, 1));
    ASSERT_TRUE(mixer.Service().GetControlValues(mux.dwControlID, sel));
    EXPECT_EQ(sel, (std::vector<std::int32_t>{0, 1}));
}

TEST(MyAMixerE2E, ChangesOnTheServerAreReported)
{
    TwoSinks server;
    ASSERT_TRUE(server.pulse.Running());
    TAudioMixer mixer;
    int d = -1;
    ASSERT_NE(Recording(mixer, &d), nullptr);
    std::vector<std::uint32_t> lines, controls;
    mixer.OnLineChange = [&](QObject *, int, std::uint32_t id) { lines.push_back(id); };
    mixer.OnControlChange = [&](QObject *, int, std::uint32_t id) { controls.push_back(id); };

    // The change is made outside the mixer, through pactl, so only the server's notification can
    // report it.
    RunCommand("pactl set-source-volume orvane_second.monitor 30%");
    const std::uint32_t volumeControl = Recording(mixer)->Connections[1].Controls.at(0).dwControlID;
    // Notifications arrive through the event loop, which WaitRunningEvents runs until the check
    // holds or the 5000 limit passes.
    EXPECT_TRUE(WaitRunningEvents([&] {
        return std::find(controls.begin(), controls.end(), volumeControl) != controls.end();
    }, 5000));
    // A new sink adds a line, reported through OnLineChange.
    RunCommand("pactl load-module module-null-sink sink_name=orvane_third >/dev/null");
    EXPECT_TRUE(WaitRunningEvents([&] { return !lines.empty(); }, 5000));
}

TEST(MyAMixerE2E, WithoutASoundServerThereIsNoMixer)
{
    TempDir dir;
    const char *old = getenv("PULSE_SERVER");
    const std::string previous = old ? old : "";
    // PULSE_SERVER points at a socket in a fresh folder that nothing listens on, so no server can
    // be reached.
    setenv("PULSE_SERVER", ("unix:" + dir.Path() + "none").c_str(), 1);
    {
        TAudioMixer mixer;
        EXPECT_EQ(mixer.MixerCount(), 0);
        EXPECT_EQ(mixer.MixerId(), -1);
        EXPECT_TRUE(mixer.Destinations().empty());
        EXPECT_EQ(mixer.PreferredMixer(), -1);
        TLineLevel level;
        EXPECT_FALSE(mixer.ReadLineLevel(0, 0, level));
    }
    // Restores or removes the variable so later tests connect as before.
    if (old)
        setenv("PULSE_SERVER", previous.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

} // namespace
