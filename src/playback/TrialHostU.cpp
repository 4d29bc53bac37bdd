/*
 * Implements the shared trial-host rules: a steady clock that starts in BeginOpen and restarts in
 * ApplySound, a Real check that is cached once it answers yes, and a silent sound setup with no
 * video.
 */
#include "playback/TrialHostU.h"

#include "platform/RealControl.h"
#include "playback/PlayerU.h"
#include "playback/StreamUrlParserUnit.h"

long long TTrialPlayerHost::ElapsedSeconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - startTime_).count();
}

void TTrialPlayerHost::BeginOpen()
{
    StopCheckTimer();
    startTime_ = std::chrono::steady_clock::now();
}

bool TTrialPlayerHost::RealPlayerCreatable() { return RealControl::Creatable(); }

bool TTrialPlayerHost::AcceptKind(char &kind)
{
    // Kinds other than Real pass unchanged. Creatability is asked until it answers true once. On
    // false the window is told and the kind is refused. A Real address that is not a local file is
    // switched to pkWebReal, which the caller sees through the reference.
    if (kind != pkReal && kind != pkWebReal)
        return true;
    if (!realChecked_)
        realChecked_ = RealPlayerCreatable();
    if (!realChecked_) {
        RealPlayerMissing();
        return false;
    }
    if (kind == pkReal && !LocalFile())
        kind = pkWebReal;
    return true;
}

void TTrialPlayerHost::ApplySound(TPlayer &player)
{
    player.SetMute(true);
    player.SetVolume(0);
    player.SetVideoVisible(false);
    // The clock restarts here, when the address reaches the player.
    startTime_ = std::chrono::steady_clock::now();
}
