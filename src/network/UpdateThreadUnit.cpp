/*
 * Runs one update request on a worker thread. Run picks the path by request kind: a package
 * install works on its own, and every other kind first has ReadDescription take the description
 * from the first base address that serves one, setting description_ and base_, which Due,
 * FetchPackage, Unpack and Absolute then read. Each package goes Due, then FetchPackage into
 * temp/<name>.zip, then Unpack, which records the section's version in the ini's [Update] section,
 * and the outcome goes to the GUI through Report. Transfers share downloader_, so Stop breaks off
 * whichever one is running.
 */
#include "network/UpdateThreadUnit.h"

#include "core/CommonU.h"
#include "core/Funs.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/LogU.h"
#include "core/TextLines.h"
#include "network/DownloaderU.h"
#include "network/DownloaderUnit.h"
#include "network/UpdateDescription.h"
#include "network/UpdateServers.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char UpdateSection[] = "Update";
// TDateTime counts days, so one minute is 1/1440 of a day.
constexpr TDateTime OneMinute = 1.0 / (24 * 60);

// A function-local static, so the handler exists before first use. Each worker copies it when it
// starts, so setting a new one later does not reach workers already running.
std::function<void(const TSiteAddresses &)> &SiteAddressesHandler()
{
    static std::function<void(const TSiteAddresses &)> handler;
    return handler;
}

bool StartsWithNoCase(const std::string &text, const std::string &prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool IsFile(const std::string &path)
{
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    return fs::is_regular_file(path, ec);
}

} // namespace

TUpdateSettings ProgramUpdateSettings()
{
    TUpdateSettings s;
    // Updates write where the program writes: an installed, read-only
    // program folder leaves them to the user's folder.
    s.ProgramFolder = UserPath();
    s.DataFolder = DataPath();
    s.CacheFolder = CachePath();
    s.IniFileName = UserIniFileName();
    s.Lng = CurLng();
    s.ProgramVersion = GetFileVersionText(ExecutableFileName());
    if (const char *servers = std::getenv("ORVANE_UPDATE_SERVERS")) {
        std::string list = servers;
        while (!list.empty()) {
            const std::string base = SplitFirst(list, "||");
            if (!base.empty())
                s.BaseAddresses.push_back(base + s.Lng + "/");
        }
    } else {
        for (std::size_t i = 0; i < ServerAddressTable.size(); ++i)
            s.BaseAddresses.push_back(UpdateBaseAddress(static_cast<int>(i), s.Lng));
    }
    // A package is a few megabytes; this bounds a server that never stops.
    s.PackageLimits.MaxBytes = std::size_t{256} << 20;
    return s;
}

TUpdateThread::TUpdateThread(int kind, bool force, std::string location, TUpdateSettings settings)
    : kind_(kind), force_(force), location_(std::move(location)), settings_(std::move(settings)),
      downloader_(std::make_unique<TDownloader>())
{
}

TUpdateThread::~TUpdateThread() = default;

void TUpdateThread::Stop()
{
    // The downloader is stopped first, so a transfer blocking Execute returns and the thread can
    // see that it is terminated.
    downloader_->Stop();
    TReportingThread::Stop();
}

void TUpdateThread::Execute()
{
    // An exception is logged here instead of leaving run, so the thread still ends normally and
    // its end handling runs.
    try {
        Run();
    } catch (const std::exception &e) {
        LogException("TDownDataThread.Execute", e);
    }
}

void TUpdateThread::Run()
{
    // A package install names its own file or address and needs no description.
    if (kind_ == ukPackage) {
        InstallPackage();
        return;
    }
    static const int Known[] = {ukFull, ukData, ukProgram, ukResources, ukSound, ukBulletin, ukFlash};
    // An unknown kind ends the thread with no report at all.
    if (std::find(std::begin(Known), std::end(Known), kind_) == std::end(Known))
        return;
    if (!ReadDescription()) {
        ReportNoServer();
        return;
    }
    // Site addresses are applied before any package work, so a failed package still updates them.
    ApplySiteAddresses();
    switch (kind_) {
    case ukFull:
        UpdateData();
        UpdateProgram();
        Bulletin();
        Advertisements();
        break;
    case ukData:
        UpdateData();
        break;
    case ukProgram:
        UpdateProgram();
        break;
    case ukResources:
        UpdateResource("res");
        break;
    case ukSound:
        UpdateResource("sound");
        break;
    case ukFlash:
        UpdateResource("flash");
        break;
    case ukBulletin:
        Bulletin();
        Advertisements();
        break;
    }
}

bool TUpdateThread::ReadDescription()
{
    for (const std::string &base : settings_.BaseAddresses) {
        if (Terminated())
            return false;
        // An ftp base has no default page, so index.htm is asked for. An http base is fetched as
        // it stands.
        const std::string address = StartsWithNoCase(base, "ftp://") ? base + "index.htm" : base;
        std::string text;
        // IsDescription turns away a page that answers but is not a description, so the next
        // server is tried.
        if (downloader_->DownLoad(address, false, text) && TUpdateDescription::IsDescription(text)) {
            // base_ is kept so that relative package addresses resolve against the server that
            // answered.
            base_ = base;
            description_ = std::make_unique<TUpdateDescription>(text);
            return true;
        }
    }
    WriteLog("Update: no update server answered with a description", true);
    return false;
}

