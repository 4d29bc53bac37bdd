// The main window's part in online updates: the workers' reports, the menu
// entries that start updates, the periodic check and the info bar.

#include "app/frmMainU.h"

#include "app/InfoBarU.h"
#include "app/UpdateNotify.h"
#include "app/Upgrade.h"
#include "app/frmBulletinU.h"
#include "app/frmUpdateDataU.h"
#include "appearance/MessageBoxes.h"
#include "core/Funs.h"
#include "core/GlobalUnit.h"
#include "listwindow/frmPlayListU.h"
#include "network/UpdateThreadUnit.h"
#include "platform/Browser.h"
#include "stations/TreeCommands.h"

#include <QAction>
#include <QSystemTrayIcon>

// updates_ is made before the report handler is set because that handler dereferences it on every
// worker report. The notifier gets its targets once, here, from UpdateTargets.
void TfrmMain::CreateUpdates()
{
    updates_ = std::make_unique<TUpdateNotifier>(UpdateTargets());
    ThreadsManager().SetReportHandler([this](TBaseThread *, int kind, const TUpdateFileRec &info, int result) {
        updates_->UpdateNotify(kind, info, result);
    });
    // Each pair maps one field of the reported site description to the address kept on this
    // window. DataSources is the one the manual update window reads later.
    SetSiteAddressesHandler([this](const TSiteAddresses &a) {
        // An address the description leaves empty stays as it is.
        for (auto [from, to] : {std::pair{&a.Website, &SiteUrl}, {&a.WebFM, &Site2Url}, {&a.SearchData, &SearchDataUrl},
                                {&a.Question, &QuestionUrl}, {&a.SubmitRadio, &SubmitRadioUrl}, {&a.Source, &DataSources}})
            if (!from->empty())
                *to = *from;
    });
    connect(frmPlayList_.get(), &TfrmPlayList::ManualUpdateRequested, this,
            [this](const QString &package) { ManualUpdateDialog(package.toStdString()); });
    // The info bar's three callbacks set the rotation countdown, set the memory trim countdown and
    // open Site2Url. Site2Url is read when the callback runs, so a newer address from a later site
    // description applies.
    pbInfoBar = new TInfoBar(this, CachePath(),
                             {[this](int ticks) { timedActions_.SetInfoRotationCountdown(ticks); },
                              [this](int ticks) { timedActions_.SetMemoryTrimCountdown(ticks); },
                              [this] { OpenInBrowser(Site2Url); }});
}

// Every target is a lambda, so the notifier reaches this window, the list window and the settings
// as they are when it calls, not as they were when the targets were built.
TUpdateTargets TfrmMain::UpdateTargets()
{
    TUpdateTargets t;
    t.StartTask = [](int kind, bool force) { StartUpdateThread(kind, force); };
    t.SaveTree = [this] { frmPlayList_->SaveTree(); };
    t.NoteUpdateCheck = [this] { timedActions_.NoteUpdateCheck(NowDateTime()); };
    t.ReloadTree = [this] { frmPlayList_->ReloadTree(-1, -1); };
    t.TreeEntryCount = [this] { return frmPlayList_->Commands().Tree().NodeCount(); };
    t.Report = [this](const std::string &text) {
        // A balloon needs a tray that shows the icon.
        if (tiTray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
            ShowBalloon(text);
        else
            ShowInfo(text, this);
    };
    t.ShowBalloon = [this](const std::string &text) { ShowBalloon(text); };
    t.ShowInfo = [this](const std::string &text) { ShowInfo(text, this); };
    t.UpgradeReady = [this] { return UpgradeReady(); };
    t.LaunchUpgrade = [this] { LaunchUpgrade(); };
    t.AutoUpdate = [this] { return settings_.AutoUpdate; };
    t.ProgramVersion = [] { return GetFileVersionText(ExecutableFileName()); };
    // frmBulletin_ is a QPointer, so it turns null once a shown bulletin frees itself. The next
    // bulletin then makes a new window instead of using a deleted one.
    t.ShowBulletin = [this](int mode, const std::string &address, const std::string &size) {
        if (!frmBulletin_)
            frmBulletin_ = new TfrmBulletin;
        frmBulletin_->ShowBulletin(mode, address, size);
    };
    t.EndUpdateMarker = [this] { frmPlayList_->EndUpdateMarker(); };
    t.SetInfoList = [this](int count, const std::string &list) {
        pbInfoBar->Deck().SetList(count, list);
        // The first entry shows at the next tick.
        timedActions_.SetInfoRotationCountdown(1);
    };
    t.SetMemoryTrimCountdown = [this](int ticks) { timedActions_.SetMemoryTrimCountdown(ticks); };
    return t;
}

TfrmBulletin *TfrmMain::BulletinWindow() const { return frmBulletin_; }

void TfrmMain::ManualUpdateDialog(const std::string &package)
{
    // The window is given getters rather than copies, so it sees DataSources and SearchDataUrl as
    // later site descriptions change them.
    if (!frmUpdateData_)
        frmUpdateData_ = new TfrmUpdateData({[this] { return DataSources; }, [this] { return SearchDataUrl; }}, this);
    // Only an accepted dialog starts an install, with the location read from the window after it
    // closes.
    if (frmUpdateData_->Open(package) == QDialog::Accepted)
        frmPlayList_->StartManualUpdate(frmUpdateData_->Location());
}

bool TfrmMain::UpgradeReady() const
{
    // The downloaded file sits under AppPath in temp/bin with this program's file name, and only a
    // result above zero from the comparison counts.
    return CompareFileVersions(AppPath() + "temp/bin/" + ProgramFileName, ExecutableFileName()) > 0;
}

void TfrmMain::AddUpdateTickTargets(TTimedTargets &t)
{
    // The periodic check asks for a full update without forcing it.
    t.StartUpdateCheck = [] { StartUpdateThread(ukFull, false); };
    t.InfoBarHasEntries = [this] { return pbInfoBar->Deck().Count() > 0; };
    t.ShowNextInfoEntry = [this] { pbInfoBar->NextInfoEntry(); };
}

void TfrmMain::EnableUpdateEntries()
{
    // Each entry is enabled exactly when its own worker is not running.
    nUpdateData->setEnabled(!updates_->DataUpdateRunning());
    nUpgrade->setEnabled(!updates_->UpgradeRunning());
}

void TfrmMain::PlaceInfoBar() { pbInfoBar->setGeometry(ToQRect(skin_.Ini().InfoBar)); }

void TfrmMain::StopUpdates()
{
    ThreadsManager().StopAll();
    // The bulletin goes with the workers that brought it.
    delete frmBulletin_.data();
}
