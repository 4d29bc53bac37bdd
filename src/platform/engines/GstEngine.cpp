// The media engine on GStreamer, built as a plug-in library of its own: one
// playbin per engine. Its bus messages become the control's events; the
// loading, stopping and pausing it does itself are queued among them, so the
// control sees one ordered story of each clip.

#include "platform/MediaEngine.h"

#include <gst/audio/streamvolume.h>
#include <gst/gst.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A URI for an address that may be a plain path.
std::string UriOf(const std::string &address)
{
    if (gst_uri_is_valid(address.c_str()))
        return address;
    gchar *uri = gst_filename_to_uri(address.c_str(), nullptr);
    std::string result = uri ? uri : address;
    g_free(uri);
    return result;
}

// Errors that say the content is of no format we can play.
bool IsUnsupported(const GError *error)
{
    if (error->domain == GST_STREAM_ERROR)
        return error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND || error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND ||
               error->code == GST_STREAM_ERROR_WRONG_TYPE || error->code == GST_STREAM_ERROR_DEMUX ||
               error->code == GST_STREAM_ERROR_FORMAT;
    return error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN;
}

using Clock = std::chrono::steady_clock;

class TGstEngine : public TMediaEngine {
public:
    explicit TGstEngine(const TMediaEngineOptions &options);
    ~TGstEngine() override;

    void SetWakeup(std::function<void()> wakeup) override;
    bool NextEvent(TEngineEvent &event) override;
    const TClipProperties &Clip() const override { return clip_; }
    void ResetClip() override;
    void SetVideoWindow(unsigned long long window) override { window_ = window; }
    // The video sink scales into the window whatever is asked.
    void SetUnscaled(bool) override {}
    void Load(const std::string &address) override;
    void Stop() override;
    void SetPaused(bool value) override;
    void SetMute(bool value) override { g_object_set(playbin_, "mute", value ? TRUE : FALSE, nullptr); }
    void SetVolume(double amplitude) override;
    void SetBalance(double balance) override;
    double Position() const override;
    void Seek(double seconds) override;
    // playbin plays single clips: playlists are expanded before they get here.
    bool HasEntry(int) const override { return false; }
    void StepEntry(int) override {}
    double ArrivalRate() const override;
    bool CanOpen(const std::string &scheme) const override
    {
        return gst_uri_protocol_is_supported(GST_URI_SRC, scheme.c_str());
    }

    void SetNetwork(const std::string &httpProxy, int bufferSeconds) override;

    static void OnSourceLog(GstDebugCategory *category, GstDebugLevel, const gchar *, const gchar *, gint,
                            GObject *object, GstDebugMessage *message, gpointer);

private:
    static GstBusSyncReply OnSyncMessage(GstBus *, GstMessage *message, gpointer engine);
    static void OnSourceSetup(GstElement *, GstElement *source, gpointer engine);
    static void OnSourcePad(GstElement *, GstPad *pad, gpointer engine);
    static GstPadProbeReturn OnSourceData(GstPad *, GstPadProbeInfo *info, gpointer engine);
    void Queue(TEngineEvent event);
    void Wake();
    void TakeBusMessages();
    void Translate(GstMessage *message);
    void TranslateError(GstMessage *message);
    void StateChanged(GstMessage *message);
    void Buffering(int percent);
    void ReadTags(GstMessage *message);
    void ReadHeaders(const GstStructure *s);
    void ReadClip();
    void EndClip(TClipEnd::TReason reason);
    void ApplyTarget();

    GstElement *playbin_ = nullptr;
    GstElement *panorama_ = nullptr;
    GstBus *bus_ = nullptr;
    int timeout_ = 10;
    std::atomic<unsigned long long> window_{0};
    std::function<void()> wakeup_;
    std::deque<TEngineEvent> events_;
    std::mutex saidMutex_;
    std::vector<std::string> said_; // the source's words on a failed connection, from its thread
    TClipProperties clip_;
    std::string uri_;
    bool active_ = false;  // a clip is loading or loaded
    bool opened_ = false;  // it prerolled
    bool playing_ = false; // the pipeline runs
    bool network_ = false;
    std::atomic<unsigned long long> arrived_{0}; // bytes from the source, counted on its thread
    std::mutex networkMutex_;
    std::string proxy_; // read by the source's setup on a streaming thread
    int bufferSeconds_ = 0;
    mutable unsigned long long arrivedBefore_ = 0;
    mutable Clock::time_point measuredAt_;
    mutable double rate_ = 0;
};

