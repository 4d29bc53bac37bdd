/*
 * Presents the PulseAudio server's cards, sinks and sources through the mixer interface. Each
 * query reads the server through a threaded main loop whose callbacks fill plain structs, and
 * Groups turns that reading into mixers. Open picks one group, and Build lays out its
 * destinations, source lines and controls in two maps keyed by id; their device pointers point
 * into group_'s vectors, so group_ must stay untouched while the maps hold them. Volume and mute
 * are never cached: every get or set is a fresh request to the server. Subscribed sink, source and
 * card events arrive on the server thread, are matched against the line table under tableLock_,
 * and are posted to the notify context's thread.
 */
#include "platform/MixerService.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

// Rounds to nearest by adding half the divisor. With PA_VOLUME_NORM at 0x10000, 65535 gives
// (65535*65536+32767)/65535 = 65536 (100 %), and 0 gives 0. Inputs above 65535 are capped first,
// and the product is formed in 64 bits so it cannot overflow.
std::uint32_t MixerToPulseVolume(std::uint32_t value)
{
    const std::uint64_t v = std::min<std::uint32_t>(value, 65535);
    return static_cast<std::uint32_t>((v * PA_VOLUME_NORM + 32767) / 65535);
}

// Scales the other way with the same rounding, capping anything above PA_VOLUME_NORM. 100 % gives
// (65536*65535+32768)/65536 = 65535, and 150 % (98304) reads as 65535 too.
std::uint32_t PulseToMixerVolume(std::uint32_t volume)
{
    const std::uint64_t v = std::min<std::uint32_t>(volume, PA_VOLUME_NORM);
    return static_cast<std::uint32_t>((v * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

namespace {

// Upper bound for waiting on the connection and on each single request; past it the wait counts as
// failed.
constexpr int ServerTimeoutMs = 3000;
// Card index of devices that belong to no card; it is also the card key of the server's own group.
constexpr std::uint32_t NoCard = PA_INVALID_INDEX;

// A sink or source of the server as last read.
struct TPulseDevice {
    bool sink = false;
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    std::uint32_t card = NoCard;
    // Set for a source that is a sink's monitor.
    bool monitor = false;
    // Channel count from the device's channel map; it sets how many volume values are read and
    // written.
    std::uint8_t channels = 2;
};

struct TPulseCard {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
};

// One full reading of the server by ReadServer; defaultSource is later matched by name against
// sources.
struct TServerState {
    std::string serverName;
    std::string defaultSource;
    std::vector<TPulseCard> cards;
    std::vector<TPulseDevice> sinks;
    std::vector<TPulseDevice> sources;
};

// A mixer: a card, or the server for what belongs to none.
struct TGroup {
    std::uint32_t card = NoCard;
    std::string name;    // stable key for the selection
    std::string product; // what the user is shown
    std::vector<TPulseDevice> sinks;
    std::vector<TPulseDevice> sources;
};

enum class TControlKind { Volume, Mute, Select };

// Table entry for one control id: the control as reported, how its values are read and written,
// and its line. lineId lets the list texts recover the destination index.
struct TControlRef {
    TMixerControl control;
    TControlKind kind = TControlKind::Volume;
    const TPulseDevice *device = nullptr; // volume and mute
    std::uint32_t lineId = 0;
};

// Table entry for one line id. controls holds its control ids in the order added, so on level
// lines the volume control comes first; device is null on the recording destination.
struct TLineRef {
    TMixerLine line;
    std::vector<std::uint32_t> controls; // ids
    const TPulseDevice *device = nullptr;
};

// Destination ids sit at the top of the range, while source ids pack destination and source into
// two 16-bit halves. Destination 1 is 0xFFFF0001 and its source 2 is 0x00010002.
std::uint32_t DestinationLineId(int d) { return 0xFFFF0000u + static_cast<std::uint32_t>(d); }
std::uint32_t SourceLineId(int d, int s) { return (static_cast<std::uint32_t>(d) << 16) | static_cast<std::uint32_t>(s); }

std::uint32_t SourceComponentType(const TPulseDevice &source)
{
    if (source.monitor)
        return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    return source.card != NoCard ? MIXERLINE_COMPONENTTYPE_SRC_ANALOG : MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

// Owns one server connection for its whole life: the constructor connects and the destructor
// disconnects. With no server every request fails at Ready, so the counts come out as zero and -1.
class TPulseMixerService : public TMixerService {
public:
    TPulseMixerService() { Connect(); }
    ~TPulseMixerService() override { Disconnect(); }

    // Counts the non-empty groups of a fresh reading; the count matches Open's numbering only
    // while the server's devices stay the same.
    int GetNumDevs() override
    {
        TServerState state;
        if (!ReadServer(state))
            return 0;
        return static_cast<int>(Groups(state).size());
    }

    bool Open(int mixer) override
    {
        // Closes first, so a failed open leaves no mixer open.
        Close();
        if (!ReadServer(state_))
            return false;
        std::vector<TGroup> groups = Groups(state_);
        if (mixer < 0 || mixer >= static_cast<int>(groups.size()))
            return false;
        // The group is moved into group_ before Build runs, so the device pointers Build stores
        // point into group_ itself and not into the local vector that dies on return.
        group_ = std::move(groups[static_cast<size_t>(mixer)]);
        open_ = true;
        Build();
        return true;
    }

    void Close() override
    {
        // Runs under tableLock_ because Event walks lines_ and their device pointers on the server
        // thread; clearing the tables together with group_ leaves no pointer into freed devices.
        std::lock_guard<std::mutex> guard(tableLock_);
        open_ = false;
        lines_.clear();
        controls_.clear();
        group_ = TGroup();
    }

    bool GetDevCaps(TMixerCaps &caps) override
    {
        if (!open_)
            return false;
        caps = TMixerCaps();
        caps.szPname = group_.product;
        // The driver version reported is the PulseAudio protocol version the code was built with.
        caps.vDriverVersion = PA_PROTOCOL_VERSION;
        caps.cDestinations = static_cast<std::uint32_t>(destinations_);
        return true;
    }

    bool GetDestination(int destination, TMixerLine &line) override
    {
        return FindLine(DestinationLineId(destination), line);
    }

    bool GetSource(int destination, int source, TMixerLine &line) override
    {
        // A negative source would be cast into the high half of the id and could collide with
        // other ids, so it is refused.
        return source >= 0 && FindLine(SourceLineId(destination, source), line);
    }

    bool GetLineControls(std::uint32_t lineId, std::vector<TMixerControl> &controls) override
    {
        auto it = lines_.find(lineId);
        if (!open_ || it == lines_.end())
            return false;
        controls.clear();
        // Every id in a line's list exists in controls_, because AddControl adds both together.
        for (std::uint32_t id : it->second.controls)
            controls.push_back(controls_.at(id).control);
        return true;
    }

    bool GetControlValues(std::uint32_t controlId, std::vector<std::int32_t> &values) override
    {
        auto it = controls_.find(controlId);
        if (!open_ || it == controls_.end())
            return false;
        const TControlRef &ref = it->second;
        values.clear();
        // The selection is not read from the server; it is the per-mixer choice from Selected,
        // given as one value per source in source order, with 1 on the selected one.
        if (ref.kind == TControlKind::Select) {
            const std::string selected = Selected();
            for (const TPulseDevice &s : group_.sources)
                values.push_back(s.name == selected ? 1 : 0);
            return true;
        }
        pa_cvolume volume{};
        bool mute = false;
        // Levels are read fresh from the server by device name, so a device that has vanished
        // fails the call.
        if (!ReadLevel(*ref.device, volume, mute))
            return false;
        if (ref.kind == TControlKind::Mute) {
            values.push_back(mute ? 1 : 0);
            return true;
        }
        // One value per channel the server reports, each scaled to 0..65535.
        for (std::uint8_t c = 0; c < volume.channels; ++c)
            values.push_back(static_cast<std::int32_t>(PulseToMixerVolume(volume.values[c])));
        return true;
    }

    bool GetControlListTexts(std::uint32_t controlId, std::vector<TMixerListItem> &items) override
    {
        auto it = controls_.find(controlId);
        if (!open_ || it == controls_.end() || it->second.kind != TControlKind::Select)
            return false;
        items.clear();
        // The select control sits on the recording destination, whose id is DestinationLineId(d),
        // so subtracting DestinationLineId(0) recovers d. With two sinks, d is 2.
        const int d = static_cast<int>(it->second.lineId - DestinationLineId(0));
        for (size_t s = 0; s < group_.sources.size(); ++s)
            items.push_back({SourceLineId(d, static_cast<int>(s)), 0, group_.sources[s].description});
        return true;
    }

    bool SetControlValues(std::uint32_t controlId, const std::vector<std::int32_t> &values) override
    {
        auto it = controls_.find(controlId);
        // values[0] is read below, so an empty vector is refused here.
        if (!open_ || it == controls_.end() || values.empty())
            return false;
        const TControlRef &ref = it->second;
        switch (ref.kind) {
        case TControlKind::Select: return Select(values);
        case TControlKind::Mute: return WriteMute(*ref.device, values[0] != 0);
        case TControlKind::Volume: return WriteVolume(*ref.device, values);
        }
        return false;
    }

    // The index counts the same non-empty groups as Open does, so it can be passed straight to
    // Open while the server is unchanged.
    int PreferredMixer() override
    {
        TServerState state;
        if (!ReadServer(state))
            return -1;
        const std::vector<TGroup> groups = Groups(state);
        for (size_t g = 0; g < groups.size(); ++g)
            for (const TPulseDevice &s : groups[g].sources)
                if (s.name == state.defaultSource)
                    return static_cast<int>(g);
        return -1;
    }

    std::string CaptureDeviceOf(std::uint32_t lineId) override
    {
        auto it = lines_.find(lineId);
        // Only source lines have a capture device: the recording destination has no device, and
        // playback lines are sinks.
        if (!open_ || it == lines_.end() || !it->second.device || it->second.device->sink)
            return {};
        return it->second.device->name;
    }

    void SetNotify(QObject *context, std::function<void(bool line, std::uint32_t id)> notify) override
    {
        // Held because Post reads these fields on the server thread.
        std::lock_guard<std::mutex> guard(notifyLock_);
        notifyContext_ = context;
        notify_ = std::move(notify);
    }

private:
    // --- server connection -------------------------------------------------

    void Connect()
    {
        // The threaded main loop runs the server callbacks on its own thread; from here on,
        // everything touching context_ holds the loop's lock.
        loop_ = pa_threaded_mainloop_new();
        if (!loop_ || pa_threaded_mainloop_start(loop_) < 0)
            return;
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Orvane mixer");
        if (context_) {
            // Wakes any thread waiting on the loop whenever the connection state changes.
            pa_context_set_state_callback(context_, [](pa_context *, void *loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
            }, loop_);
            // A null server means the default one; PA_CONTEXT_NOAUTOSPAWN keeps the call from
            // starting a server when none runs.
            if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0)
                WaitReady();
        }
        // Without a ready connection no events are subscribed, and every later request fails at
        // Ready.
        if (Ready()) {
            pa_context_set_subscribe_callback(context_, OnEvent, this);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE |
                                                                  PA_SUBSCRIPTION_MASK_CARD);
            // The subscribe operation is not waited for; only its reference is dropped.
            if (pa_operation *op = pa_context_subscribe(context_, mask, nullptr, nullptr))
                pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

    // With the loop locked: waits for the connection, at most ServerTimeoutMs.
    void WaitReady()
    {
        // Releases the lock while sleeping so the loop thread can advance the connection. The wait
        // ends on ready, on a failed or terminated state, or at the deadline.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerTimeoutMs);
        while (pa_context_get_state(context_) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && std::chrono::steady_clock::now() < end) {
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pa_threaded_mainloop_lock(loop_);
        }
    }

    bool Ready() const { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; }

    void Disconnect()
    {
        // Stops the loop thread first, so no callback runs while the context is disconnected and
        // freed.
        if (!loop_)
            return;
        pa_threaded_mainloop_stop(loop_);
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        context_ = nullptr;
    }

    // With the loop locked: waits for `op` to complete, at most ServerTimeoutMs.
    bool Finish(pa_operation *op)
    {
        // A null operation means the request could not be sent.
        if (!op)
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerTimeoutMs);
        // Polls with the lock released between checks, so the loop thread can deliver the reply
        // and run the callback before the state turns to done.
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && Ready() &&
               std::chrono::steady_clock::now() < end) {
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pa_threaded_mainloop_lock(loop_);
        }
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        // An operation still running at the deadline, or one left behind by a dropped connection,
        // is cancelled so its callback cannot later write into the caller's stack variables.
        if (!done)
            pa_operation_cancel(op);
        pa_operation_unref(op);
        return done;
    }

    // Runs `start` (which issues one request) and waits for its answer.
    bool Request(const std::function<pa_operation *()> &start)
    {
        // With no loop, the connection never started.
        if (!loop_)
            return false;
        pa_threaded_mainloop_lock(loop_);
        // start is only called on a ready connection, with the loop locked as the library
        // requires.
        const bool ok = Ready() && Finish(start());
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    static TPulseDevice DeviceOf(const pa_sink_info &i)
    {
        // Null names and descriptions from the server become empty strings.
        return {true, i.index, i.name ? i.name : "", i.description ? i.description : "", i.card, false,
                i.channel_map.channels};
    }
    static TPulseDevice DeviceOf(const pa_source_info &i)
    {
        // A source is a monitor when it names the sink it monitors.
        return {false, i.index, i.name ? i.name : "", i.description ? i.description : "", i.card,
                i.monitor_of_sink != PA_INVALID_INDEX, i.channel_map.channels};
    }

    bool ReadServer(TServerState &state)
    {
        // Reset first, so a failed read leaves only what the requests before the failure filled
        // in.
        state = TServerState();
        // Makes four requests in turn and stops at the first failure: server info, then cards,
        // sinks and sources. List callbacks run once per item and once more with eol set, and that
        // last call is skipped.
        return Request([&] {
            return pa_context_get_server_info(context_, [](pa_context *, const pa_server_info *i, void *s) {
                auto *st = static_cast<TServerState *>(s);
                if (i) {
                    st->serverName = i->server_name ? i->server_name : "";
                    st->defaultSource = i->default_source_name ? i->default_source_name : "";
                }
            }, &state);
        }) && Request([&] {
            return pa_context_get_card_info_list(context_, [](pa_context *, const pa_card_info *i, int eol, void *s) {
                if (eol == 0 && i)
                    static_cast<TServerState *>(s)->cards.push_back(
                        {i->index, i->name ? i->name : "",
                         pa_proplist_gets(i->proplist, "device.description")
                             ? pa_proplist_gets(i->proplist, "device.description")
                             : (i->name ? i->name : "")});
            }, &state);
        }) && Request([&] {
            return pa_context_get_sink_info_list(context_, [](pa_context *, const pa_sink_info *i, int eol, void *s) {
                if (eol == 0 && i)
                    static_cast<TServerState *>(s)->sinks.push_back(DeviceOf(*i));
            }, &state);
        }) && Request([&] {
            return pa_context_get_source_info_list(context_, [](pa_context *, const pa_source_info *i, int eol, void *s) {
                if (eol == 0 && i)
                    static_cast<TServerState *>(s)->sources.push_back(DeviceOf(*i));
            }, &state);
        });
    }

    // Cards in the server's order, then the server's own group; groups
    // without any sink or source are left out.
    static std::vector<TGroup> Groups(const TServerState &state)
    {
        std::vector<TGroup> groups;
        // Cards come first in server order and the server's own group is appended last, so back()
        // is always that group.
        for (const TPulseCard &card : state.cards)
            groups.push_back({card.index, card.name, card.description, {}, {}});
        groups.push_back({NoCard, "", state.serverName.empty() ? "Sound server" : state.serverName, {}, {}});
        // Devices with NoCard, and devices whose card is not among the listed cards, fall to the
        // server's group.
        auto groupOf = [&](std::uint32_t card) -> TGroup & {
            for (TGroup &g : groups)
                if (g.card == card)
                    return g;
            return groups.back();
        };
        for (const TPulseDevice &d : state.sinks)
            groupOf(d.card).sinks.push_back(d);
        for (const TPulseDevice &d : state.sources)
            groupOf(d.card).sources.push_back(d);
        // Empty groups are dropped only after every device is assigned, so mixer indexes count
        // only groups that hold a device.
        groups.erase(std::remove_if(groups.begin(), groups.end(),
                                    [](const TGroup &g) { return g.sinks.empty() && g.sources.empty(); }),
                     groups.end());
        return groups;
    }

    // --- the open mixer's lines and controls -------------------------------

    void Build()
    {
        // Rebuilt under tableLock_ because the server thread reads lines_. Control ids restart at
        // 1 on each Build, so ids from a previously opened mixer no longer hold.
        std::lock_guard<std::mutex> guard(tableLock_);
        lines_.clear();
        controls_.clear();
        nextControl_ = 1;
        int d = 0;
        for (const TPulseDevice &sink : group_.sinks) {
            TLineRef &ref = AddLine(DestinationLineId(d), d, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, sink);
            ref.line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEOUT;
            AddLevelControls(ref, sink);
            ++d;
        }
        if (!group_.sources.empty()) {
            // A local used only for the line's name and channel count; AddLine stores its address,
            // so device is reset to null right after, before the local goes away.
            TPulseDevice recording;
            recording.description = "Recording";
            recording.channels = 2;
            TLineRef &ref = AddLine(DestinationLineId(d), d, 0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, recording);
            ref.device = nullptr;
            ref.line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
            ref.line.cConnections = static_cast<std::uint32_t>(group_.sources.size());
            TMixerControl mux;
            mux.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
            mux.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
            mux.cMultipleItems = ref.line.cConnections;
            mux.szShortName = mux.szName = "Recording Source";
            // Items are numbered 0 to count-1, one step each.
            mux.lMaximum = static_cast<std::int32_t>(mux.cMultipleItems) - 1;
            mux.cSteps = mux.cMultipleItems;
            // The selection control is the recording line's only control.
            AddControl(ref, mux, TControlKind::Select, nullptr);
            for (size_t s = 0; s < group_.sources.size(); ++s) {
                const TPulseDevice &source = group_.sources[s];
                TLineRef &src = AddLine(SourceLineId(d, static_cast<int>(s)), d, static_cast<int>(s),
                                        SourceComponentType(source), source);
                AddLevelControls(src, source);
            }
            ++d;
        }
        destinations_ = d;
    }

    TLineRef &AddLine(std::uint32_t id, int d, int s, std::uint32_t type, const TPulseDevice &device)
    {
        // operator[] creates the entry and returns a reference that stays valid, since std::map
        // does not move its elements when others are added.
        TLineRef &ref = lines_[id];
        // The pointed-to device must outlive the entry; Build passes elements of group_'s vectors.
        ref.device = &device;
        ref.line.dwDestination = static_cast<std::uint32_t>(d);
        ref.line.dwSource = static_cast<std::uint32_t>(s);
        ref.line.dwLineID = id;
        ref.line.fdwLine = 1; // active
        ref.line.dwComponentType = type;
        ref.line.cChannels = device.channels;
        ref.line.szName = device.description;
        // Short names are cut to at most 15 characters.
        ref.line.szShortName = device.description.substr(0, 15);
        ref.line.Target.szPname = group_.product;
        return ref;
    }

    void AddLevelControls(TLineRef &ref, const TPulseDevice &device)
    {
        TMixerControl volume;
        volume.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        volume.szShortName = volume.szName = "Volume";
        // The control's scale is 0..65535, converted to server volume on each write.
        volume.lMaximum = 65535;
        volume.cSteps = 65536;
        AddControl(ref, volume, TControlKind::Volume, &device);
        TMixerControl mute;
        mute.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
        mute.szShortName = mute.szName = "Mute";
        mute.lMaximum = 1;
        mute.cSteps = 2;
        AddControl(ref, mute, TControlKind::Mute, &device);
    }

    // Takes the next id, appends it to the line's list, and keeps cControls equal to that list's
    // length.
    void AddControl(TLineRef &line, TMixerControl control, TControlKind kind, const TPulseDevice *device)
    {
        control.dwControlID = nextControl_++;
        line.controls.push_back(control.dwControlID);
        line.line.cControls = static_cast<std::uint32_t>(line.controls.size());
        controls_[control.dwControlID] = {control, kind, device, line.line.dwLineID};
    }

    bool FindLine(std::uint32_t id, TMixerLine &line)
    {
        auto it = lines_.find(id);
        if (!open_ || it == lines_.end())
            return false;
        line = it->second.line;
        return true;
    }

    // --- values ------------------------------------------------------------

    struct TLevel {
        // found stays false unless the callback saw the device, which tells a missing device apart
        // from one that reads silent and unmuted.
        pa_cvolume volume{};
        bool mute = false;
        bool found = false;
    };

    bool ReadLevel(const TPulseDevice &device, pa_cvolume &volume, bool &mute)
    {
        TLevel level;
        // The callbacks write into the local level on the loop thread while Request waits for the
        // answer.
        const bool ok = Request([&] {
            if (device.sink)
                return pa_context_get_sink_info_by_name(context_, device.name.c_str(),
                    [](pa_context *, const pa_sink_info *i, int eol, void *l) {
                        if (eol == 0 && i)
                            *static_cast<TLevel *>(l) = {i->volume, i->mute != 0, true};
                    }, &level);
            return pa_context_get_source_info_by_name(context_, device.name.c_str(),
                [](pa_context *, const pa_source_info *i, int eol, void *l) {
                    if (eol == 0 && i)
                        *static_cast<TLevel *>(l) = {i->volume, i->mute != 0, true};
                }, &level);
        });
        volume = level.volume;
        mute = level.mute;
        // Success needs both a completed request and an actual reply for the device.
        return ok && level.found;
    }

    // Success callback of the set requests: it stores whether the server applied the change.
    static void OnSuccess(pa_context *, int success, void *result) { *static_cast<bool *>(result) = success != 0; }

    bool WriteMute(const TPulseDevice &device, bool mute)
    {
        bool success = false;
        // Both the request and the server's own success flag must hold.
        return Request([&] {
            return device.sink
                       ? pa_context_set_sink_mute_by_name(context_, device.name.c_str(), mute, OnSuccess, &success)
                       : pa_context_set_source_mute_by_name(context_, device.name.c_str(), mute, OnSuccess, &success);
        }) && success;
    }

    bool WriteVolume(const TPulseDevice &device, const std::vector<std::int32_t> &values)
    {
        pa_cvolume volume{};
        // Writes as many channels as the device had when last read.
        volume.channels = device.channels;
        for (std::uint8_t c = 0; c < volume.channels; ++c) {
            // When there are fewer values than channels, the last value repeats: {30000} on a
            // two-channel device sets both channels to 30000. values is never empty here, since
            // SetControlValues refuses that.
            const std::int32_t v = values[std::min<size_t>(c, values.size() - 1)];
            // Negative values clamp to 0 before conversion.
            volume.values[c] = MixerToPulseVolume(static_cast<std::uint32_t>(std::clamp(v, 0, 65535)));
        }
        bool success = false;
        return Request([&] {
            return device.sink
                       ? pa_context_set_sink_volume_by_name(context_, device.name.c_str(), &volume, OnSuccess, &success)
                       : pa_context_set_source_volume_by_name(context_, device.name.c_str(), &volume, OnSuccess,
                                                              &success);
        }) && success;
    }

    // The selected source of the open mixer: the one chosen last, else the
    // server's default source when it is here, else the first.
    std::string Selected()
    {
        // Choices are kept per mixer name, so they survive Close and reopening the same mixer; a
        // chosen source that is no longer present is passed over.
        auto it = selection_.find(group_.name);
        if (it != selection_.end())
            for (const TPulseDevice &s : group_.sources)
                if (s.name == it->second)
                    return s.name;
        for (const TPulseDevice &s : group_.sources)
            if (s.name == state_.defaultSource)
                return s.name;
        return group_.sources.empty() ? std::string() : group_.sources.front().name;
    }

    // One item set selects it; none set leaves nothing selected.
    bool Select(const std::vector<std::int32_t> &values)
    {
        std::string chosen;
        // The first nonzero value wins; values beyond the source count are ignored.
        for (size_t s = 0; s < values.size() && s < group_.sources.size(); ++s)
            if (values[s] != 0) {
                chosen = group_.sources[s].name;
                break;
            }
        // The choice is stored even when it is empty.
        selection_[group_.name] = chosen;
        // Every select control is reported as changed.
        if (notifyContext_) {
            for (const auto &[id, ref] : controls_)
                if (ref.kind == TControlKind::Select)
                    Post(false, id);
        }
        // Selecting never touches the server, so it cannot fail.
        return true;
    }

    // --- notifications -----------------------------------------------------

    static void OnEvent(pa_context *, pa_subscription_event_type_t type, std::uint32_t index, void *self)
    {
        // self is the service that Connect registered.
        static_cast<TPulseMixerService *>(self)->Event(type, index);
    }

    // On the server connection's thread.
    void Event(pa_subscription_event_type_t type, std::uint32_t index)
    {
        // Splits the event into what changed (sink, source or card) and how it changed (new,
        // change or remove).
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        std::uint32_t lineId = 0, controlId = 0;
        {
            std::lock_guard<std::mutex> guard(tableLock_);
            // Finds the line whose device has the event's index and the event's kind. lineId
            // becomes that line, and controlId its first control, which is the volume on level
            // lines; with no match both stay 0.
            for (const auto &[id, ref] : lines_) {
                if (!ref.device || ref.device->index != index ||
                    ref.device->sink != (facility == PA_SUBSCRIPTION_EVENT_SINK))
                    continue;
                lineId = id;
                if (!ref.controls.empty())
                    controlId = ref.controls.front();
            }
        }
        // A level change on a sink or source is reported as a control change. New and removed
        // devices, and any card event, are reported as a line change.
        if (kind == PA_SUBSCRIPTION_EVENT_CHANGE && facility != PA_SUBSCRIPTION_EVENT_CARD)
            Post(false, controlId);
        else
            Post(true, lineId);
    }

    void Post(bool line, std::uint32_t id)
    {
        // Locked because Select and the server thread both call this.
        std::lock_guard<std::mutex> guard(notifyLock_);
        if (!notifyContext_ || !notify_)
            return;
        // The callback is copied into the posted lambda, which runs on the context's thread. The
        // QPointer turns null when the context object is destroyed, and then nothing is posted.
        QMetaObject::invokeMethod(notifyContext_.data(), [notify = notify_, line, id] { notify(line, id); },
                                  Qt::QueuedConnection);
    }

    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    // True between a successful Open and Close; every query checks it.
    bool open_ = false;
    // The reading taken at Open; afterwards only defaultSource is used, by Selected.
    TServerState state_;
    TGroup group_;
    int destinations_ = 0;
    std::uint32_t nextControl_ = 1;
    std::map<std::uint32_t, TLineRef> lines_;
    std::map<std::uint32_t, TControlRef> controls_;
    std::mutex tableLock_; // the server's thread looks lines up for its events
    std::map<std::string, std::string> selection_; // mixer -> chosen source
    std::mutex notifyLock_;
    QPointer<QObject> notifyContext_;
    std::function<void(bool, std::uint32_t)> notify_;
};

} // namespace

// The only way to obtain the service, since the class sits in an unnamed namespace.
std::unique_ptr<TMixerService> MakePulseMixerService() { return std::make_unique<TPulseMixerService>(); }
