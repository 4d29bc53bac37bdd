#include "platform/WaveDevices.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Small pieces keep a stop request from waiting behind a long block.
constexpr size_t WritePiece = 4096;
constexpr pa_usec_t TargetLatencyUs = 100 * 1000;
// Capture reads this much at a time, so a stop waits at most this long and
// keeps what was captured up to it.
constexpr pa_usec_t CapturePieceUs = 50 * 1000;
constexpr int ServerQueryTimeoutMs = 3000;

bool ToSampleSpec(const TWaveFormatEx &f, pa_sample_spec &sample)
{
    if (f.wFormatTag != 1 || f.nChannels < 1 || f.nChannels > PA_CHANNELS_MAX || f.nSamplesPerSec == 0)
        return false;
    if (f.wBitsPerSample == 8)
        sample.format = PA_SAMPLE_U8;
    else if (f.wBitsPerSample == 16)
        sample.format = PA_SAMPLE_S16LE;
    else
        return false;
    sample.channels = static_cast<uint8_t>(f.nChannels);
    sample.rate = f.nSamplesPerSec;
    return pa_sample_spec_valid(&sample) != 0;
}

} // namespace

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

struct TWaveOutDevice::Worker : std::enable_shared_from_this<TWaveOutDevice::Worker> {
    pa_simple *stream = nullptr;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> queue; // an empty block marks a drain
    std::function<void()> onDrained;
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
                wake.wait(guard, [this] { return stop || !queue.empty(); });
                if (stop)
                    return;
                block = std::move(queue.front());
                queue.pop_front();
                report = block.empty() ? onDrained : onDone;
            }
            if (block.empty())
                PlayOut();
            else
                WriteBlock(block);
            if (stop)
                return;
            Report(report);
        }
    }

    void WriteBlock(const std::string &block)
    {
        for (size_t pos = 0; pos < block.size() && !stop; pos += WritePiece) {
            int err = 0;
            if (pa_simple_write(stream, block.data() + pos, std::min(WritePiece, block.size() - pos), &err) < 0)
                break;
        }
    }

    void PlayOut()
    {
        int err = 0;
        pa_simple_drain(stream, &err);
    }

    // Runs `call` on the notify thread, and only while the device is open.
    void Report(const std::function<void()> &call)
    {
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
    Close();
    pa_sample_spec sample{};
    if (!ToSampleSpec(format, sample)) {
        error = "unsupported wave format";
        return false;
    }
    // A short server buffer: the sounds tell what happens now, and a stop is heard at once.
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(TargetLatencyUs, &sample));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int err = 0;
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
    worker->thread = std::thread([w = worker.get()] { w->Run(); });
    worker_ = std::move(worker);
    return true;
}

void TWaveOutDevice::Write(std::string block)
{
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
        worker_->queue.emplace_back();
    }
    worker_->wake.notify_one();
}

void TWaveOutDevice::Close()
{
    if (!worker_)
        return;
    std::shared_ptr<Worker> w = std::move(worker_);
    {
        std::lock_guard<std::mutex> guard(w->lock);
        w->stop = true;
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

struct SourceQuery {
    std::vector<TWaveInDeviceInfo> devices;
    bool done = false;
};

void OnSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (eol != 0 || !info) {
        query->done = true;
        return;
    }
    TWaveInDeviceInfo device;
    device.Name = info->name ? info->name : "";
    device.ProductName = info->description ? info->description : device.Name;
    device.Channels = info->sample_spec.channels;
    device.SamplesPerSec = info->sample_spec.rate;
    device.Monitor = info->monitor_of_sink != PA_INVALID_INDEX;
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
    bool ok = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
              RunUntil(loop, context, [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
    if (ok) {
        pa_operation *op = pa_context_get_source_info_list(context, OnSourceInfo, &query);
        ok = op && RunUntil(loop, context, [&] { return query.done; });
        if (op)
            pa_operation_unref(op);
    }
    if (!ok) {
        error = pa_strerror(pa_context_errno(context));
        query.devices.clear();
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return query.devices;
}

struct TWaveInDevice::Worker : std::enable_shared_from_this<TWaveInDevice::Worker> {
    pa_simple *stream = nullptr;
    size_t piece = 0;
    size_t frame = 1;
    std::mutex lock;
    std::condition_variable wake;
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

    void Run()
    {
        while (NextBlock()) {
            const size_t n = std::min(piece, current.size() - currentFill);
            int err = 0;
            if (pa_simple_read(stream, current.data() + currentFill, n, &err) < 0) {
                Fail(pa_strerror(err));
                return;
            }
            currentFill += n;
            if (currentFill == current.size())
                BlockFull();
        }
    }

    // Waits for a block to fill; false when stopping.
    bool NextBlock()
    {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [this] { return stop || haveCurrent || !empty.empty(); });
        if (stop)
            return false;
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
    if (!ToSampleSpec(format, sample) || format.nBlockAlign != pa_frame_size(&sample)) {
        error = "unsupported wave format";
        return false;
    }
    const size_t piece = pa_usec_to_bytes(CapturePieceUs, &sample);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(piece);
    int err = 0;
    pa_simple *stream = pa_simple_new(nullptr, "Orvane", PA_STREAM_RECORD, device.empty() ? nullptr : device.c_str(),
                                      "Recording", &sample, nullptr, &attr, &err);
    if (!stream) {
        error = pa_strerror(err);
        return false;
    }
    auto worker = std::make_shared<Worker>();
    worker->stream = stream;
    worker->piece = piece;
    worker->frame = pa_frame_size(&sample);
    worker->context = context;
    worker->onReport = std::move(onReport);
    worker->thread = std::thread([w = worker.get()] { w->Run(); });
    worker_ = std::move(worker);
    return true;
}

void TWaveInDevice::AddBuffer(std::string buffer)
{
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
    std::shared_ptr<Worker> w = std::move(worker_);
    {
        std::lock_guard<std::mutex> guard(w->lock);
        w->stop = true;
    }
    w->wake.notify_one();
    w->thread.join(); // a read in progress ends within one piece
    pa_simple_free(w->stream);
    std::vector<std::string> blocks = std::move(w->filled);
    const size_t kept = w->currentFill - w->currentFill % w->frame;
    if (w->haveCurrent && kept > 0) {
        w->current.resize(kept);
        blocks.push_back(std::move(w->current));
    }
    return blocks;
}