// A data update or upgrade check keeps its menu entry off until its report
// comes; with no server answering it hears of a failure, so the entry comes
// back and a request by hand is told. The other kinds stay quiet.
void TUpdateThread::ReportNoServer()
{
    if (kind_ == ukData)
        Report(urData, {}, drFailed);
    else if (kind_ == ukProgram)
        Report(urProgram, {}, drFailed);
}

void TUpdateThread::ApplySiteAddresses()
{
    if (!onSiteAddresses_)
        return;
    const TUpdateDescription &d = *description_;
    const TSiteAddresses addresses{d.Read("set", "Website"),     d.Read("set", "WebFM"),
                                   d.Read("set", "SearchData"),  d.Read("set", "Source"),
                                   d.Read("set", "Question"),    d.Read("set", "SubmitRadio")};
    // Synchronize waits until the call has run, so capturing addresses by reference stays valid.
    // On a stopped worker it returns false and the handler does not run.
    Synchronize([&] { onSiteAddresses_(addresses); });
}

std::string TUpdateThread::PackagePath(const std::string &name) const
{
    // For name "data_en" this is <ProgramFolder>temp/data_en.zip.
    return settings_.ProgramFolder + "temp/" + name + ".zip";
}

std::string TUpdateThread::Absolute(const std::string &address) const
{
    return address.find("://") == std::string::npos ? base_ + address : address;
}

std::string TUpdateThread::InstalledVersion(const std::string &name) const
{
    // Empty when this package was never installed.
    return IniFile(settings_.IniFileName).ReadString(UpdateSection, name, "");
}

void TUpdateThread::Fail(const std::string &name, const std::string &why) const
{
    WriteLog("Update: package " + name + " not installed: " + why, true);
}

bool TUpdateThread::Due(const std::string &name, const std::string &section) const
{
    // A section without a Url is never due, even when forced.
    return !description_->Read(section, "Url").empty() &&
           (force_ || ComparePackageVersions(InstalledVersion(name), description_->Read(section, "Ver")) < 0);
}

int TUpdateThread::FetchPackage(const std::string &name, const std::string &section)
{
    const std::string md5 = description_->Read(section, "MD5");
    const std::string path = PackagePath(name);
    // Without a digest nothing can be trusted, whatever is already here.
    if (md5.empty()) {
        Fail(name, "the description gives no MD5 digest");
        return drFailed;
    }
    // A file already here that matches the digest is kept without downloading again.
    if (FileMD5(path) == md5)
        return drUpToDate;
    // Forced: a copy here that does not match its digest is no use however
    // current its date looks.
    downloader_->SetLimits(settings_.PackageLimits);
    if (downloader_->DownLoad2(Absolute(description_->Read(section, "Url")), path, true) == drFailed) {
        Fail(name, "the download failed");
        return drFailed;
    }
    if (FileMD5(path) != md5) {
        // The bad copy is deleted so that it cannot pass as current on a later run.
        DeleteTargetFile(path);
        Fail(name, "its MD5 digest does not match");
        return drFailed;
    }
    return drDownloaded;
}

bool TUpdateThread::Unpack(const std::string &name, const std::string &section, const std::string &folder,
                           const std::string &listFile)
{
    // The package is read from where FetchPackage stored it, so FetchPackage must have succeeded
    // first.
    const TUnZipResult unzipped = UnZipFile(PackagePath(name), folder, settings_.UnZipLimits);
    if (!unzipped.Ok) {
        Fail(name, unzipped.Error);
        return false;
    }
    if (!listFile.empty() && !WriteTextLines(listFile, unzipped.Entries)) {
        Fail(name, "cannot write " + listFile);
        return false;
    }
    // The version is written last, so a failed unzip or list write leaves the old version and the
    // package is due again next time.
    if (!IniFile(settings_.IniFileName).WriteString(UpdateSection, name, description_->Read(section, "Ver"))) {
        Fail(name, "cannot record its version");
        return false;
    }
    return true;
}

void TUpdateThread::UpdateData()
{
    const std::string name = "data_" + settings_.Lng;
    // The report carries the description's data version even when nothing was due.
    const TUpdateFileRec info{0, description_->Read("Data", "Ver"), ""};
    int result = drUpToDate;
    if (Due(name, "Data")) {
        result = FetchPackage(name, "Data");
        if (result != drFailed && !Unpack(name, "Data", settings_.ProgramFolder))
            result = drFailed;
    }
    Report(urData, info, result);
}

void TUpdateThread::UpdateProgram()
{
    UpdateProgramSection("dll");
    // "dll" is handled before "bin", and only the "bin" result is reported.
    const int result = UpdateProgramSection("bin");
    Report(urProgram, {}, result);
}

