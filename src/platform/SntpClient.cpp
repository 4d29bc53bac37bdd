/*
 * Asks one time server for the time over UDP and can move the system clock by the offset it finds.
 * Query resolves the host and sends one 48-byte client request stamped with the local time. It
 * then waits, up to the deadline, for a reply that RefusalOf accepts, and works out offset and
 * delay from the four time stamps. SyncTime runs Query and hands the offset to SystemClock(). That
 * is timedated unless SetSystemClock has stored a replacement in the shared static pointer.
 */
#include "platform/SntpClient.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::system_clock;
using std::chrono::microseconds;

// Size of an NTP header without extensions. Shorter replies are ignored, and longer ones are read
// only this far.
constexpr int kPacketSize = 48;
// Seconds from the NTP era (1900) to the Unix epoch (1970).
constexpr std::int64_t kEraOffset = 2208988800LL;

class TTimedatedClock final : public TSystemClock {
public:
    bool Shift(microseconds offset, std::string &error) override
    {
        // Calls timedated's SetTime with the offset in microseconds. The call waits for the reply,
        // and any reply other than a method return counts as a refusal.
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.timedate1", "/org/freedesktop/timedate1",
                                                           "org.freedesktop.timedate1", "SetTime");
        // Relative to now; not interactive, so no password prompt blocks.
        call << static_cast<qlonglong>(offset.count()) << true << false;
        const QDBusMessage reply = QDBusConnection::systemBus().call(call);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        error = reply.errorMessage().toStdString();
        if (error.empty())
            error = "the system clock service did not answer";
        return false;
    }
};

// Returns a reference to a function-local static so that SetSystemClock can assign through it;
// nullptr means timedated is used.
TSystemClock *&Replacement()
{
    static TSystemClock *service = nullptr;
    return service;
}

