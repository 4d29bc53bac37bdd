/*
 * Holds one open mixer of a TMixerService and a copy of its tree. The tree holds each destination
 * line with its controls and its source lines with theirs; it is read once when SetMixerId opens
 * the mixer and is indexed by position from then on. Level reads and writes find a line through
 * PickLine and use its first volume control and first mute control that hold one item each. A
 * source line without a mute control falls back to its destination's list control through
 * Selection and ListItemOf. Service notifications reach OnLineChange or OnControlChange with the
 * open mixer's id.
 */
#include "recording/MyAMixer.h"

#include "core/MessageTable.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsStereoMixName(const std::string &name)
{
    const std::string lower = Lower(name);
    return lower.find("stereo") != std::string::npos && lower.find("mix") != std::string::npos;
}

constexpr std::uint32_t ListClass = 0x70000000;

} // namespace

std::string ManufacturerName(std::uint16_t mid)
{
    return mid == 1 ? "Microsoft" : std::to_string(mid) + " = Unknown";
}

TAudioMixer::TAudioMixer(QObject *owner, std::unique_ptr<TMixerService> service)
    : QObject(owner), service_(service ? std::move(service) : MakePulseMixerService())
{
    // The callback captures this, so the destructor unregisters it before anything is torn down.
    // Line changes go to OnLineChange, control changes to OnControlChange, each with the open
    // mixer's id, which is -1 when none is open.
    service_->SetNotify(this, [this](bool line, std::uint32_t id) {
        const TMixerChange &handler = line ? OnLineChange : OnControlChange;
        // An unset handler drops the change.
        if (handler)
            handler(this, mixerId_, id);
    });
    mixerCount_ = service_->GetNumDevs();
    if (mixerCount_ > 0)
        SetMixerId(0);
}

TAudioMixer::~TAudioMixer()
{
    service_->SetNotify(nullptr, nullptr);
    CloseMixer();
}

void TAudioMixer::CloseMixer()
{
    // A mixerId_ of -1 means nothing is open, so Close is skipped; every cached field is reset
    // either way.
    if (mixerId_ >= 0)
        service_->Close();
    mixerId_ = -1;
    destinations_.clear();
    caps_ = TMixerCaps();
    manufacturer_.clear();
}

void TAudioMixer::SetMixerId(int value)
{
    // The count is read again: cards come and go while the program runs.
    mixerCount_ = service_->GetNumDevs();
    // An id out of range returns before CloseMixer, so the mixer already open stays open and
    // unchanged.
    if (value < 0 || value >= mixerCount_)
        return;
    // From here a failed open leaves no mixer open: mixerId_ stays -1 and the tree stays empty.
    CloseMixer();
    // A busy device may refuse once; the second try is the last.
    if (!service_->Open(value) && !service_->Open(value))
        return;
    mixerId_ = value;
    service_->GetDevCaps(caps_);
    manufacturer_ = ManufacturerName(caps_.wMid);
    ReadTree();
}

void TAudioMixer::ReadTree()
{
    // A destination or source the service cannot read is skipped, so positions in destinations_
    // and Connections count only the lines that were read; every other method indexes by those
    // positions.
    for (int d = 0; d < static_cast<int>(caps_.cDestinations); ++d) {
        TMixerDestination dest;
        if (!service_->GetDestination(d, dest.Line))
            continue;
        service_->GetLineControls(dest.Line.dwLineID, dest.Controls);
        for (int s = 0; s < static_cast<int>(dest.Line.cConnections); ++s) {
            TMixerConnection con;
            if (!service_->GetSource(d, s, con.Line))
                continue;
            service_->GetLineControls(con.Line.dwLineID, con.Controls);
            dest.Connections.push_back(std::move(con));
        }
        destinations_.push_back(std::move(dest));
    }
}

// Any negative connection selects the destination line and its controls. `controls` is set only
// when a line is returned.
const TMixerLine *TAudioMixer::PickLine(int destination, int connection, const TMixerControls **controls) const
{
    if (destination < 0 || destination >= static_cast<int>(destinations_.size()))
        return nullptr;
    const TMixerDestination &d = destinations_[static_cast<size_t>(destination)];
    if (connection < 0) {
        *controls = &d.Controls;
        return &d.Line;
    }
    if (connection >= static_cast<int>(d.Connections.size()))
        return nullptr;
    *controls = &d.Connections[static_cast<size_t>(connection)].Controls;
    return &d.Connections[static_cast<size_t>(connection)].Line;
}

