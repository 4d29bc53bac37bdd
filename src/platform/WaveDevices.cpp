/*
 * Plays PCM blocks to the PulseAudio server and records PCM blocks from it, each direction on its
 * own worker thread. On the output side, Write queues blocks and Drain queues an end marker; the
 * worker writes them through the simple API and posts onDone or onDrained to the context object's
 * thread. On the capture side, a threaded mainloop connection fills buffers given by AddBuffer one
 * piece at a time and moves full ones to a list that TakeFilled empties after onReport fires.
 * ListWaveInDevices asks the server for its sources using a short-lived blocking mainloop. Open
 * must come before the other calls, and Open calls Close first; Close stops and joins the worker
 * before the server objects are freed.
 */
#include "platform/WaveDevices.h"

#include "platform/PulseFormat.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Small pieces keep a stop request from waiting behind a long block.
constexpr size_t WritePiece = 4096;
// Passed to PlaybackBuffer so the server holds about 100 ms of sound ahead of playback.
constexpr pa_usec_t TargetLatencyUs = 100 * 1000;
// The server hands captured sound over in pieces of this length.
constexpr pa_usec_t CapturePieceUs = 50 * 1000;
// Each RunUntil call counts its own 3 seconds, so listing devices can wait up to twice this: once
// to connect and once to query.
constexpr int ServerQueryTimeoutMs = 3000;

} // namespace

// Block align is the byte size of one frame. For 2 channels of 16 bits it is 4, and at 44100 Hz
// the average rate is then 176400 bytes a second.
TWaveFormatEx MakePcmFormat(int channels, std::uint32_t samplesPerSec, int bitsPerSample)
{
    TWaveFormatEx f;
    f.nChannels = static_cast<std::uint16_t>(channels);
    f.nSamplesPerSec = samplesPerSec;
    f.wBitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    f.nBlockAlign = static_cast<std::uint16_t>(channels * (bitsPerSample / 8));
    f.nAvgBytesPerSec = f.nBlockAlign * samplesPerSec;
    return f;
}

// Held by a shared pointer so that each queued report keeps only a weak one. Once Close releases
// the Worker, reports still waiting in the event queue do nothing.
struct TWaveOutDevice::Worker : std::enable_shared_from_this<TWaveOutDevice::Worker> {
    pa_simple *stream = nullptr;
    std::mutex lock;
    std::condition_variable wake;
    // Items leave in order, so a drain marker is handled only after every block written before it.
    std::deque<std::string> queue; // an empty block marks a drain
    // A later Drain replaces this callback. Markers that are still queued then report through the
    // newest one.
    std::function<void()> onDrained;
    // Read without the lock by WriteBlock and by queued reports on the context's thread.
    std::atomic<bool> stop{false};
    std::thread thread;
    QPointer<QObject> context;
    std::function<void()> onDone;

    void Run()
    {
        for (;;) {
            std::string block;
            std::function<void()> report;
            {
                std::unique_lock<std::mutex> guard(lock);
                // Stop is tested before the queue, so a stop drops every block still waiting.
                wake.wait(guard, [this] { return stop || !queue.empty(); });
                if (stop)
                    return;
                block = std::move(queue.front());
                queue.pop_front();
                // The callback is copied under the lock when the item is taken, so a later Drain
                // cannot change what this item reports.
                report = block.empty() ? onDrained : onDone;
            }
            if (block.empty())
                PlayOut();
            else
                WriteBlock(block);
            // After a stop no report is posted, because Close may have cut the write or drain
            // short.
            if (stop)
                return;
            Report(report);
        }
    }

    void WriteBlock(const std::string &block)
    {
        // A failed write abandons the rest of the block, but the block is still reported as done.
        for (size_t pos = 0; pos < block.size() && !stop; pos += WritePiece) {
            int err = 0;
            if (pa_simple_write(stream, block.data() + pos, std::min(WritePiece, block.size() - pos), &err) < 0)
                break;
        }
    }

    void PlayOut()
    {
        int err = 0;
        // Blocks until the server has played everything written so far. An error is ignored and
        // the drain is still reported.
        pa_simple_drain(stream, &err);
    }