int TUpdateThread::UpdateProgramSection(const std::string &name)
{
    if (Terminated() || !Due(name, name))
        return drUpToDate;
    const int result = FetchPackage(name, name);
    // Program files unpack to temp/bin/, not over the running program. The entry list goes to
    // temp/bin/<name>.txt.
    const std::string bin = settings_.ProgramFolder + "temp/bin/";
    if (result == drFailed || !Unpack(name, name, bin, bin + name + ".txt"))
        return drFailed;
    return result;
}

void TUpdateThread::UpdateResource(const std::string &name)
{
    // When nothing is due, no report is sent for these kinds.
    if (!Due(name, name))
        return;
    int result = FetchPackage(name, name);
    if (result != drFailed && !Unpack(name, name, settings_.ProgramFolder))
        result = drFailed;
    Report(kind_, {0, description_->Read(name, "Ver"), ""}, result);
}

void TUpdateThread::Bulletin()
{
    const std::string url = description_->Read("Info", "Url");
    const std::string below = description_->Read("Info", "Ver");
    // Info Ver is an upper bound: with Ver "3.0", a program at "2.5" gets the bulletin and one at
    // "3.0" does not. An empty Ver reaches every version.
    if (Terminated() || url.empty() || (!below.empty() && CompareVersionText(settings_.ProgramVersion, below) >= 0))
        return;
    Report(urBulletin, {description_->ReadInteger("Info", "Mode", 1), description_->Read("Info", "Size"), Absolute(url)},
           drDownloaded);
}

void TUpdateThread::Advertisements()
{
    // Entries run from ad/1 to ad/count. A value without '|' is an address listed as "U<value>". A
    // value "x|d|rest" has image x fetched with date d and is listed as "F<rest>". Entries are
    // separated by tabs.
    const int count = description_->ReadInteger("ad", "count", 0);
    if (Terminated() || count <= 0)
        return;
    std::string list;
    for (int n = 1; n <= count && !Terminated(); ++n) {
        std::string value = description_->Read("ad", std::to_string(n));
        if (value.empty())
            continue;
        if (value.find('|') == std::string::npos) {
            list += "U" + value + "\t";
            continue;
        }
        const std::string image = SplitFirst(value, "|");
        const std::string date = SplitFirst(value, "|");
        FetchAdImage(n, image, date);
        list += "F" + value + "\t";
    }
    // The reported count is the listed count, including entries skipped as empty.
    Report(urAds, {count, "", list}, drDownloaded);
}

void TUpdateThread::FetchAdImage(int number, const std::string &image, const std::string &date)
{
    const TDateTime stamp = StrToDateTimeSafe(date, 0);
    // The cached image is named by the entry number, e.g. <CacheFolder>3.
    const std::string cached = settings_.CacheFolder + std::to_string(number);
    // The cached copy carries the listed date: a copy within a minute of it is current.
    if (stamp <= 0 || std::fabs(GetFileDateTime(cached, ftLastWrite) - stamp) <= OneMinute)
        return;
    downloader_->SetLimits(settings_.PackageLimits);
    if (ForceFileFolder(cached) && downloader_->DownLoadM(Absolute(image), cached, true) != drFailed)
        SetFileDateTime(cached, stamp);
}

void TUpdateThread::InstallPackage()
{
    std::string package = location_;
    int result = drFailed;
    if (!IsFile(package)) {
        package = settings_.ProgramFolder + "temp/" + TextMD5(location_) + ".zip";
        downloader_->SetLimits(settings_.PackageLimits);
        if (downloader_->DownLoad2(location_, package, false) == drFailed) {
            Fail(location_, "the download failed");
            Report(urPackage, {0, "", location_}, result);
            return;
        }
    }
    const std::string scratch = settings_.ProgramFolder + "temp/data/";
    // The scratch folder is emptied first, so files from an earlier package cannot be copied along
    // with this one.
    DeleteFolderContents(scratch);
    const TUnZipResult unzipped = UnZipFile(package, scratch, settings_.UnZipLimits);
    if (!unzipped.Ok)
        Fail(location_, unzipped.Error);
    else if (!IsFile(scratch + "treesys.dat"))
        Fail(location_, "it holds no treesys.dat");
    else if (!CopyFolder(scratch, settings_.DataFolder))
        Fail(location_, "cannot copy it into " + settings_.DataFolder);
    else
        result = drDownloaded;
    Report(urPackage, {0, "", location_}, result);
}

void StartUpdateThread(int kind, bool force, const std::string &location)
{
    // The settings are taken on the calling thread before the worker starts.
    auto *thread = new TUpdateThread(kind, force, location, ProgramUpdateSettings());
    thread->SetOnSiteAddresses(SiteAddressesHandler());
    ThreadsManager().Start(thread);
}

void SetSiteAddressesHandler(std::function<void(const TSiteAddresses &)> handler)
{
    SiteAddressesHandler() = std::move(handler);
}