TGstEngine::TGstEngine(const TMediaEngineOptions &options) : timeout_(options.NetworkTimeout)
{
    if (options.NetworkTimeout < 0)
        throw std::runtime_error("media engine option refused: network-timeout=" +
                                 std::to_string(options.NetworkTimeout));
    playbin_ = gst_element_factory_make("playbin", nullptr);
    if (!playbin_)
        throw std::runtime_error("the media engine could not be created: no playbin");
    gst_object_ref_sink(playbin_);
    GstElement *audio = nullptr;
    if (options.AudioOutput == "null") {
        audio = gst_element_factory_make("fakesink", nullptr);
        g_object_set(audio, "sync", TRUE, nullptr); // plays in real time, as a sound card does
    } else if (options.AudioOutput == "pulse") {
        audio = gst_element_factory_make("pulsesink", nullptr);
    }
    if (audio) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(audio), "client-name"))
            g_object_set(audio, "client-name", "Orvane", nullptr);
        g_object_set(playbin_, "audio-sink", audio, nullptr);
    }
    if (!options.Video) {
        GstElement *video = gst_element_factory_make("fakesink", nullptr);
        g_object_set(video, "sync", TRUE, nullptr);
        g_object_set(playbin_, "video-sink", video, nullptr);
    }
    // Balance as the plain level of the other channel, always in place so a
    // change never rebuilds the chain.
    panorama_ = gst_element_factory_make("audiopanorama", nullptr);
    if (panorama_) {
        g_object_set(panorama_, "method", 1 /* simple */, nullptr);
        g_object_set(playbin_, "audio-filter", panorama_, nullptr);
    }
    g_signal_connect(playbin_, "source-setup", G_CALLBACK(OnSourceSetup), this);
    bus_ = gst_element_get_bus(playbin_);
    gst_bus_set_sync_handler(bus_, OnSyncMessage, this, nullptr);
}

TGstEngine::~TGstEngine()
{
    gst_element_set_state(playbin_, GST_STATE_NULL);
    // After this no streaming thread calls back.
    gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
    gst_object_unref(bus_);
    gst_object_unref(playbin_);
}

void TGstEngine::SetWakeup(std::function<void()> wakeup) { wakeup_ = std::move(wakeup); }

void TGstEngine::Wake()
{
    if (wakeup_)
        wakeup_();
}

// On a streaming thread: the window is given at once, as the sink asks for
// it while it opens; everything else waits on the bus for the owner.
GstBusSyncReply TGstEngine::OnSyncMessage(GstBus *, GstMessage *message, gpointer engine)
{
    auto *self = static_cast<TGstEngine *>(engine);
    if (gst_is_video_overlay_prepare_window_handle_message(message)) {
        if (self->window_)
            gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)), self->window_);
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    self->Wake();
    return GST_BUS_PASS;
}

void TGstEngine::OnSourceSetup(GstElement *, GstElement *source, gpointer engine)
{
    auto *self = static_cast<TGstEngine *>(engine);
    GObjectClass *type = G_OBJECT_GET_CLASS(source);
    if (g_object_class_find_property(type, "timeout"))
        g_object_set(source, "timeout", static_cast<guint>(self->timeout_), nullptr);
    // A radio that drops is reconnected by the program, which tells the user.
    if (g_object_class_find_property(type, "retries"))
        g_object_set(source, "retries", 0, nullptr);
    if (g_object_class_find_property(type, "user-agent"))
        g_object_set(source, "user-agent", "Orvane", nullptr);
    if (g_object_class_find_property(type, "proxy")) {
        std::lock_guard lock(self->networkMutex_);
        if (!self->proxy_.empty())
            g_object_set(source, "proxy", ("http://" + self->proxy_).c_str(), nullptr);
    }
    g_object_set_data(G_OBJECT(source), "orvane-engine", self);
    if (GstPad *pad = gst_element_get_static_pad(source, "src")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnSourceData, self, nullptr);
        gst_object_unref(pad);
    } else {
        // A source with a pad per stream (RTSP) makes its pads as they come.
        g_signal_connect(source, "pad-added", G_CALLBACK(OnSourcePad), self);
    }
}

void TGstEngine::OnSourcePad(GstElement *, GstPad *pad, gpointer engine)
{
    if (GST_PAD_IS_SRC(pad))
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnSourceData, engine, nullptr);
}