    // Runs `call` on the notify thread, and only while the device is open.
    void Report(const std::function<void()> &call)
    {
        // Captured weakly, so the queued call cannot keep the Worker alive past Close.
        std::weak_ptr<Worker> self = weak_from_this();
        QMetaObject::invokeMethod(
            context.data(),
            [self, call] {
                if (auto w = self.lock(); w && !w->stop && call)
                    call();
            },
            Qt::QueuedConnection);
    }
};

TWaveOutDevice::TWaveOutDevice() = default;

TWaveOutDevice::~TWaveOutDevice() { Close(); }

bool TWaveOutDevice::IsOpen() const { return worker_ != nullptr; }

bool TWaveOutDevice::Open(const TWaveFormatEx &format, QObject *context, std::function<void()> onDone,
                          std::string &error)
{
    // Any open device is closed first, so a failed Open leaves this device closed.
    Close();
    pa_sample_spec sample{};
    if (!ToSampleSpec(format, sample)) {
        error = "unsupported wave format";
        return false;
    }
    // A short server buffer: the sounds tell what happens now, and a stop is heard at once.
    const pa_buffer_attr attr = PlaybackBuffer(sample, TargetLatencyUs);
    int err = 0;
    // Uses the default server and default sink, and blocks until the stream exists.
    pa_simple *stream =
        pa_simple_new(nullptr, "Orvane", PA_STREAM_PLAYBACK, nullptr, "Notification", &sample, nullptr, &attr, &err);
    if (!stream) {
        error = pa_strerror(err);
        return false;
    }
    auto worker = std::make_shared<Worker>();
    worker->stream = stream;
    worker->context = context;
    worker->onDone = std::move(onDone);
    // The thread gets a raw pointer. Close joins it while still holding the shared pointer, so the
    // Worker outlives the thread.
    worker->thread = std::thread([w = worker.get()] { w->Run(); });
    worker_ = std::move(worker);
    return true;
}

void TWaveOutDevice::Write(std::string block)
{
    // Empty blocks are dropped because an empty block is the drain marker.
    if (!worker_ || block.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(worker_->lock);
        worker_->queue.push_back(std::move(block));
    }
    worker_->wake.notify_one();
}

void TWaveOutDevice::Drain(std::function<void()> onDrained)
{
    if (!worker_)
        return;
    {
        std::lock_guard<std::mutex> guard(worker_->lock);
        worker_->onDrained = std::move(onDrained);
        // The empty string is the drain marker that Run recognises.
        worker_->queue.emplace_back();
    }
    worker_->wake.notify_one();
}

void TWaveOutDevice::Close()
{
    if (!worker_)
        return;
    // worker_ is emptied first, so IsOpen turns false and any later Write, Drain or Close returns
    // at once.
    std::shared_ptr<Worker> w = std::move(worker_);
    {
        std::lock_guard<std::mutex> guard(w->lock);
        w->stop = true;
        // Cleared under the lock so the worker cannot take another block after seeing the stop.
        w->queue.clear();
    }
    w->wake.notify_one();
    // The worker may wait inside a write for seconds (a new stream waits for
    // the server to start it). Each pa_simple call takes the stream's
    // mainloop lock, so a flush from here is safe; it empties the server's
    // buffer, which lets that write finish at once.
    int err = 0;
    pa_simple_flush(w->stream, &err);
    w->thread.join();
    pa_simple_flush(w->stream, &err); // what the last write added
    pa_simple_free(w->stream);
}

// --- capture -----------------------------------------------------------------

namespace {

// Filled by OnSourceInfo on the same thread while RunUntil dispatches.
struct SourceQuery {
    std::vector<TWaveInDeviceInfo> devices;
    bool done = false;
};

void OnSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    // A nonzero eol ends the list. A negative one, which means failure, also sets done and keeps
    // the devices already collected.
    if (eol != 0 || !info) {
        query->done = true;
        return;
    }
    TWaveInDeviceInfo device;
    device.Name = info->name ? info->name : "";
    // Sources without a description show their server name instead.
    device.ProductName = info->description ? info->description : device.Name;
    device.Channels = info->sample_spec.channels;
    device.SamplesPerSec = info->sample_spec.rate;
    // True when the source records what a sink plays, not a physical input.
    device.Monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    device.Formats = WaveInAllFormats;
    query->devices.push_back(std::move(device));
}

