#pragma once
// The sound card mixers as the recorder sees them, on the PulseAudio server:
// every card is a mixer (sources and sinks without a card share one more,
// named after the server). A mixer has one playback destination per sink and
// one recording destination whose source lines are the mixer's capture
// sources: a sink's monitor ("what the computer plays") is the wave-output
// source, a card's own inputs are analog, other sources undefined. Lines
// carry volume and mute; the recording destination carries a one-of-many
// selection of its sources, kept here, which the recorder captures from.
// Changes on the server are reported as line and control changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;
constexpr std::uint32_t MIXERCONTROL_CONTROLF_UNIFORM = 1;
constexpr std::uint32_t MIXERCONTROL_CONTROLF_MULTIPLE = 2;
constexpr std::uint32_t MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;
constexpr std::uint32_t MIXERLINE_TARGETTYPE_UNDEFINED = 0;
constexpr std::uint32_t MIXERLINE_TARGETTYPE_WAVEOUT = 1;
constexpr std::uint32_t MIXERLINE_TARGETTYPE_WAVEIN = 2;

struct TMixerCaps {
    std::uint16_t wMid = 0;
    std::uint16_t wPid = 0;
    std::uint32_t vDriverVersion = 0;
    std::string szPname;
    std::uint32_t cDestinations = 0;
};

struct TMixerLineTarget {
    std::uint32_t dwType = MIXERLINE_TARGETTYPE_UNDEFINED;
    std::uint32_t dwDeviceID = 0;
    std::uint16_t wMid = 0;
    std::uint16_t wPid = 0;
    std::uint32_t vDriverVersion = 0;
    std::string szPname;
};

struct TMixerLine {
    std::uint32_t dwDestination = 0;
    std::uint32_t dwSource = 0;
    std::uint32_t dwLineID = 0;
    std::uint32_t fdwLine = 0;
    std::uint32_t dwUser = 0;
    std::uint32_t dwComponentType = 0;
    std::uint32_t cChannels = 0;
    std::uint32_t cConnections = 0;
    std::uint32_t cControls = 0;
    std::string szShortName;
    std::string szName;
    TMixerLineTarget Target;
};

struct TMixerControl {
    std::uint32_t dwControlID = 0;
    std::uint32_t dwControlType = 0;
    std::uint32_t fdwControl = 0;
    std::uint32_t cMultipleItems = 0;
    std::string szShortName;
    std::string szName;
    std::int32_t lMinimum = 0;
    std::int32_t lMaximum = 0;
    std::uint32_t cSteps = 0;
};

// One entry of a list control: the line it stands for and its name.
struct TMixerListItem {
    std::uint32_t dwParam1 = 0; // line id
    std::uint32_t dwParam2 = 0;
    std::string szName;
};

// The mixer functions. Every call but the counting ones works on the open
// mixer and returns false when there is none or the item does not exist.
class TMixerService {
public:
    virtual ~TMixerService() = default;
    virtual int GetNumDevs() = 0;
    virtual bool Open(int mixer) = 0;
    virtual void Close() = 0;
    virtual bool GetDevCaps(TMixerCaps &caps) = 0;
    virtual bool GetDestination(int destination, TMixerLine &line) = 0;
    virtual bool GetSource(int destination, int source, TMixerLine &line) = 0;
    virtual bool GetLineControls(std::uint32_t lineId, std::vector<TMixerControl> &controls) = 0;
    // Values of a control: one per channel, or one per list item (a uniform
    // control has one channel).
    virtual bool GetControlValues(std::uint32_t controlId, std::vector<std::int32_t> &values) = 0;
    virtual bool GetControlListTexts(std::uint32_t controlId, std::vector<TMixerListItem> &items) = 0;
    virtual bool SetControlValues(std::uint32_t controlId, const std::vector<std::int32_t> &values) = 0;
    // The mixer the user prefers for recording (the one holding the
    // server's default source); -1 when none.
    virtual int PreferredMixer() = 0;
    // The capture device (server name) a source line stands for; empty for
    // other lines.
    virtual std::string CaptureDeviceOf(std::uint32_t lineId) = 0;
    // Line (true) and control (false) changes with the line or control id,
    // reported on `context`'s thread.
    virtual void SetNotify(QObject *context, std::function<void(bool line, std::uint32_t id)> notify) = 0;
};

// Volumes of the mixer scale (0 to 65535) and of the sound server (0 up to
// 100 %, and above); louder than 100 % reads as the top of the scale.
std::uint32_t MixerToPulseVolume(std::uint32_t value);
std::uint32_t PulseToMixerVolume(std::uint32_t volume);

// The service on the sound server PULSE_SERVER (or the user's) names. With
// no server there are no mixers.
std::unique_ptr<TMixerService> MakePulseMixerService();