int TAudioMixer::ListItemOf(const TMixerControl &control, std::uint32_t lineId, int channels) const
{
    std::vector<TMixerListItem> items;
    if (!service_->GetControlListTexts(control.dwControlID, items))
        return -1;
    // Each group of `channels` entries belongs to one item, and only the last entry of each group
    // is compared. Example: with 2 channels and texts [a0, a1, b0, b1], indices 1 and 3 are
    // checked, and a match on b returns 3, which Selection uses as the index into the control's
    // values.
    for (int i = channels - 1; i < static_cast<int>(items.size()); i += channels)
        if (items[static_cast<size_t>(i)].dwParam1 == lineId)
            return i;
    return -1;
}

bool TAudioMixer::ReadLineLevel(int destination, int connection, TLineLevel &level)
{
    const TMixerControls *controls = nullptr;
    const TMixerLine *line = PickLine(destination, connection, &controls);
    if (!line)
        return false;
    level = TLineLevel();
    bool haveVolume = false, haveMute = false;
    for (const TMixerControl &c : *controls) {
        if (haveVolume && haveMute)
            break;
        // A control with several items per channel is not a plain volume or mute, so it is passed
        // over.
        if (c.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE)
            continue;
        std::vector<std::int32_t> values;
        if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && !haveVolume) {
            if (!service_->GetControlValues(c.dwControlID, values) || values.empty())
                continue;
            level.Left = values[0];
            level.Stereo = values.size() >= 2;
            // A single value means a mono control, and Right then repeats Left.
            level.Right = level.Stereo ? values[1] : values[0];
            level.VolDisabled = (c.fdwControl & MIXERCONTROL_CONTROLF_DISABLED) != 0;
            haveVolume = true;
        } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && !haveMute) {
            if (!service_->GetControlValues(c.dwControlID, values) || values.empty())
                continue;
            level.Mute = values[0] != 0 ? 1 : 0;
            level.MuteDisabled = (c.fdwControl & MIXERCONTROL_CONTROLF_DISABLED) != 0;
            haveMute = true;
        }
    }
    // The destination line itself has no selection to fall back to. For a source, Mute then holds
    // the selection state and FromSelection is set.
    if (!haveMute && connection >= 0)
        Selection(destination, connection, -1, false, &level);
    return true;
}

bool TAudioMixer::Selection(int destination, int connection, int value, bool write, TLineLevel *level)
{
    // Callers check the indices through PickLine first; Selection itself does not.
    const TMixerDestination &d = destinations_[static_cast<size_t>(destination)];
    const std::uint32_t lineId = d.Connections[static_cast<size_t>(connection)].Line.dwLineID;
    for (const TMixerControl &c : d.Controls) {
        // Reading accepts any control of the list class, while writing accepts only a one-of-many
        // or many-of-many list. The first accepted control decides the result, and its failure is
        // not followed by a try on a later control.
        const bool list = write ? (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX ||
                                   c.dwControlType == MIXERCONTROL_CONTROLTYPE_MIXER)
                                : c.dwControlType >= ListClass;
        if (!list)
            continue;
        const int channels =
            (c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : std::max<int>(1, static_cast<int>(d.Line.cChannels));
        std::vector<std::int32_t> values;
        const int item = ListItemOf(c, lineId, channels);
        if (item < 0 || !service_->GetControlValues(c.dwControlID, values) ||
            item >= static_cast<int>(values.size()))
            return false;
        if (!write) {
            level->Mute = values[static_cast<size_t>(item)];
            level->MuteDisabled = (c.fdwControl & MIXERCONTROL_CONTROLF_DISABLED) != 0;
            level->FromSelection = true;
            return true;
        }
        // On a one-of-many control every item is cleared first, so setting 1 selects this source
        // alone. A many-of-many control keeps the other items.
        if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX)
            std::fill(values.begin(), values.end(), 0);
        values[static_cast<size_t>(item)] = value;
        return service_->SetControlValues(c.dwControlID, values);
    }
    return false;
}