// Runs the main loop until `finished` holds, the context fails or time is up.
bool RunUntil(pa_mainloop *loop, pa_context *context, const std::function<bool()> &finished)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerQueryTimeoutMs);
    while (!finished()) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() >= end)
            return false;
        // The 50 ms poll timeout makes the deadline and context state be checked at least that
        // often even when nothing arrives.
        if (pa_mainloop_prepare(loop, 50 * 1000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

} // namespace

std::vector<TWaveInDeviceInfo> ListWaveInDevices(std::string &error)
{
    SourceQuery query;
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Orvane");
    // NOAUTOSPAWN means no server is started if none runs, so the connect simply fails.
    bool ok = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
              RunUntil(loop, context, [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
    if (ok) {
        pa_operation *op = pa_context_get_source_info_list(context, OnSourceInfo, &query);
        // A null operation counts as failure, the same as a timeout.
        ok = op && RunUntil(loop, context, [&] { return query.done; });
        if (op)
            pa_operation_unref(op);
    }
    if (!ok) {
        // The error text comes from the context's last error, and any partial device list is
        // thrown away.
        error = pa_strerror(pa_context_errno(context));
        query.devices.clear();
    }
    // Clean-up runs on both paths, in the reverse order of creation.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return query.devices;
}

namespace {

// These run on the mainloop thread and wake whichever thread waits in pa_threaded_mainloop_wait.
void SignalLoop(void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }
void OnContextState(pa_context *, void *loop) { SignalLoop(loop); }
void OnStreamState(pa_stream *, void *loop) { SignalLoop(loop); }
void OnStreamRead(pa_stream *, size_t, void *loop) { SignalLoop(loop); }

} // namespace

// Capture runs on the asynchronous API rather than pa_simple: only there can a
// stream on a chosen device ask not to be moved elsewhere when the device goes
// away, so that a lost device ends the recording instead of silently
// recording another one.
struct TWaveInDevice::Worker : std::enable_shared_from_this<TWaveInDevice::Worker> {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *pulse = nullptr;
    pa_stream *stream = nullptr;
    // What the server handed over and the worker has not copied yet.
    const char *peekData = nullptr;
    size_t peekLength = 0;
    size_t peekIndex = 0;

    // Bytes in 50 ms of sound. This is both the fragment size asked of the server and the largest
    // single Read.
    size_t piece = 0;
    // Bytes in one frame. Close cuts a partial block down to a whole number of these.
    size_t frame = 1;
    std::mutex lock;
    std::condition_variable wake;
    // Buffers from AddBuffer that wait to be filled. Full blocks go to `filled` until TakeFilled
    // swaps them out.
    std::deque<std::string> empty;
    std::vector<std::string> filled;
    std::string failure;
    // Only the worker touches the block being filled until it has ended.
    std::string current;
    size_t currentFill = 0;
    bool haveCurrent = false;
    std::atomic<bool> stop{false};
    std::thread thread;
    QPointer<QObject> context;
    std::function<void()> onReport;

    // Also runs when Connect fails inside Open, freeing whatever Connect created.
    ~Worker() { Disconnect(); }

    // Connects to the server and starts capture; false with `error` set.
    bool Connect(const pa_sample_spec &sample, const std::string &device, std::string &error)
    {
        loop = pa_threaded_mainloop_new();
        if (!loop || pa_threaded_mainloop_start(loop) < 0) {
            error = "cannot start the sound server connection";
            return false;
        }
        // The lock is held while connecting. pa_threaded_mainloop_wait releases it, so the state
        // callbacks can run and signal.
        pa_threaded_mainloop_lock(loop);
        const bool ok = ConnectLocked(sample, device);
        if (!ok)
            error = pa_strerror(pulse ? pa_context_errno(pulse) : PA_ERR_INTERNAL);
        pa_threaded_mainloop_unlock(loop);
        return ok;
    }

    bool ConnectLocked(const pa_sample_spec &sample, const std::string &device)
    {
        pulse = pa_context_new(pa_threaded_mainloop_get_api(loop), "Orvane");
        if (!pulse)
            return false;
        pa_context_set_state_callback(pulse, OnContextState, loop);
        if (pa_context_connect(pulse, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // Waits until the context is ready, giving up as soon as it enters a failed or terminated
        // state.
        while (pa_context_get_state(pulse) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(pulse)))
                return false;
            pa_threaded_mainloop_wait(loop);
        }
        stream = pa_stream_new(pulse, "Recording", &sample, nullptr);
        if (!stream)
            return false;
        pa_stream_set_state_callback(stream, OnStreamState, loop);
        pa_stream_set_read_callback(stream, OnStreamRead, loop);
        pa_buffer_attr attr;
        // A value of -1 leaves each of these to the server's default.
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(piece);
        // The default device follows the user's choice of default; a chosen one stays.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                          (device.empty() ? 0 : PA_STREAM_DONT_MOVE));
        if (pa_stream_connect_record(stream, device.empty() ? nullptr : device.c_str(), &attr, flags) < 0)
            return false;
        // Waits the same way for the record stream to become ready.
        while (pa_stream_get_state(stream) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
                return false;
            pa_threaded_mainloop_wait(loop);
        }
        return true;
    }

    void Disconnect()
    {
        if (!loop)
            return;
        // The mainloop thread is stopped first, so no callback runs while the stream and context
        // are freed.
        pa_threaded_mainloop_stop(loop);
        if (stream) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (pulse) {
            pa_context_disconnect(pulse);
            pa_context_unref(pulse);
        }
        pa_threaded_mainloop_free(loop);
        // Clearing the loop lets Close and then the destructor both call Disconnect without
        // freeing twice.
        loop = nullptr;
    }

    // Copies `n` captured bytes to `to`, waiting for the server as needed.
    // False when stopping or when capture fails (`failure` set).
    bool Read(char *to, size_t n)
    {
        pa_threaded_mainloop_lock(loop);
        bool ok = true;
        while (n > 0 && ok && !stop) {
            // A context or stream that is no longer ready ends capture. When the context reports
            // no error, "killed" is used as the cause.
            if (pa_context_get_state(pulse) != PA_CONTEXT_READY || pa_stream_get_state(stream) != PA_STREAM_READY) {
                const int code = pa_context_errno(pulse);
                Fail(pa_strerror(code != PA_OK ? code : PA_ERR_KILLED));
                ok = false;
            } else if (peekData || peekLength) {
                // Copies as much of the current fragment as still fits in the request.
                const size_t take = std::min(n, peekLength - peekIndex);
                if (peekData)
                    std::memcpy(to, peekData + peekIndex, take);
                else
                    std::memset(to, 0, take); // a hole in the stream is silence
                to += take;
                n -= take;
                peekIndex += take;
                // The fragment is dropped only once all of it has been copied, since
                // pa_stream_drop releases the whole peeked fragment.
                if (peekIndex == peekLength) {
                    pa_stream_drop(stream);
                    peekData = nullptr;
                    peekLength = peekIndex = 0;
                }
            } else {
                const void *data = nullptr;
                if (pa_stream_peek(stream, &data, &peekLength) < 0) {
                    Fail(pa_strerror(pa_context_errno(pulse)));
                    ok = false;
                } else if (peekLength == 0) {
                    pa_threaded_mainloop_wait(loop);
                } else {
                    peekData = static_cast<const char *>(data);
                    peekIndex = 0;
                }
            }
        }
        pa_threaded_mainloop_unlock(loop);
        return ok && !stop;
    }

    void Run()
    {
        while (NextBlock()) {
            // At 44100 Hz, stereo, 16 bits, a piece is 8820 bytes, so a 20000-byte buffer fills in
            // reads of 8820, 8820 and 2360.
            const size_t n = std::min(piece, current.size() - currentFill);
            // A stop ends the thread silently. A failure has already been reported by Fail.
            if (!Read(current.data() + currentFill, n))
                return;
            currentFill += n;
            if (currentFill == current.size())
                BlockFull();
        }
    }

    // Wakes the worker wherever it waits.
    void RequestStop()
    {
        {
            // Stop is set under the lock so NextBlock cannot check its condition and then miss the
            // wake.
            std::lock_guard<std::mutex> guard(lock);
            stop = true;
        }
        wake.notify_one();
        // Signalling under the loop lock wakes a Read that waits for data.
        pa_threaded_mainloop_lock(loop);
        pa_threaded_mainloop_signal(loop, 0);
        pa_threaded_mainloop_unlock(loop);
    }
    // Waits for a block to fill; false when stopping.
    bool NextBlock()
    {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [this] { return stop || haveCurrent || !empty.empty(); });
        if (stop)
            return false;
        // When haveCurrent is still set, the worker resumes the half-filled block instead of
        // taking a new one.
        if (!haveCurrent) {
            current = std::move(empty.front());
            empty.pop_front();
            currentFill = 0;
            haveCurrent = true;
        }
        return true;
    }

    void BlockFull()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            filled.push_back(std::move(current));
            current.clear();
            haveCurrent = false;
        }
        Report();
    }

    void Fail(const std::string &why)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            // An empty cause is replaced by a generic message, so a failure is never an empty
            // string.
            failure = why.empty() ? std::string("capture failed") : why;
        }
        Report();
    }

    void Report()
    {
        std::weak_ptr<Worker> self = weak_from_this();
        QMetaObject::invokeMethod(
            context.data(),
            [self] {
                if (auto w = self.lock(); w && !w->stop && w->onReport)
                    w->onReport();
            },
            Qt::QueuedConnection);
    }
};