GstPadProbeReturn TGstEngine::OnSourceData(GstPad *, GstPadProbeInfo *info, gpointer engine)
{
    static_cast<TGstEngine *>(engine)->arrived_ += gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
    return GST_PAD_PROBE_OK;
}

// The HTTP source says why a connection failed ("Connection refused") only
// in its debug log; its error message names no cause.
void TGstEngine::OnSourceLog(GstDebugCategory *category, GstDebugLevel, const gchar *, const gchar *, gint,
                             GObject *object, GstDebugMessage *message, gpointer)
{
    if (!object || std::string(gst_debug_category_get_name(category)) != "souphttpsrc")
        return;
    auto *self = static_cast<TGstEngine *>(g_object_get_data(object, "orvane-engine"));
    const std::string text = gst_debug_message_get(message);
    const auto failed = text.find("failed: ");
    if (!self || failed == std::string::npos)
        return;
    {
        std::lock_guard lock(self->saidMutex_);
        self->said_.push_back("source: " + text.substr(failed + 8));
    }
    self->Wake();
}

void TGstEngine::Queue(TEngineEvent event)
{
    events_.push_back(std::move(event));
    Wake();
}

bool TGstEngine::NextEvent(TEngineEvent &event)
{
    if (events_.empty())
        TakeBusMessages();
    if (events_.empty())
        return false;
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}

void TGstEngine::TakeBusMessages()
{
    std::vector<std::string> said;
    {
        std::lock_guard lock(saidMutex_);
        said.swap(said_);
    }
    for (std::string &text : said) {
        TEngineEvent message;
        message.Kind = TEngineEvent::Message;
        message.MessageIsError = true;
        message.MessageText = std::move(text);
        events_.push_back(std::move(message));
    }
    while (GstMessage *message = gst_bus_pop(bus_)) {
        Translate(message);
        gst_message_unref(message);
    }
}

void TGstEngine::Translate(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        TranslateError(message);
        break;
    case GST_MESSAGE_EOS:
        EndClip(TClipEnd::Eof);
        break;
    case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(playbin_))
            StateChanged(message);
        break;
    case GST_MESSAGE_BUFFERING: {
        int percent = 0;
        gst_message_parse_buffering(message, &percent);
        Buffering(percent);
        break;
    }
    case GST_MESSAGE_TAG:
        ReadTags(message);
        break;
    case GST_MESSAGE_ELEMENT:
        if (const GstStructure *s = gst_message_get_structure(message); s && gst_structure_has_name(s, "http-headers"))
            ReadHeaders(s);
        break;
    case GST_MESSAGE_ASYNC_DONE:
        // A seek finished: playing goes on from the new place.
        if (playing_) {
            TEngineEvent started;
            started.Kind = TEngineEvent::Started;
            events_.push_back(started);
        }
        break;
    default:
        break;
    }
}

void TGstEngine::TranslateError(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    TEngineEvent said;
    said.Kind = TEngineEvent::Message;
    said.MessageIsError = true;
    said.MessageText = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " + error->message +
                       (debug ? std::string(" (") + debug + ")" : std::string());
    const bool unsupported = IsUnsupported(error);
    const std::string text = error->message;
    g_error_free(error);
    g_free(debug);
    if (!active_)
        return;
    events_.push_back(said);
    gst_element_set_state(playbin_, GST_STATE_NULL);
    EndClip(TClipEnd::Error);
    events_.back().End.Unsupported = unsupported;
    events_.back().End.ErrorText = text;
}

void TGstEngine::StateChanged(GstMessage *message)
{
    GstState old, now, pending;
    gst_message_parse_state_changed(message, &old, &now, &pending);
    if (!active_)
        return;
    if (now == GST_STATE_PAUSED && !opened_) {
        opened_ = true;
        ReadClip();
        TEngineEvent opened;
        opened.Kind = TEngineEvent::Opened;
        events_.push_back(opened);
    }
    if (now == GST_STATE_PLAYING && !playing_) {
        playing_ = true;
        ReadClip(); // the video size is known once frames flow
        TEngineEvent started;
        started.Kind = TEngineEvent::Started;
        events_.push_back(started);
    } else if (now != GST_STATE_PLAYING) {
        playing_ = false;
    }
}

// The stream's queue is reported, not waited for: a stream that arrives in
// real time keeps that queue near empty while it plays smoothly, and waiting
// for it to fill would hold the start for seconds. Its buffering percent
// still shows how full it is.
void TGstEngine::Buffering(int percent)
{
    if (active_)
        clip_.BufferingPercent = percent;
}

