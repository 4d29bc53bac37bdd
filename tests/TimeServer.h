/*
 * Runs a loopback UDP time server on a thread of its own. Each 48-byte request gets an NTP server
 * packet stamped from the system clock plus a fixed skew. The constructor lets the system choose
 * the port, reads it back and only then starts Serve. The destructor sets stop_, joins the thread
 * and closes the socket last. The TFault given picks one way to spoil every reply, and Requests
 * counts each well-sized request, answered or not, so a test can see how often a client asked.
 */
#pragma once
// A time server of the test's own on a loopback UDP port, whose clock runs a
// known offset from ours and which can answer wrongly in each of the ways a
// client must not believe.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// The ways Serve can spoil an answer: no reply at all, a RATE kiss-of-death, an origin stamp that
// does not match, a forged reply sent before the true one, leap bits set to alarm, stratum 16, or
// client mode in place of server mode.
enum class TFault { None, Silent, KissOfDeath, WrongOrigin, SpoofThenAnswer, LeapAlarm, Stratum16, ClientMode };

// Writes t at p as a big-endian 64-bit NTP timestamp: whole seconds since the NTP epoch, then the
// part of a second in units of 2^-32.
inline void PutNtp(std::chrono::system_clock::time_point t, unsigned char *p)
{
    const std::int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    // 2208988800 is the count of seconds from 1900 to 1970, which moves Unix time onto the NTP
    // epoch; the cast keeps the low 32 bits.
    const auto seconds = static_cast<std::uint32_t>(micros / 1000000 + 2208988800LL);
    // Example: 500000 µs gives (500000 << 32) / 1000000 = 2^31, which is half a second.
    const auto fraction = static_cast<std::uint32_t>(((micros % 1000000) << 32) / 1000000);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(seconds >> (24 - 8 * i));
        p[4 + i] = static_cast<unsigned char>(fraction >> (24 - 8 * i));
    }
}

// A UDP time server on a loopback port whose clock is ours plus `skew`.
class TTimeServer {
public:
    TTimeServer(std::chrono::milliseconds skew, TFault fault) : skew_(skew), fault_(fault)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed port asks the system for any free one, and getsockname below reads back which
        // one it gave.
        bind(fd_, reinterpret_cast<sockaddr *>(&at), sizeof at);
        socklen_t size = sizeof at;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&at), &size);
        port_ = ntohs(at.sin_port);
        // Started last, so Serve only ever sees a bound socket.
        thread_ = std::thread([this] { Serve(); });
    }
    ~TTimeServer()
    {
        // Serve polls in 50 ms slices, so it notices stop_ within one slice; the socket is closed
        // only after the join, never while the thread still uses it.
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int Port() const { return port_; }
    int Requests() const { return requests_; }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd wait{fd_, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0)
                continue;
            std::array<unsigned char, 48> request{};
            sockaddr_in from{};
            socklen_t size = sizeof from;
            // A datagram that is not exactly 48 bytes is dropped without being counted.
            if (recvfrom(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&from), &size) != 48)
                continue;
            // Counted before the fault check, so a silent server still shows each request it
            // swallowed.
            ++requests_;
            if (fault_ == TFault::Silent)
                continue;
            const std::chrono::system_clock::time_point received = std::chrono::system_clock::now() + skew_;
            std::array<unsigned char, 48> reply{};
            // Leap indicator 0, version 4, mode 4 (server).
            reply[0] = (0 << 6) | (4 << 3) | 4;
            reply[1] = 2; // stratum
            // The request's transmit stamp becomes the origin stamp, which a client matches
            // against what it sent.
            std::memcpy(reply.data() + 24, request.data() + 40, 8);
            PutNtp(received, reply.data() + 32);
            // Read after the receive stamp, so the two differ by the time spent building the
            // reply.
            PutNtp(std::chrono::system_clock::now() + skew_, reply.data() + 40);
            switch (fault_) {
            case TFault::KissOfDeath:
                reply[1] = 0;
                std::memcpy(reply.data() + 12, "RATE", 4);
                break;
            case TFault::WrongOrigin:
                reply[31] ^= 0x55;
                break;
            case TFault::SpoofThenAnswer: {
                // The forged copy carries a wrong origin and a clock five hours ahead, and it goes
                // out first; the break then lets the true reply follow.
                std::array<unsigned char, 48> forged = reply;
                forged[31] ^= 0x55;
                PutNtp(std::chrono::system_clock::now() + std::chrono::hours(5), forged.data() + 40);
                sendto(fd_, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr *>(&from), size);
                break;
            }
            case TFault::LeapAlarm: reply[0] = (3 << 6) | (4 << 3) | 4; break;
            case TFault::Stratum16: reply[1] = 16; break;
            case TFault::ClientMode: reply[0] = (0 << 6) | (4 << 3) | 3; break;
            default: break;
            }
            sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), size);
        }
    }

    std::chrono::milliseconds skew_;
    TFault fault_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

