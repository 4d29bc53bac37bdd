#pragma once
// The host rules the station test and the station editor's trial play share
// (the video window has its own): a Real address is played only where a Real
// control can be made, a Real stream goes through the Real page template,
// and a trial is silent and without video, timed from the moment its address
// is handed to the player. A control that cannot be made ends the opening
// without a report: the window waits for its user.

#include "playback/PlayHostU.h"
#include "playback/PlayerU.h" // the player a host holds

#include <chrono>

class TTrialPlayerHost : public TPlayerHost {
public:
    // Whole seconds since the current address was handed to the player.
    long long ElapsedSeconds() const;

protected:
    // Notes the start time and stops the check timer.
    void BeginOpen() override;
    bool AcceptKind(char &kind) override;
    // Mute, volume 0, balance untouched, no video; the clock starts again.
    void ApplySound(TPlayer &player) override;

    virtual void StopCheckTimer() = 0;
    // No Real control can be made here: the window says so.
    virtual void RealPlayerMissing() = 0;
    // Whether a Real control can be made; asked until it once says yes.
    virtual bool RealPlayerCreatable();

private:
    std::chrono::steady_clock::time_point startTime_ = std::chrono::steady_clock::now();
    bool realChecked_ = false;
};
