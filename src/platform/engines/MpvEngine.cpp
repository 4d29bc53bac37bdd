// The media engine on libmpv, built as a plug-in library of its own: one mpv
// handle per engine, its events turned into the control's.

#include "platform/MediaEngine.h"

#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {

// Lowers ASCII letters only; every other byte, including UTF-8 sequences, passes unchanged, so
// "ICY-Title" becomes "icy-title".
std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// True only for a flag-format value that is nonzero; every other format reads as false.
bool FlagOf(const mpv_event_property &p) { return p.format == MPV_FORMAT_FLAG && *static_cast<int *>(p.data); }
// Any format other than double reads as 0.
double DoubleOf(const mpv_event_property &p) { return p.format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p.data) : 0; }
int IntOf(const mpv_event_property &p)
{
    // Any format other than int64 reads as 0.
    return p.format == MPV_FORMAT_INT64 ? static_cast<int>(*static_cast<int64_t *>(p.data)) : 0;
}

// Only string values are kept, under lower-cased keys. A null node or a node that is not a map
// gives an empty map. Keys that differ only in case collide, and the later one wins:
// {"Title":"A","title":"B"} gives title=B.
std::map<std::string, std::string> TagsOf(const mpv_node *node)
{
    std::map<std::string, std::string> tags;
    if (!node || node->format != MPV_FORMAT_NODE_MAP)
        return tags;
    const mpv_node_list *list = node->u.list;
    for (int i = 0; i < list->num; ++i)
        if (list->values[i].format == MPV_FORMAT_STRING)
            tags[Lower(list->keys[i])] = list->values[i].u.string;
    return tags;
}

// Wraps one mpv handle. Playback commands and property writes are asynchronous with reply id 0, so
// their outcome only shows in later events. Reads are synchronous. clip_ follows the observed
// properties and is refilled on each file-loaded event.
class TMpvEngine : public TMediaEngine {
public:
    explicit TMpvEngine(const TMediaEngineOptions &options);
    ~TMpvEngine() override;

    void SetWakeup(std::function<void()> wakeup) override;
    bool NextEvent(TEngineEvent &event) override;
    const TClipProperties &Clip() const override { return clip_; }
    void ResetClip() override;
    void SetVideoWindow(unsigned long long window) override;
    void SetUnscaled(bool value) override { SetFlag("video-unscaled", value); }
    void Load(const std::string &address) override { Command({"loadfile", address.c_str(), "replace"}); }
    void Stop() override { Command({"stop"}); }
    void SetPaused(bool value) override { SetFlag("pause", value); }
    void SetMute(bool value) override { SetFlag("mute", value); }
    void SetVolume(double amplitude) override;
    void SetBalance(double balance) override;
    double Position() const override { return GetDouble("time-pos"); }
    void Seek(double seconds) override { SetDouble("time-pos", seconds); }
    bool HasEntry(int step) const override;
    void StepEntry(int step) override { Command({step > 0 ? "playlist-next" : "playlist-prev"}); }
    double ArrivalRate() const override { return static_cast<double>(GetInt("cache-speed")); }

private:
    void Translate(const mpv_event &from, TEngineEvent &to);
    void ReadClip();
    void PropertyChanged(const mpv_event_property &p, TEngineEvent &to);
    // Any failed read, such as a property unavailable while nothing is loaded, gives 0, so 0
    // cannot be told apart from missing.
    double GetDouble(const char *name) const
    {
        double value = 0;
        return mpv_get_property(mpv_, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : 0;
    }
    long long GetInt(const char *name) const
    {
        int64_t value = 0;
        return mpv_get_property(mpv_, name, MPV_FORMAT_INT64, &value) >= 0 ? value : 0;
    }
    void SetFlag(const char *name, bool value)
    {
        int flag = value ? 1 : 0;
        mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_FLAG, &flag);
    }
    void SetDouble(const char *name, double value) { mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_DOUBLE, &value); }
    void Command(std::initializer_list<const char *> args)
    {
        // mpv_command_async takes a NULL-terminated argument array, hence the extra element.
        std::vector<const char *> argv(args);
        argv.push_back(nullptr);
        mpv_command_async(mpv_, 0, argv.data());
    }

    // Created by the constructor and destroyed by the destructor; every other method relies on it
    // being set.
    mpv_handle *mpv_ = nullptr;
    std::function<void()> wakeup_;
    // Changed only by translating events in NextEvent and by ResetClip; Clip returns a reference
    // to it.
    TClipProperties clip_;
    // Starts at 0, so a first SetBalance(0) sends nothing.
    double appliedBalance_ = 0;
};