void TGstEngine::ApplyTarget()
{
    if (!active_)
        return;
    gst_element_set_state(playbin_, clip_.Paused ? GST_STATE_PAUSED : GST_STATE_PLAYING);
}

void TGstEngine::ReadTags(GstMessage *message)
{
    if (!active_)
        return;
    GstTagList *tags = nullptr;
    gst_message_parse_tag(message, &tags);
    const auto text = [&](const char *tag, std::initializer_list<const char *> keys) {
        gchar *value = nullptr;
        if (gst_tag_list_get_string(tags, tag, &value) && value) {
            for (const char *key : keys)
                clip_.Tags[key] = value;
        }
        g_free(value);
    };
    // An internet radio's title is the ICY title of what it plays now.
    if (network_)
        text(GST_TAG_TITLE, {"title", "icy-title"});
    else
        text(GST_TAG_TITLE, {"title"});
    text(GST_TAG_ARTIST, {"artist"});
    text(GST_TAG_ALBUM_ARTIST, {"album_artist"});
    text(GST_TAG_ALBUM, {"album"});
    text(GST_TAG_COPYRIGHT, {"copyright"});
    text(GST_TAG_GENRE, {"genre"});
    text(GST_TAG_COMMENT, {"comment"});
    text(GST_TAG_ORGANIZATION, {"icy-name"}); // the ICY name arrives as the organisation
    guint bitrate = 0;
    if (gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate) && bitrate > 0)
        clip_.DeclaredBitrate = bitrate;
    if (gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate) && bitrate > 0)
        clip_.AudioBitrate = bitrate;
    gst_tag_list_unref(tags);
    TEngineEvent changed;
    changed.Kind = TEngineEvent::TagsChanged;
    events_.push_back(changed);
}

// The HTTP source tells its response headers: the ICY ones name the station
// and its rate.
void TGstEngine::ReadHeaders(const GstStructure *s)
{
    GstStructure *headers = nullptr;
    if (!active_ || !gst_structure_get(s, "response-headers", GST_TYPE_STRUCTURE, &headers, nullptr) || !headers)
        return;
    for (int i = 0; i < gst_structure_n_fields(headers); ++i) {
        const char *name = gst_structure_nth_field_name(headers, i);
        const std::string key = Lower(name);
        if (key.rfind("icy-", 0) != 0)
            continue;
        if (const char *value = gst_structure_get_string(headers, name))
            clip_.Tags[key] = value;
    }
    gst_structure_free(headers);
    TEngineEvent changed;
    changed.Kind = TEngineEvent::TagsChanged;
    events_.push_back(changed);
}

void TGstEngine::ReadClip()
{
    gint64 duration = 0;
    clip_.Duration = gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) && duration > 0
                         ? duration / 1e9
                         : 0;
    GstQuery *query = gst_query_new_seeking(GST_FORMAT_TIME);
    gboolean seekable = FALSE;
    if (gst_element_query(playbin_, query))
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    clip_.Seekable = seekable && clip_.Duration > 0;
    GstPad *pad = nullptr;
    g_signal_emit_by_name(playbin_, "get-video-pad", 0, &pad);
    if (!pad)
        return;
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "width", &clip_.Width);
        gst_structure_get_int(s, "height", &clip_.Height);
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
}

void TGstEngine::EndClip(TClipEnd::TReason reason)
{
    if (!active_)
        return;
    active_ = opened_ = playing_ = false;
    TEngineEvent ended;
    ended.Kind = TEngineEvent::Ended;
    ended.End.Reason = reason;
    events_.push_back(ended);
}

void TGstEngine::ResetClip()
{
    const bool paused = clip_.Paused;
    clip_ = TClipProperties();
    clip_.Paused = paused;
}

void TGstEngine::Load(const std::string &address)
{
    // What the old clip still had to say comes first.
    TakeBusMessages();
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_bus_set_flushing(bus_, TRUE);
    gst_bus_set_flushing(bus_, FALSE);
    EndClip(TClipEnd::Stop);
    uri_ = UriOf(address);
    network_ = Lower(uri_).rfind("file:", 0) != 0;
    arrived_ = arrivedBefore_ = 0;
    rate_ = 0;
    measuredAt_ = Clock::now();
    active_ = true;
    {
        std::lock_guard lock(networkMutex_);
        // How much of a network stream the queue holds before it plays on.
        g_object_set(playbin_, "buffer-duration",
                     static_cast<gint64>(bufferSeconds_ > 0 ? bufferSeconds_ * GST_SECOND : -1), nullptr);
    }
    g_object_set(playbin_, "uri", uri_.c_str(), nullptr);
    TEngineEvent opening;
    opening.Kind = TEngineEvent::Opening;
    Queue(opening);
    ApplyTarget();
}

