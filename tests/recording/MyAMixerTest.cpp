// The mixer model over a mixer service of the test's own making (cards with
// the lines and controls a sound card driver reports), and the recorder's
// rules for pairing devices, naming and choosing sources.

#include "recording/MyAMixer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One mixer of plain data: destinations with their controls, sources with
// theirs, and the control values.
struct FakeLine {
    TMixerLine line;
    std::vector<TMixerControl> controls;
};
// One card, where sources[d] holds the source lines of destination d, giving one list per
// destination.
struct FakeMixer {
    TMixerCaps caps;
    std::vector<FakeLine> destinations;
    std::vector<std::vector<FakeLine>> sources;
};

// TMixerService over plain data. `values` and `lists` are keyed by control ID, `open` is the
// opened card's index or -1, and `failOpens` is how many Open calls fail before one succeeds.
class FakeService : public TMixerService {
public:
    std::vector<FakeMixer> mixers;
    std::map<std::uint32_t, std::vector<std::int32_t>> values;
    std::map<std::uint32_t, std::vector<TMixerListItem>> lists;
    int open = -1;
    int failOpens = 0;

    int GetNumDevs() override { return static_cast<int>(mixers.size()); }
    // Each failing call uses up one of failOpens, so failOpens = 1 makes the first Open fail and
    // the second succeed.
    bool Open(int m) override
    {
        if (failOpens > 0) {
            --failOpens;
            return false;
        }
        open = m;
        return true;
    }
    void Close() override { open = -1; }
    // Caps, destinations and sources can be read only while a card is open.
    bool GetDevCaps(TMixerCaps &caps) override
    {
        if (open < 0)
            return false;
        caps = Mixer().caps;
        return true;
    }
    bool GetDestination(int d, TMixerLine &line) override
    {
        if (open < 0 || d < 0 || d >= static_cast<int>(Mixer().destinations.size()))
            return false;
        line = Mixer().destinations[static_cast<size_t>(d)].line;
        return true;
    }
    bool GetSource(int d, int s, TMixerLine &line) override
    {
        if (open < 0 || s < 0 || s >= static_cast<int>(Mixer().sources[static_cast<size_t>(d)].size()))
            return false;
        line = Mixer().sources[static_cast<size_t>(d)][static_cast<size_t>(s)].line;
        return true;
    }
    // Looks through the open card's destination and source lines for the ID, in Lines() order.
    bool GetLineControls(std::uint32_t lineId, std::vector<TMixerControl> &controls) override
    {
        for (const FakeLine *l : Lines())
            if (l->line.dwLineID == lineId) {
                controls = l->controls;
                return true;
            }
        return false;
    }
    // An unknown control ID reads as failure.
    bool GetControlValues(std::uint32_t id, std::vector<std::int32_t> &v) override
    {
        auto it = values.find(id);
        if (it == values.end())
            return false;
        v = it->second;
        return true;
    }
    bool GetControlListTexts(std::uint32_t id, std::vector<TMixerListItem> &items) override
    {
        auto it = lists.find(id);
        if (it == lists.end())
            return false;
        items = it->second;
        return true;
    }
    bool SetControlValues(std::uint32_t id, const std::vector<std::int32_t> &v) override
    {
        auto it = values.find(id);
        if (it == values.end())
            return false;
        // Stores at most as many values as the control already holds, so a longer write is cut:
        // writing {0, 1} to mute control 2, which holds {0}, stores {0}.
        it->second.assign(v.begin(), v.begin() + std::min(v.size(), it->second.size()));
        return true;
    }
    // No preferred card, no capture device names and no change notifications, so the model's rules
    // run without a server.
    int PreferredMixer() override { return -1; }
    std::string CaptureDeviceOf(std::uint32_t) override { return {}; }
    void SetNotify(QObject *, std::function<void(bool, std::uint32_t)>) override {}

private:
    FakeMixer &Mixer() { return mixers[static_cast<size_t>(open)]; }
    // Pointers to the destinations first, then each destination's sources in order.
    std::vector<FakeLine *> Lines()
    {
        std::vector<FakeLine *> all;
        for (FakeLine &d : Mixer().destinations)
            all.push_back(&d);
        for (auto &list : Mixer().sources)
            for (FakeLine &s : list)
                all.push_back(&s);
        return all;
    }
};

// A control with only its ID, type, flags and item count set.
TMixerControl Control(std::uint32_t id, std::uint32_t type, std::uint32_t flags = 0, std::uint32_t items = 0)
{
    TMixerControl c;
    c.dwControlID = id;
    c.dwControlType = type;
    c.fdwControl = flags;
    c.cMultipleItems = items;
    return c;
}