bool TAudioMixer::WriteLineLevel(int destination, int connection, int mute, int left, int right)
{
    const TMixerControls *controls = nullptr;
    const TMixerLine *line = PickLine(destination, connection, &controls);
    if (!line)
        return false;
    if (right == -1)
        right = left;
    // An argument of -1 counts as already done, so its control is never written.
    bool volumeDone = left == -1, muteDone = mute == -1;
    for (const TMixerControl &c : *controls) {
        if (volumeDone && muteDone)
            break;
        if (c.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE)
            continue;
        if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && !volumeDone) {
            // Write failures are not reported; the result is true whenever the line exists.
            service_->SetControlValues(c.dwControlID, {left, right});
            volumeDone = true;
        } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && !muteDone) {
            service_->SetControlValues(c.dwControlID, {mute});
            muteDone = true;
        }
    }
    // A mute of -1 has already set muteDone, so the selection is left alone.
    if (!muteDone && connection >= 0)
        Selection(destination, connection, mute, true, nullptr);
    return true;
}

bool TAudioMixer::WriteSelection(int destination, int connection, int value)
{
    const TMixerControls *controls = nullptr;
    return connection >= 0 && PickLine(destination, connection, &controls) &&
           Selection(destination, connection, value, true, nullptr);
}

std::string TAudioMixer::CaptureDeviceOf(int destination, int connection) const
{
    const TMixerControls *controls = nullptr;
    const TMixerLine *line = PickLine(destination, connection, &controls);
    // Only source lines map to a capture device; a destination yields an empty name.
    return line && connection >= 0 ? service_->CaptureDeviceOf(line->dwLineID) : std::string();
}

std::vector<int> PairDevicesWithMixers(const std::vector<std::string> &devices,
                                       const std::vector<std::string> &mixers)
{
    std::vector<int> paired(devices.size(), -1);
    size_t pairedCount = 0, next = 0;
    // The walk ends once every device is paired or the devices run out. Example: devices [A, B, C]
    // and mixers [X, B, C] give [1, 2, -1], because the first match (k = 1) goes to the first
    // unpaired device, 0.
    for (size_t k = 0; k < mixers.size() && pairedCount < devices.size(); ++k) {
        if (k >= devices.size() || devices[k] != mixers[k])
            continue;
        // next only moves forward, so pairs go to devices in order.
        while (next < devices.size() && paired[next] != -1)
            ++next;
        if (next == devices.size())
            break;
        paired[next] = static_cast<int>(k);
        ++pairedCount;
    }
    return paired;
}

std::string ConnectionDisplayName(const std::string &name)
{
    // The comparison ignores case. Any name containing both "stereo" and "mix" counts, while the
    // microphone text must match the whole name.
    if (IsStereoMixName(name))
        return Msg(138);
    if (Lower(name) == "microphone")
        return Msg(139);
    return name;
}

int DefaultConnection(const TMixerDestination &destination)
{
    const TMixerConnections &cons = destination.Connections;
    auto firstOf = [&](std::uint32_t type) {
        for (size_t i = 0; i < cons.size(); ++i)
            if (cons[i].Line.dwComponentType == type)
                return static_cast<int>(i);
        return -1;
    };
    // A playback source wins, then an undefined one, each as the first of its type.
    for (std::uint32_t type : {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED})
        if (const int i = firstOf(type); i >= 0)
            return i;
    const std::string stereoMix = Lower(Msg(138));
    int lastAnalog = -1;
    for (size_t i = 0; i < cons.size(); ++i) {
        if (cons[i].Line.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_ANALOG)
            continue;
        const std::string lower = Lower(cons[i].Line.szName);
        // A name of three characters or less leaves nothing to look for.
        if (IsStereoMixName(lower) || (lower.size() > 3 && stereoMix.find(lower.substr(3)) != std::string::npos))
            return static_cast<int>(i);
        lastAnalog = static_cast<int>(i);
    }
    // This is the last analog source when none qualified, and -1 when there is none.
    return lastAnalog;
}
