#pragma once
// What the main window does about online updates: the data update and the
// upgrade check asked for by hand, the update check when the station tree is
// nearly empty, and the reaction to every worker's report (tree reloaded,
// user told, upgrade offered, bulletin shown, info bar filled). Plain C++
// over the operations it calls, so every report can be tested.

#include "network/ThreadsManagerU.h"

#include <functional>
#include <string>

// The operations the reports call. One that is not set is skipped.
struct TUpdateTargets {
    std::function<void(int kind, bool force)> StartTask;
    std::function<void()> SaveTree;
    // The last periodic check becomes now (a check by hand counts as one).
    std::function<void()> NoteUpdateCheck;
    std::function<void()> ReloadTree;
    std::function<int()> TreeEntryCount;
    // A message: in a tray balloon when the tray icon shows, else in a box.
    std::function<void(const std::string &text)> Report;
    std::function<void(const std::string &text)> ShowBalloon;
    std::function<void(const std::string &text)> ShowInfo;
    // "temp/bin/" holds a program newer than the running one.
    std::function<bool()> UpgradeReady;
    std::function<void()> LaunchUpgrade;
    std::function<bool()> AutoUpdate;
    std::function<std::string()> ProgramVersion;
    std::function<void(int mode, const std::string &address, const std::string &size)> ShowBulletin;
    std::function<void(int count, const std::string &list)> SetInfoList;
    // The station tree's mark of a manual package install under way.
    std::function<void()> EndUpdateMarker;
    std::function<void(int ticks)> SetMemoryTrimCountdown;
};

class TUpdateNotifier {
public:
    explicit TUpdateNotifier(TUpdateTargets targets) : t_(std::move(targets)) {}

    // "&Update Data..." and "Up&grade..".
    void nUpdateDataClick();
    void nUpdateBinClick();
    // After loading a tree: a tree of fewer than two entries has no station
    // data yet, which a forced data update fetches.
    void FetchDataIfTreeEmpty(int entryCount);
    // A worker's report, on the GUI thread.
    void UpdateNotify(int code, const TUpdateFileRec &info, int result);

    // While true the matching menu entry is disabled.
    bool DataUpdateRunning() const { return dataRunning_; }
    bool UpgradeRunning() const { return upgradeRunning_; }

private:
    void DataReport(const TUpdateFileRec &info, int result);
    void UpgradeReport(int result);
    void PackageReport(int result);
    template <typename F, typename... A>
    static void Call(const F &f, A &&...args)
    {
        if (f)
            f(std::forward<A>(args)...);
    }

    TUpdateTargets t_;
    bool dataRunning_ = false;
    bool upgradeRunning_ = false;
    bool dataByHand_ = false;
    bool upgradeByHand_ = false;
};