// A line with its ID, type, name and channel count, stereo unless told otherwise.
FakeLine Line(std::uint32_t id, std::uint32_t type, const std::string &name, std::uint32_t channels = 2)
{
    FakeLine l;
    l.line.dwLineID = id;
    l.line.dwComponentType = type;
    l.line.szName = name;
    l.line.cChannels = channels;
    return l;
}

// A card as drivers of the time reported it: playback destination 0 with
// volume and mute; recording destination 1 with a stereo one-of-many
// selection over "Stereo Mix" (analog), "Microphone" (with a volume only)
// and "Line In", each stereo list entry twice.
std::unique_ptr<FakeService> ClassicCard(std::uint16_t mid = 1)
{
    auto s = std::make_unique<FakeService>();
    FakeMixer m;
    m.caps.wMid = mid;
    m.caps.wPid = 7;
    m.caps.szPname = "Card A";
    m.caps.cDestinations = 2;
    // Each line gets its own ID, since GetLineControls finds controls by line ID across
    // destinations and sources.
    FakeLine speakers = Line(0xFFFF0000, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Volume Control");
    speakers.controls = {Control(1, MIXERCONTROL_CONTROLTYPE_VOLUME), Control(2, MIXERCONTROL_CONTROLTYPE_MUTE)};
    FakeLine rec = Line(0xFFFF0001, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control");
    rec.line.cConnections = 3;
    // The selection is flagged multiple, with three items, one per source.
    rec.controls = {Control(10, MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLF_MULTIPLE, 3),
                    Control(11, MIXERCONTROL_CONTROLTYPE_VOLUME)};
    m.destinations = {speakers, rec};
    FakeLine mix = Line(0x10000, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix");
    mix.controls = {Control(20, MIXERCONTROL_CONTROLTYPE_VOLUME)};
    FakeLine mic = Line(0x10001, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Microphone", 1);
    // The microphone's only control is its volume, flagged disabled.
    mic.controls = {Control(21, MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLF_DISABLED)};
    FakeLine line = Line(0x10002, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Line In");
    line.controls = {Control(22, MIXERCONTROL_CONTROLTYPE_VOLUME), Control(23, MIXERCONTROL_CONTROLTYPE_MUTE)};
    // Destination 0 has no sources; destination 1 has the three in selection order.
    m.sources = {{}, {mix, mic, line}};
    s->mixers.push_back(m);
    // Control 10 holds two values per source in list order, so {0, 0, 1, 1, 0, 0} selects the
    // microphone; control 21 holds one value for the mono microphone.
    s->values = {{1, {100, 200}}, {2, {0}}, {10, {0, 0, 1, 1, 0, 0}}, {11, {5000, 5000}}, {20, {300, 400}},
                 {21, {900}},     {22, {1, 2}}, {23, {1}}};
    // Each list entry's first field is the line ID of the source it selects, the same for both
    // entries of a source.
    s->lists[10] = {{0x10000, 0, "Stereo Mix"}, {0x10000, 0, "Stereo Mix"}, {0x10001, 0, "Microphone"},
                    {0x10001, 0, "Microphone"}, {0x10002, 0, "Line In"},    {0x10002, 0, "Line In"}};
    return s;
}

TEST(MyAMixer, ReadsTheTreeAndTheCardsDescription)
{
    // Manufacturer ID 2 has no known name, so it shows as the number and "Unknown", while ID 1
    // maps to "Microsoft".
    TAudioMixer mixer(nullptr, ClassicCard(2));
    EXPECT_EQ(mixer.MixerId(), 0);
    EXPECT_EQ(mixer.Manufacturer(), "2 = Unknown");
    EXPECT_EQ(mixer.ProductName(), "Card A");
    EXPECT_EQ(mixer.ProductId(), 7);
    // NumberOfLine counts destinations.
    EXPECT_EQ(mixer.NumberOfLine(), 2);
    ASSERT_EQ(mixer.Destinations().size(), 2u);
    ASSERT_EQ(mixer.Destinations()[1].Connections.size(), 3u);
    EXPECT_EQ(mixer.Destinations()[1].Connections[2].Line.szName, "Line In");
    EXPECT_EQ(mixer.Destinations()[1].Connections[2].Controls.size(), 2u);
    EXPECT_EQ(ManufacturerName(1), "Microsoft");
}

TEST(MyAMixer, OpeningIsTriedTwiceAndAMixerThatStaysClosedHasNoTree)
{
    auto once = ClassicCard();
    // One failed Open is retried and the tree is read; two failures leave the mixer closed, with
    // ID -1 and nothing to read.
    once->failOpens = 1;
    EXPECT_EQ(TAudioMixer(nullptr, std::move(once)).Destinations().size(), 2u);
    auto never = ClassicCard();
    never->failOpens = 2;
    TAudioMixer closed(nullptr, std::move(never));
    EXPECT_EQ(closed.MixerId(), -1);
    EXPECT_TRUE(closed.Destinations().empty());
    TLineLevel level;
    EXPECT_FALSE(closed.ReadLineLevel(0, -1, level));
    closed.SetMixerId(5); // no such mixer: ignored
    EXPECT_EQ(closed.MixerId(), -1);
}

TEST(MyAMixer, ReadLineLevelTakesVolumeMuteAndTheSelection)
{
    TAudioMixer mixer(nullptr, ClassicCard());
    struct Case {
        int destination, connection;
        TLineLevel expected;
    };
    // Values follow the order the checks compare: Left, Right, Mute, Stereo, VolDisabled,
    // MuteDisabled, FromSelection. For sources without a mute switch, Mute carries the selection
    // flag: 0 for Stereo Mix, 1 for Microphone. Line In reads its own switch (control 23, value
    // 1), and the recording destination, having none, gives -1 with MuteDisabled.
    const Case cases[] = {
        {0, -1, {100, 200, 0, true, false, false, false}},  // volume and mute of the line
        {1, 0, {300, 400, 0, true, false, false, true}},    // Stereo Mix: not selected
        {1, 1, {900, 900, 1, false, true, false, true}},    // Microphone: selected, mono, volume disabled
        {1, 2, {1, 2, 1, true, false, false, false}},       // Line In's own mute switch
        {1, -1, {5000, 5000, -1, true, false, true, false}}, // no mute on the destination
    };
    for (const Case &c : cases) {
        TLineLevel l;
        ASSERT_TRUE(mixer.ReadLineLevel(c.destination, c.connection, l));
        SCOPED_TRACE(std::to_string(c.destination) + "/" + std::to_string(c.connection));
        EXPECT_EQ(l.Left, c.expected.Left);
        EXPECT_EQ(l.Right, c.expected.Right);
        EXPECT_EQ(l.Mute, c.expected.Mute);
        EXPECT_EQ(l.Stereo, c.expected.Stereo);
        EXPECT_EQ(l.VolDisabled, c.expected.VolDisabled);
        EXPECT_EQ(l.MuteDisabled, c.expected.MuteDisabled);
        EXPECT_EQ(l.FromSelection, c.expected.FromSelection);
    }
    TLineLevel l;
    // A connection past the three sources and a destination past the two both fail.
    EXPECT_FALSE(mixer.ReadLineLevel(1, 3, l));
    EXPECT_FALSE(mixer.ReadLineLevel(2, -1, l));
}

TEST(MyAMixer, WritingMuteOnASourceWithoutItsOwnSelectsItAlone)
{
    auto service = ClassicCard();
    FakeService &fake = *service;
    TAudioMixer mixer(nullptr, std::move(service));
    // Mute 1 on Stereo Mix, which has no switch of its own, goes to the selection: the Microphone
    // entries are cleared and Stereo Mix's second entry is set.
    ASSERT_TRUE(mixer.WriteLineLevel(1, 0, 1, 7000, -1));
    EXPECT_EQ(fake.values[10], (std::vector<std::int32_t>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(fake.values[20], (std::vector<std::int32_t>{7000, 7000})); // right -1: as left
    ASSERT_TRUE(mixer.WriteLineLevel(1, 0, 0, -1, -1)); // 0 on a one-of-many clears all
    EXPECT_EQ(fake.values[10], (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fake.values[20], (std::vector<std::int32_t>{7000, 7000}));
    // A line with its own mute switch is muted, the selection stays.
    ASSERT_TRUE(mixer.WriteLineLevel(1, 2, 0, 10, 20));
    EXPECT_EQ(fake.values[23], (std::vector<std::int32_t>{0}));
    EXPECT_EQ(fake.values[22], (std::vector<std::int32_t>{10, 20}));
    EXPECT_EQ(fake.values[10], (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0}));
    // ... unless asked for the selection itself.
    ASSERT_TRUE(mixer.WriteSelection(1, 2, 1));
    EXPECT_EQ(fake.values[10], (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1}));
    // Connection 3 does not exist.
    EXPECT_FALSE(mixer.WriteLineLevel(1, 3, 1, 0, 0));
}

TEST(MyAMixer, DevicesArePairedWithMixersByNameAtTheSamePosition)
{
    struct Case {
        std::vector<std::string> devices, mixers;
        std::vector<int> paired;
    };
    // Each result holds one mixer index per device, or -1 for none; no devices give an empty
    // result.
    const Case cases[] = {
        {{"A", "B"}, {"A", "B"}, {0, 1}},
        {{"A", "B"}, {"X", "B"}, {1, -1}}, // the first device takes the second mixer
        {{"A"}, {"B", "A"}, {-1}},
        {{"A", "B", "C"}, {"A"}, {0, -1, -1}},
        {{}, {"A"}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PairDevicesWithMixers(c.devices, c.mixers), c.paired);
}

TEST(MyAMixer, SourceNames)
{
    // Stereo-mix names are matched regardless of case and shown as "Stereo Mix", "microphone" gets
    // its capital, and "Microphone Boost" and the monitor name stay as given.
    const std::pair<std::string, std::string> cases[] = {
        {"STEREO MIX", "Stereo Mix"},     {"Wave Stereo Mixer", "Stereo Mix"},
        {"microphone", "Microphone"},     {"Microphone Boost", "Microphone Boost"},
        {"Monitor of Speakers", "Monitor of Speakers"},
    };
    for (const auto &[name, shown] : cases)
        EXPECT_EQ(ConnectionDisplayName(name), shown) << name;
}

// A destination with only each connection's type and name set, which is all DefaultConnection is
// given here.
TMixerDestination Destination(const std::vector<std::pair<std::uint32_t, std::string>> &sources)
{
    TMixerDestination d;
    for (const auto &[type, name] : sources) {
        TMixerConnection c;
        c.Line.dwComponentType = type;
        c.Line.szName = name;
        d.Connections.push_back(c);
    }
    return d;
}

TEST(MyAMixer, TheDefaultSourcePrefersWhatThePlaybackGoesTo)
{
    // Other is a type that is none of the three named ones.
    constexpr std::uint32_t A = MIXERLINE_COMPONENTTYPE_SRC_ANALOG, W = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                            U = MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, Other = 0x1003;
    struct Case {
        std::vector<std::pair<std::uint32_t, std::string>> sources;
        int expected;
    };
    // A playback-type source wins wherever it stands. Without one, the third case takes the
    // undefined-type source. Among analog sources, one named with "stereo" is taken, else the
    // last; a lone other type or no sources gives -1.
    const Case cases[] = {
        {{{A, "Stereo Mix"}, {W, "Wave"}}, 1},
        {{{A, "Mic"}, {U, "What U Hear"}, {W, "Monitor"}}, 2},
        {{{A, "Mic"}, {U, "What U Hear"}}, 1},
        {{{A, "Mic"}, {A, "Stereo Mixer"}, {A, "Line"}}, 1},
        {{{A, "Microphone"}, {A, "SumStereo"}, {A, "Line"}}, 1}, // "stereo" is found in "Stereo Mix"
        {{{A, "Mic"}, {A, "Line In"}}, 1},                       // else the last analog source
        {{{A, "abc"}}, 0},                                       // too short to be looked for: last analog
        {{{Other, "CD"}}, -1},
        {{}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultConnection(Destination(c.sources)), c.expected)
            << (c.sources.empty() ? "" : c.sources.front().second);
}

TEST(MyAMixer, VolumeScales)
{
    // Mixer levels run 0..65535 and PulseAudio's 0..0x10000 for 100 %: 32768 gives 0x8000, 7500
    // stays about 7500, and 70000 is capped at 0x10000.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0}, {65535, 0x10000}, {32768, 0x8000}, {7500, 7500}, {70000, 0x10000}};
    for (const auto &[mixer, pulse] : cases) {
        EXPECT_NEAR(MixerToPulseVolume(mixer), pulse, 1) << mixer;
        // The round trip returns the level within 1, with levels above 65535 coming back as 65535.
        EXPECT_NEAR(PulseToMixerVolume(MixerToPulseVolume(mixer)), std::min<std::uint32_t>(mixer, 65535), 1);
    }
    EXPECT_EQ(PulseToMixerVolume(0x20000), 65535u); // louder than 100 %
}

} // namespace