TMpvEngine::TMpvEngine(const TMediaEngineOptions &options)
{
    // Options must be set between mpv_create and mpv_initialize.
    mpv_ = mpv_create();
    if (!mpv_)
        throw std::runtime_error("the media engine could not be created");
    // A refused option destroys the handle before throwing, because a throwing constructor never
    // runs the destructor.
    const auto set = [this](const char *name, const std::string &value) {
        if (mpv_set_option_string(mpv_, name, value.c_str()) < 0) {
            mpv_terminate_destroy(mpv_);
            throw std::runtime_error(std::string("media engine option refused: ") + name + "=" + value);
        }
    };
    // Nothing from the user's own mpv set-up, no scripts, no terminal.
    for (const char *off : {"config", "terminal", "ytdl", "load-scripts", "osc", "load-stats-overlay",
                            "load-osd-console", "load-auto-profiles", "input-default-bindings",
                            "input-vo-keyboard", "input-cursor" /* clicks on the video belong to the window */})
        set(off, "no");
    set("idle", "yes");
    set("audio-client-name", "Orvane");
    set("network-timeout", std::to_string(options.NetworkTimeout));
    // An empty output name leaves mpv's own choice of audio output.
    if (!options.AudioOutput.empty())
        set("ao", options.AudioOutput);
    // A radio needs little read-ahead; the default cache would hold minutes.
    set("demuxer-max-bytes", "8MiB");
    set("demuxer-max-back-bytes", "1MiB");
    if (options.Video)
        set("force-window", "no");
    else
        set("vo", "null"); // no display: video is decoded for its size only
    // Initialization failure also destroys the handle, for the same reason as a refused option.
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        throw std::runtime_error("the media engine could not be started");
    }
    // Warnings carry the causes of failures ("HTTP error 404" is one).
    mpv_request_log_messages(mpv_, "warn");
    // Each observed property reaches PropertyChanged through NextEvent in the format requested
    // here, which the FlagOf, IntOf and DoubleOf helpers check.
    mpv_observe_property(mpv_, 0, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, 0, "cache-buffering-state", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, 0, "seekable", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, 0, "audio-bitrate", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, 0, "video-bitrate", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, 0, "width", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, 0, "height", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, 0, "metadata", MPV_FORMAT_NODE);
}

TMpvEngine::~TMpvEngine()
{
    // After this returns no engine thread calls the wake-up.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
}

// mpv calls this from its own thread when events are waiting; the events themselves are drained by
// NextEvent.
void TMpvEngine::SetWakeup(std::function<void()> wakeup)
{
    wakeup_ = std::move(wakeup);
    mpv_set_wakeup_callback(
        mpv_, [](void *engine) { static_cast<TMpvEngine *>(engine)->wakeup_(); }, this);
}

void TMpvEngine::SetVideoWindow(unsigned long long window)
{
    // Taken when the video output opens, so before the first clip with video.
    const long long id = static_cast<long long>(window);
    // The window id is copied into a long long to match the INT64 format. Unlike most setters
    // here, this write is synchronous.
    mpv_set_property(mpv_, "wid", MPV_FORMAT_INT64, const_cast<long long *>(&id));
}

// Example: amplitude 0.125 gives cbrt 0.5, so volume 50, and amplitude 1 gives 100. Negative
// amplitudes are clamped to 0.
void TMpvEngine::SetVolume(double amplitude)
{
    // The engine's volume is cubic: amplitude (v/100)^3.
    SetDouble("volume", 100 * std::cbrt(std::max(0.0, amplitude)));
}

void TMpvEngine::SetBalance(double balance)
{
    if (balance == appliedBalance_)
        return; // changing the filter chain restarts the audio output
    // Recorded before the write, and the write's result is not checked.
    appliedBalance_ = balance;
    // Example: 0.5 gives "@balance:lavfi=[stereotools=balance_out=0.500000]". A balance of 0 sets
    // an empty chain, which replaces the whole af chain.
    const std::string chain =
        balance == 0 ? std::string() : "@balance:lavfi=[stereotools=balance_out=" + std::to_string(balance) + "]";
    mpv_set_property_string(mpv_, "af", chain.c_str());
}

bool TMpvEngine::HasEntry(int step) const
{
    // Example: at position 0 of 3 entries, step -1 gives -1 (false) and step 2 gives 2 (true).
    const long long to = GetInt("playlist-pos") + step;
    return to >= 0 && to < GetInt("playlist-count");
}

void TMpvEngine::ResetClip()
{
    // mpv reports pause only when it changes, so clearing it here would leave a wrong value until
    // the next toggle.
    const bool paused = clip_.Paused;
    clip_ = TClipProperties();
    clip_.Paused = paused;
}

bool TMpvEngine::NextEvent(TEngineEvent &event)
{
    for (;;) {
        // A timeout of 0 makes this non-blocking; MPV_EVENT_NONE means the queue is empty.
        const mpv_event *from = mpv_wait_event(mpv_, 0);
        if (from->event_id == MPV_EVENT_NONE)
            return false;
        event = TEngineEvent();
        Translate(*from, event);
        // Events that translate to None, such as unhandled ids, are skipped, so the caller sees
        // only meaningful events. The caller keeps calling until this returns false.
        if (event.Kind != TEngineEvent::None)
            return true;
    }
}