TWaveInDevice::TWaveInDevice() = default;

TWaveInDevice::~TWaveInDevice() { Close(); }

bool TWaveInDevice::IsOpen() const { return worker_ != nullptr; }

bool TWaveInDevice::Open(const TWaveFormatEx &format, const std::string &device, QObject *context,
                         std::function<void()> onReport, std::string &error)
{
    Close();
    pa_sample_spec sample{};
    // Blocks must be whole frames, because piece sizes and Close's trimming both rely on
    // pa_frame_size.
    if (!ToSampleSpec(format, sample) || format.nBlockAlign != pa_frame_size(&sample)) {
        error = "unsupported wave format";
        return false;
    }
    auto worker = std::make_shared<Worker>();
    worker->piece = pa_usec_to_bytes(CapturePieceUs, &sample);
    worker->frame = pa_frame_size(&sample);
    // On failure the new worker goes out of scope here, and its destructor disconnects.
    if (!worker->Connect(sample, device, error))
        return false;
    worker->context = context;
    worker->onReport = std::move(onReport);
    worker->thread = std::thread([w = worker.get()] { w->Run(); });
    worker_ = std::move(worker);
    return true;
}

void TWaveInDevice::AddBuffer(std::string buffer)
{
    // Empty buffers are ignored.
    if (!worker_ || buffer.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(worker_->lock);
        worker_->empty.push_back(std::move(buffer));
    }
    worker_->wake.notify_one();
}

std::vector<std::string> TWaveInDevice::TakeFilled()
{
    std::vector<std::string> blocks;
    if (worker_) {
        std::lock_guard<std::mutex> guard(worker_->lock);
        // Swapping hands over every full block under a single lock and leaves the list empty.
        blocks.swap(worker_->filled);
    }
    return blocks;
}

std::string TWaveInDevice::Failure() const
{
    if (!worker_)
        return {};
    std::lock_guard<std::mutex> guard(worker_->lock);
    return worker_->failure;
}

std::vector<std::string> TWaveInDevice::Close()
{
    if (!worker_)
        return {};
    // worker_ is emptied first so IsOpen turns false at once.
    std::shared_ptr<Worker> w = std::move(worker_);
    w->RequestStop();
    w->thread.join();
    // Once the thread is joined, the worker's fields can be read without the lock.
    w->Disconnect();
    std::vector<std::string> blocks = std::move(w->filled);
    // Trims to whole frames. With 4-byte frames and 8822 bytes filled, 8820 are kept.
    const size_t kept = w->currentFill - w->currentFill % w->frame;
    if (w->haveCurrent && kept > 0) {
        w->current.resize(kept);
        blocks.push_back(std::move(w->current));
    }
    return blocks;
}
