#pragma once
// The update worker: reads the update description from the first update
// server that answers, fetches the packages whose versions are newer than
// the installed ones (User.ini [Update]), checks them against their MD5
// digests, unpacks them and reports each outcome to the main window. Also
// fetches the bulletin and the advertisements, and installs a station data
// package the user names. One request per thread; it frees itself.

#include "network/CurlSession.h"
#include "network/ThreadsManagerU.h"
#include "network/UnZipUnit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDownloader;
class TUpdateDescription;

// Request kinds.
enum TUpdateKind : int {
    ukFull = 1,      // station data, program files, bulletin, advertisements
    ukData = 2,      // station data of the language
    ukProgram = 4,   // "dll", then "bin"
    ukResources = 5, // section "res"
    ukSound = 6,     // section "sound"
    ukBulletin = 9,  // bulletin, then advertisements
    ukPackage = 10,  // a station data package from a file or an address
    ukFlash = 11,    // section "flash"
};
// Report kinds besides the request kinds 5, 6 and 11.
enum TUpdateReportKind : int { urData = 2, urProgram = 4, urBulletin = 7, urAds = 9, urPackage = 10 };

// The [set] addresses of a description, trimmed; an empty one leaves the
// program's address as it is.
struct TSiteAddresses {
    std::string Website, WebFM, SearchData, Source, Question, SubmitRadio;
};

// What a worker needs of the program, taken on the GUI thread at its start.
struct TUpdateSettings {
    std::string ProgramFolder; // ends in "/"
    std::string DataFolder;    // the station data of the language, ends in "/"
    std::string CacheFolder;   // advertisement images, ends in "/"
    std::string IniFileName;   // User.ini: its [Update] section
    std::string Lng;
    // Tried in order; each ends in "/". An ftp:// one serves "index.htm".
    std::vector<std::string> BaseAddresses;
    // The running program's version: a bulletin for versions below it is not shown.
    std::string ProgramVersion;
    TUnZipLimits UnZipLimits;
    TDownloadLimits PackageLimits;
};

// The running program's settings. The base addresses are the built-in ones
// with the language code and "/", unless ORVANE_UPDATE_SERVERS holds base
// addresses separated by "||" (the tests' own servers); those get the
// language code and "/" as well.
TUpdateSettings ProgramUpdateSettings();

class TUpdateThread : public TReportingThread {
public:
    // location: the package of kind 10 (a file or an address).
    TUpdateThread(int kind, bool force, std::string location, TUpdateSettings settings);
    ~TUpdateThread() override;
    // Also breaks off a running transfer.
    void Stop() override;
    // Runs on the GUI thread with the description's [set] section.
    void SetOnSiteAddresses(std::function<void(const TSiteAddresses &)> handler) { onSiteAddresses_ = std::move(handler); }

protected:
    void Execute() override;

private:
    void Run();
    bool ReadDescription();
    void ReportNoServer();
    void ApplySiteAddresses();
    void UpdateData();
    void UpdateProgram();
    int UpdateProgramSection(const std::string &name);
    void UpdateResource(const std::string &name);
    void Bulletin();
    void Advertisements();
    void FetchAdImage(int number, const std::string &image, const std::string &date);
    void InstallPackage();

    // Whether the section's package is due: an address, and a newer version
    // or the force flag.
    bool Due(const std::string &name, const std::string &section) const;
    // The section's package at temp/<name>.zip, checked against its digest:
    // 0 failed, 1 downloaded, 2 already there.
    int FetchPackage(const std::string &name, const std::string &section);
    // Unpacks temp/<name>.zip into the folder and records the section's
    // version; with listFile the entry list is saved there first.
    bool Unpack(const std::string &name, const std::string &section, const std::string &folder,
                const std::string &listFile = "");
    std::string PackagePath(const std::string &name) const;
    std::string Absolute(const std::string &address) const;
    std::string InstalledVersion(const std::string &name) const;
    // Logs why a package was not installed.
    void Fail(const std::string &name, const std::string &why) const;

    int kind_;
    bool force_;
    std::string location_;
    TUpdateSettings settings_;
    std::unique_ptr<TDownloader> downloader_;
    std::string base_;
    std::unique_ptr<TUpdateDescription> description_;
    std::function<void(const TSiteAddresses &)> onSiteAddresses_;
};

// Starts a worker through the program's registry with the running program's
// settings; it applies [set] through the handler given below.
void StartUpdateThread(int kind, bool force, const std::string &location = "");
// The handler every worker started by StartUpdateThread applies [set] with.
void SetSiteAddressesHandler(std::function<void(const TSiteAddresses &)> handler);