void TGstEngine::SetNetwork(const std::string &httpProxy, int bufferSeconds)
{
    std::lock_guard lock(networkMutex_);
    proxy_ = httpProxy;
    bufferSeconds_ = std::max(0, bufferSeconds);
}

void TGstEngine::Stop()
{
    TakeBusMessages();
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_bus_set_flushing(bus_, TRUE);
    gst_bus_set_flushing(bus_, FALSE);
    EndClip(TClipEnd::Stop);
    Wake();
}

void TGstEngine::SetPaused(bool value)
{
    if (value == clip_.Paused)
        return;
    clip_.Paused = value;
    TEngineEvent changed;
    changed.Kind = TEngineEvent::PlayStateChanged;
    Queue(changed);
    ApplyTarget();
}

void TGstEngine::SetVolume(double amplitude)
{
    gst_stream_volume_set_volume(GST_STREAM_VOLUME(playbin_), GST_STREAM_VOLUME_FORMAT_LINEAR,
                                 std::max(0.0, amplitude));
}

void TGstEngine::SetBalance(double balance)
{
    if (panorama_)
        g_object_set(panorama_, "panorama", static_cast<gfloat>(balance), nullptr);
}

double TGstEngine::Position() const
{
    gint64 position = 0;
    return gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) ? position / 1e9 : 0;
}

void TGstEngine::Seek(double seconds)
{
    gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            static_cast<gint64>(seconds * 1e9));
}

// Measured over at least a second, from the bytes the source let through.
double TGstEngine::ArrivalRate() const
{
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - measuredAt_).count();
    if (seconds >= 1) {
        const unsigned long long arrived = arrived_;
        rate_ = (arrived - arrivedBefore_) / seconds;
        arrivedBefore_ = arrived;
        measuredAt_ = now;
    }
    return rate_;
}

std::once_flag initialised;

// FFmpeg's plug-in brings FFmpeg's whole library tree (filters, encoders,
// speech voices: about 40 MiB of mapped libraries) into the process. MP3 and
// AAC have decoders of their own, ranked here above FFmpeg's, and FFmpeg's
// format guessers, which every stream's type-finding would call, are left
// out; FFmpeg is then loaded only for what nothing else plays (WMA,
// RealAudio, ...).
void PreferLightDecoders()
{
    GstRegistry *registry = gst_registry_get();
    GList *features = gst_registry_get_feature_list_by_plugin(registry, "libav");
    for (GList *f = features; f; f = f->next)
        if (GST_IS_TYPE_FIND_FACTORY(f->data)) // type-finding calls every guesser, whatever its rank
            gst_registry_remove_feature(registry, GST_PLUGIN_FEATURE(f->data));
    gst_plugin_feature_list_free(features);
    for (const char *name : {"mpg123audiodec", "faad"})
        if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, name)) {
            gst_plugin_feature_set_rank(feature, GST_RANK_PRIMARY + 1);
            gst_object_unref(feature);
        }
}

} // namespace

extern "C" __attribute__((visibility("default"))) TMediaEngine *OrvaneCreateMediaEngine3(
    const TMediaEngineOptions &options, std::string &error)
{
    try {
        std::call_once(initialised, [] {
            GError *failure = nullptr;
            if (!gst_init_check(nullptr, nullptr, &failure)) {
                const std::string why = failure ? failure->message : "unknown";
                g_clear_error(&failure);
                throw std::runtime_error("GStreamer could not be initialised: " + why);
            }
            // The HTTP source's debug words, for failure causes only; the
            // default printer stays when the user asked for debugging.
            if (!g_getenv("GST_DEBUG"))
                gst_debug_remove_log_function(gst_debug_log_default);
            gst_debug_add_log_function(TGstEngine::OnSourceLog, nullptr, nullptr);
            gst_debug_set_threshold_for_name("souphttpsrc", GST_LEVEL_DEBUG);
            PreferLightDecoders();
        });
        return new TGstEngine(options);
    } catch (const std::exception &e) {
        error = e.what();
        return nullptr;
    }
}