void TMpvEngine::Translate(const mpv_event &from, TEngineEvent &to)
{
    switch (from.event_id) {
    case MPV_EVENT_START_FILE:
        to.Kind = TEngineEvent::Opening;
        break;
    case MPV_EVENT_FILE_LOADED:
        // Filled before Opened is reported, so Clip is complete when the owner reacts.
        ReadClip();
        to.Kind = TEngineEvent::Opened;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        to.Kind = TEngineEvent::Started;
        break;
    case MPV_EVENT_END_FILE: {
        const auto &end = *static_cast<const mpv_event_end_file *>(from.data);
        to.Kind = TEngineEvent::Ended;
        // Only EOF and ERROR are mapped; every other end reason reads as Stop.
        to.End.Reason = end.reason == MPV_END_FILE_REASON_EOF    ? TClipEnd::Eof
                        : end.reason == MPV_END_FILE_REASON_ERROR ? TClipEnd::Error
                                                                  : TClipEnd::Stop;
        to.End.Unsupported = end.error == MPV_ERROR_UNKNOWN_FORMAT || end.error == MPV_ERROR_NOTHING_TO_PLAY ||
                             end.error == MPV_ERROR_UNSUPPORTED;
        // error is negative only when mpv recorded one; otherwise no text is set.
        if (end.error < 0)
            to.End.ErrorText = mpv_error_string(end.error);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto &m = *static_cast<const mpv_event_log_message *>(from.data);
        std::string text = m.text ? m.text : "";
        // Example: prefix "ffmpeg" with text "HTTP error 404\n" gives "ffmpeg: HTTP error 404".
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        to.Kind = TEngineEvent::Message;
        to.MessageText = std::string(m.prefix ? m.prefix : "") + ": " + text;
        // mpv's fatal level is numerically below error, so both count as errors, while warnings do
        // not.
        to.MessageIsError = m.log_level <= MPV_LOG_LEVEL_ERROR;
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        PropertyChanged(*static_cast<const mpv_event_property *>(from.data), to);
        break;
    default:
        break;
    }
}

void TMpvEngine::PropertyChanged(const mpv_event_property &p, TEngineEvent &to)
{
    const std::string name = p.name;
    // Any observed property yields at least PropertyChanged; the pause pair and metadata pick more
    // specific kinds below.
    to.Kind = TEngineEvent::PropertyChanged;
    if (name == "pause" || name == "paused-for-cache") {
        (name == "pause" ? clip_.Paused : clip_.WaitingForData) = FlagOf(p);
        to.Kind = TEngineEvent::PlayStateChanged;
    } else if (name == "cache-buffering-state")
        clip_.BufferingPercent = IntOf(p);
    else if (name == "seekable")
        clip_.Seekable = FlagOf(p);
    else if (name == "duration")
        clip_.Duration = DoubleOf(p);
    else if (name == "audio-bitrate")
        clip_.AudioBitrate = DoubleOf(p);
    else if (name == "video-bitrate")
        clip_.VideoBitrate = DoubleOf(p);
    else if (name == "width")
        clip_.Width = IntOf(p);
    else if (name == "height")
        clip_.Height = IntOf(p);
    else if (name == "metadata") {
        // An unavailable property arrives in a format other than node, which gives null and
        // therefore empty tags.
        clip_.Tags = TagsOf(p.format == MPV_FORMAT_NODE ? static_cast<mpv_node *>(p.data) : nullptr);
        // Not observed, so it is read again whenever the tags change.
        clip_.DeclaredBitrate = GetDouble("current-tracks/audio/demux-bitrate");
        to.Kind = TEngineEvent::TagsChanged;
    }
}

// Observed values follow the file-loaded event; the open clip's length, tags
// and size must be readable as soon as it is reported open.
void TMpvEngine::ReadClip()
{
    int flag = 0;
    // A failed read and a false flag both give false.
    clip_.Seekable = mpv_get_property(mpv_, "seekable", MPV_FORMAT_FLAG, &flag) >= 0 && flag;
    clip_.Duration = GetDouble("duration");
    clip_.Width = static_cast<int>(GetInt("width"));
    clip_.Height = static_cast<int>(GetInt("height"));
    clip_.DeclaredBitrate = GetDouble("current-tracks/audio/demux-bitrate");
    mpv_node node;
    // The node is freed only when the read succeeded, since only then does mpv fill it.
    if (mpv_get_property(mpv_, "metadata", MPV_FORMAT_NODE, &node) >= 0) {
        clip_.Tags = TagsOf(&node);
        mpv_free_node_contents(&node);
    }
}

} // namespace

// The exported entry point. Exceptions are turned into the error text and a null result, so
// nothing is thrown across the library edge. The caller owns the returned engine.
extern "C" __attribute__((visibility("default"))) TMediaEngine *OrvaneCreateMediaEngine1(
    const TMediaEngineOptions &options, std::string &error)
{
    try {
        return new TMpvEngine(options);
    } catch (const std::exception &e) {
        error = e.what();
        return nullptr;
    }
}