// An NTP time stamp (seconds since 1900 and a binary fraction) as a time point.
Clock::time_point FromNtp(const unsigned char *p)
{
    // Big-endian read of whole seconds and a fraction in units of 1/2^32 s. Example: seconds
    // kEraOffset+1 and fraction 0x80000000 give 1 000 000 + 500 000 µs, which is 1.5 s after the
    // Unix epoch.
    const std::uint32_t seconds = (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    const std::uint32_t fraction = (std::uint32_t(p[4]) << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
    const std::int64_t micros = (std::int64_t(seconds) - kEraOffset) * 1000000 +
                                static_cast<std::int64_t>((std::uint64_t(fraction) * 1000000) >> 32);
    return Clock::time_point(microseconds(micros));
}

void ToNtp(Clock::time_point t, unsigned char *p)
{
    const std::int64_t micros = std::chrono::duration_cast<microseconds>(t.time_since_epoch()).count();
    const std::uint32_t seconds = static_cast<std::uint32_t>(micros / 1000000 + kEraOffset);
    // Inverse of FromNtp: 1 500 000 µs gives seconds kEraOffset+1 and fraction (500 000 << 32) / 1
    // 000 000 = 0x80000000.
    const std::uint32_t fraction = static_cast<std::uint32_t>(((micros % 1000000) << 32) / 1000000);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(seconds >> (24 - 8 * i));
        p[4 + i] = static_cast<unsigned char>(fraction >> (24 - 8 * i));
    }
}

struct TSocket {
    int fd = -1;
    ~TSocket()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Checks an answer against the request; empty when it is good.
std::string RefusalOf(const unsigned char *reply, const unsigned char *originSent)
{
    const int leap = reply[0] >> 6, mode = reply[0] & 7, stratum = reply[1];
    if (mode != 4)
        return "the answer is no server's answer";
    // The server copies our transmit time stamp; any other is an answer to
    // someone else's request, or forged.
    if (std::memcmp(reply + 24, originSent, 8) != 0)
        return "the answer is not to this request";
    // Stratum 0 is checked only after the request match, so a kiss of death meant for another
    // request counts as stray and Query keeps waiting. Bytes 12 to 15 carry the server's
    // four-character code.
    if (stratum == 0)
        return "the server refused to answer (kiss of death \"" + std::string(reinterpret_cast<const char *>(reply + 12), 4) + "\")";
    if (leap == 3)
        return "the server's clock is not synchronised";
    if (stratum > 15)
        return "the server's stratum is out of range";
    static const unsigned char zero[8] = {};
    // Byte 40 holds the server's transmit stamp, which Query reads the time from.
    if (std::memcmp(reply + 40, zero, 8) == 0)
        return "the server sent no time";
    return {};
}

} // namespace

TSystemClock &SystemClock()
{
    // Built on the first call and kept until the program exits. A replacement, which is not owned,
    // is used instead whenever one is set.
    static TTimedatedClock timedated;
    TSystemClock *replacement = Replacement();
    return replacement ? *replacement : timedated;
}

void SetSystemClock(TSystemClock *service) { Replacement() = service; }

TSntpAnswer TSntpClient::Query() const
{
    TSntpAnswer answer;
    if (host_.empty()) {
        answer.Error = "no time server given";
        return answer;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (const int failed = getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found); failed != 0) {
        answer.Error = host_ + ": " + gai_strerror(failed);
        return answer;
    }
    // Frees the address list on every return. Only the first address found is tried.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    TSocket socket;
    socket.fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (socket.fd < 0 || connect(socket.fd, found->ai_addr, found->ai_addrlen) != 0) {
        answer.Error = host_ + ": " + std::strerror(errno);
        return answer;
    }

    std::array<unsigned char, kPacketSize> request{};
    request[0] = (0 << 6) | (4 << 3) | 3; // no leap warning, version 4, client
    const Clock::time_point sent = Clock::now();
    // Transmit stamp at byte 40. The server copies it to byte 24 of its answer, and RefusalOf
    // compares those 8 bytes, random ones included, with what was sent.
    ToNtp(sent, request.data() + 40);
    // The low bits of the fraction are below the clock's resolution: random
    // ones make the time stamp hard to guess for a forger.
    std::random_device random;
    request[46] = static_cast<unsigned char>(random());
    request[47] = static_cast<unsigned char>(random());
    if (send(socket.fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        answer.Error = host_ + ": " + std::strerror(errno);
        return answer;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    std::array<unsigned char, 512> reply{};
    for (;;) {
        // The time left is measured again on each pass, so stray or short packets never stretch
        // the total wait past one timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{socket.fd, POLLIN, 0};
        // A poll time-out and a poll error both end as "no answer", which also replaces any
        // stray-packet error set earlier.
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            answer.Error = host_ + ": no answer";
            return answer;
        }
        const ssize_t got = recv(socket.fd, reply.data(), reply.size(), 0);
        const Clock::time_point arrived = Clock::now();
        if (got < kPacketSize) {
            // A refused port reports itself on a connected socket.
            if (got < 0 && errno == ECONNREFUSED) {
                answer.Error = host_ + ": " + std::strerror(errno);
                return answer;
            }
            continue;
        }
        const std::string refusal = RefusalOf(reply.data(), request.data() + 40);
        if (!refusal.empty()) {
            answer.Error = host_ + ": " + refusal;
            // A forged or stray packet is no answer: wait for the real one.
            if (refusal == "the answer is not to this request")
                continue;
            return answer;
        }
        const Clock::time_point received = FromNtp(reply.data() + 32), transmitted = FromNtp(reply.data() + 40);
        // Offset is ((T2-T1)+(T3-T4))/2 and delay is (T4-T1)-(T3-T2). Example: sent 100.000,
        // received 100.510, transmitted 100.520 and arrived 100.030 give an offset of 0.500 s
        // (local clock behind) and a delay of 0.020 s.
        const auto offset = ((received - sent) + (transmitted - arrived)) / 2;
        const auto delay = (arrived - sent) - (transmitted - received);
        answer.Valid = true;
        answer.Error.clear();
        answer.Offset = std::chrono::duration_cast<microseconds>(offset);
        answer.Delay = std::chrono::duration_cast<microseconds>(delay);
        answer.ServerTime = arrived + answer.Offset;
        return answer;
    }
}

bool TSntpClient::SyncTime(std::string &error) const
{
    // Each call makes a fresh request, and the clock moves only by a valid answer's offset.
    const TSntpAnswer answer = Query();
    if (!answer.Valid) {
        error = answer.Error;
        return false;
    }
    return SystemClock().Shift(answer.Offset, error);
}
