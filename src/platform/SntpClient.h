#pragma once
// A simple network time client: one request to a time server over UDP, the
// server's time, and the clock's offset and the round trip from the four
// time stamps. An answer is taken only when it is a server's answer to this
// very request from a synchronised server: a reply to another request, a
// "kiss of death", an alarm or a stratum outside 1 to 15 counts as none.
// Setting the clock goes through a replaceable clock service (timedated over
// the system D-Bus), so tests never touch the real clock.

#include <chrono>
#include <cstdint>
#include <string>

class TSystemClock {
public:
    virtual ~TSystemClock() = default;
    // Moves the system clock by the offset. False, with the reason, when the
    // change was refused or could not be asked for.
    virtual bool Shift(std::chrono::microseconds offset, std::string &error) = 0;
};

// The service in use: timedated over the system D-Bus unless replaced.
TSystemClock &SystemClock();
// Replaces the service (not owned); nullptr goes back to timedated.
void SetSystemClock(TSystemClock *service);

// What one exchange with the server gave.
struct TSntpAnswer {
    bool Valid = false;
    std::string Error;                    // why there is no valid answer
    std::chrono::system_clock::time_point ServerTime; // the server's time at the answer's arrival
    std::chrono::microseconds Offset{0};  // how far the local clock is behind (positive) or ahead
    std::chrono::microseconds Delay{0};   // the round trip, less the server's own time
};

class TSntpClient {
public:
    explicit TSntpClient(std::string host, int port = 123) : host_(std::move(host)), port_(port) {}

    const std::string &Host() const { return host_; }
    int Port() const { return port_; }
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // One request.
    TSntpAnswer Query() const;
    // Asks the server again and moves the local clock by the offset found.
    // False, with the reason in error, when no valid answer came or the
    // clock could not be set.
    bool SyncTime(std::string &error) const;

private:
    std::string host_;
    int port_;
    std::chrono::milliseconds timeout_{5000};
};
