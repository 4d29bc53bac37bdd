#pragma once
// A host of one player, like the video window, that records the state codes
// the player posts; a missing player or control counts as 99.

#include "TestSupport.h"
#include "playback/PlayHostU.h"
#include "playback/PlayerU.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A host like the video window: a missing player or control counts as 99.
class TTestHost : public TPlayerHost {
public:
    std::string Address;
    std::vector<int> Codes;
    QWidget Panel;

    template <class T>
    T *PlayerAs() const { return dynamic_cast<T *>(Player()); }
    bool Saw(int code) const { return std::find(Codes.begin(), Codes.end(), code) != Codes.end(); }
    // Waits, running the event loop, until the code arrives.
    bool WaitFor(int code, int timeoutMs)
    {
        return WaitUntil([&] { QCoreApplication::processEvents(); return Saw(code); }, timeoutMs);
    }

protected:
    std::string CurrentAddress() const override { return Address; }
    QWidget *PlayerPanel() override { return &Panel; }
    void BeginOpen() override { Codes.clear(); }
    void PlayerNotReady() override { Codes.push_back(psFailed); }
    void ApplySound(TPlayer &player) override
    {
        player.SetMute(false);
        player.SetVolume(100);
        player.SetBalance(0);
        player.SetVideoVisible(false);
    }
    void EnableCheckTimer() override {}
    void StateChange(TPlayer *, int state) override { Codes.push_back(state); }
};

// The codes must contain want in this order (others may come between).
inline bool InOrder(const std::vector<int> &codes, const std::vector<int> &want)
{
    auto at = codes.begin();
    for (int code : want) {
        at = std::find(at, codes.end(), code);
        if (at == codes.end())
            return false;
        ++at;
    }
    return true;
}

inline std::string Show(const std::vector<int> &codes)
{
    std::string text;
    for (int c : codes)
        text += std::to_string(c) + " ";
    return text;
}

} // namespace
