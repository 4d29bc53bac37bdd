/*
 * Turns the update menu clicks into worker tasks and turns the workers' reports into reactions,
 * all through the optional operations in TUpdateTargets. Each click handler marks its kind as
 * running and as asked for by hand, then starts a forced task. The matching report clears the
 * running flag. The by-hand flag decides whether a quiet result is still shown to the user.
 */
#include "app/UpdateNotify.h"

#include "core/CommonU.h"
#include "core/MessageTable.h"
#include "network/UpdateThreadUnit.h"

void TUpdateNotifier::nUpdateDataClick()
{
    // Set before the task starts, so the menu entry is disabled at once and the report knows the
    // user asked.
    dataByHand_ = true;
    dataRunning_ = true;
    Call(t_.SaveTree);
    Call(t_.NoteUpdateCheck);
    Call(t_.StartTask, ukData, true);
}

void TUpdateNotifier::nUpdateBinClick()
{
    upgradeByHand_ = true;
    upgradeRunning_ = true;
    Call(t_.SaveTree);
    Call(t_.StartTask, ukProgram, true);
}

void TUpdateNotifier::FetchDataIfTreeEmpty(int entryCount)
{
    // A tree of 0 or 1 entries has no station data; from 2 entries on, nothing is fetched.
    if (entryCount >= 2)
        return;
    // The forced fetch counts as the periodic check.
    Call(t_.NoteUpdateCheck);
    Call(t_.StartTask, ukData, true);
}

void TUpdateNotifier::UpdateNotify(int code, const TUpdateFileRec &info, int result)
{
    switch (code) {
    case urData:
        DataReport(info, result);
        break;
    case urProgram:
        UpgradeReport(result);
        break;
    case urBulletin:
        Call(t_.ShowBulletin, info.Number, info.Address, info.Version);
        break;
    case urAds:
        Call(t_.SetInfoList, info.Number, info.Address);
        break;
    case urPackage:
        PackageReport(result);
        break;
    default:
        break; // resources report with their request kinds: nothing to show
    }
}

void TUpdateNotifier::DataReport(const TUpdateFileRec &info, int result)
{
    // Result 0 is shown only to a user who asked. Result 1 reloads the tree and always reports the
    // version. Any other result reloads only a tree still under two entries and is shown only when
    // asked for by hand.
    if (result == 0) {
        if (dataByHand_)
            Call(t_.Report, Msg(55));
    } else if (result == 1) {
        Call(t_.ReloadTree);
        Call(t_.Report, FormatMessage(Msg(53), {info.Version}));
    } else {
        if (t_.TreeEntryCount && t_.TreeEntryCount() < 2)
            Call(t_.ReloadTree);
        if (dataByHand_)
            Call(t_.Report, Msg(54));
    }
    // Every data report ends the run and sets a memory trim two ticks ahead.
    dataRunning_ = false;
    Call(t_.SetMemoryTrimCountdown, 2);
}

void TUpdateNotifier::UpgradeReport(int result)
{
    // Result 0 is shown only when asked for by hand. Otherwise a ready upgrade may be launched,
    // and failing that a user who asked gets the balloon.
    if (result == 0) {
        if (upgradeByHand_)
            Call(t_.Report, Msg(55));
    } else if (t_.UpgradeReady && t_.UpgradeReady()) {
        // An upgrade found by the periodic check is offered only when the
        // user wants automatic upgrades.
        if (upgradeByHand_ || (t_.AutoUpdate && t_.AutoUpdate()))
            Call(t_.LaunchUpgrade);
    } else if (upgradeByHand_) {
        // Always a balloon, even with the tray icon hidden.
        Call(t_.ShowBalloon, FormatMessage(Msg(144), {t_.ProgramVersion ? t_.ProgramVersion() : std::string()}));
    }
    upgradeRunning_ = false;
}

void TUpdateNotifier::PackageReport(int result)
{
    // Result 0 ends the tree's install marker and shows the message in a box; any other result
    // reloads the tree.
    if (result == 0) {
        Call(t_.EndUpdateMarker);
        Call(t_.ShowInfo, Msg(55));
    } else {
        Call(t_.ReloadTree);
    }
}
