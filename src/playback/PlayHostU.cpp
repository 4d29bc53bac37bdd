/*
 * Chooses, creates and starts the player for a host's current address. Open removes the novideo
 * marker, splits a "stream->page" address and resolves an automatic kind. It then either attaches
 * a player at once or, when the address is unclassified http(s) and would open as a page, first
 * runs a TMediaTypeProbe. The probe's answer attaches the address as a Windows Media stream or as
 * the page. Attach keeps the player while the kind stays the same and replaces it otherwise.
 * FreePlayer and CancelOpening clear fPlayer and fProbe, the state that the steps share.
 */
#include "playback/PlayHostU.h"

#include "core/CommonU.h"
#include "core/LogU.h"
#include "playback/StreamUrlParserUnit.h"
#include "playback/FlvPlayerU.h"
#include "playback/MediaTypeProbe.h"
#include "playback/RPlayerU.h"
#include "playback/WMPlayerU.h"
#include "playback/WebPlayerU.h"
#include "platform/WaitCursor.h"

#include <filesystem>

namespace {

bool IsExistingFile(const std::string &address)
{
    // The error_code overload gives false instead of throwing when the path is missing or cannot
    // be read.
    std::error_code error;
    return std::filesystem::is_regular_file(address, error);
}

} // namespace

TPlayer *CreatePlayerOfKind(char kind, QWidget *panel)
{
    // Any kind not named below, the automatic '0' included, gets the Windows Media player.
    switch (kind) {
    case pkReal:
        return new TRPlayer(panel);
    case pkFlash:
        return new TFlvPlayer(panel);
    case pkWebReal:
    case pkWebWindowsMedia:
    case pkWebPage:
        return new TWebPlayer(panel);
    default:
        return new TWMPlayer(panel);
    }
}

TPlayerHost::TPlayerHost() = default;
TPlayerHost::~TPlayerHost() = default;

void TPlayerHost::FreePlayer()
{
    // The probe goes first, so that an answer still pending cannot attach a new player once this
    // one is gone.
    CancelOpening();
    if (!fPlayer)
        return;
    // Forgotten before it is destroyed: a web player runs the event loop
    // while its page goes, and nothing that runs then may reach it.
    TPlayer *player = fPlayer.data();
    fPlayer = nullptr;
    fPlayerKind = 0;
    // Detached before delete, so that state changes raised while it is destroyed never reach the
    // host's StateChange.
    player->SetOnStateChange(nullptr);
    delete player;
}

void TPlayerHost::CancelOpening() { fProbe.reset(); }

void TPlayerHost::PlayCurURL()
{
    std::string address = CurrentAddress();
    if (address.empty())
        return;
    CancelOpening();
    // Decided before opening: a local file gets no wait cursor, and Open never turns an
    // unclassified local file into a page.
    fLocalFile = IsExistingFile(address);
    BeginOpen();
    TWaitCursor cursor(!fLocalFile);
    try {
        Open(std::move(address));
    } catch (const std::exception &e) {
        OpenFailed(e);
    }
}

void TPlayerHost::Open(std::string address)
{
    const auto length = address.size();
    address = ReplaceAll(address, "?novideo&", "?");
    address = ReplaceAll(address, "?novideo", "");
    address = ReplaceAll(address, "&novideo", "");
    fVideoAllowed = address.size() == length;

    char &kind = CurKind;
    bool opensAsPage = false;
    if (const auto arrow = address.find("->"); arrow != std::string::npos) {
        fPageUrl = address.substr(arrow + 2);
        address.erase(arrow);
        if (kind == pkAuto && !address.empty())
            kind = ClassifyStreamAddress(address);
        // With a page attached, a Real or Windows Media kind becomes its web variant. An automatic
        // kind that nothing classifies, or an empty stream part, leaves only the page.
        if (kind == pkAuto)
            kind = pkWebPage;
        else if (kind == pkReal)
            kind = pkWebReal;
        else if (kind == pkWindowsMedia)
            kind = pkWebWindowsMedia;
    } else {
        fPageUrl.clear();
        if (kind == pkAuto)
            kind = ClassifyStreamAddress(address);
        // Local files stay automatic here. They are never opened as pages and never asked.
        if (kind == pkAuto && !fLocalFile) {
            fPageUrl = address;
            kind = pkWebPage;
            opensAsPage = true;
        }
    }
    if (!AcceptKind(kind))
        return;
    // Only a guessed page is asked; a page named by "->" or a page kind chosen outright opens
    // directly.
    if (opensAsPage && kind == pkWebPage && IsProbedAddress(address)) {
        FreePlayer(); // what played before is not heard while the address is asked
        fProbe = std::make_unique<TMediaTypeProbe>(
            address, [this](const TMediaProbeResult &result) { ProbeAnswered(result); });
        return;
    }
    Attach(address);
}

void TPlayerHost::ProbeAnswered(const TMediaProbeResult &result)
{
    // Called by the probe itself: it goes once the call is over.
    fProbe.release()->deleteLater();
    // Unreachable addresses fail without creating any player.
    if (result.Unreachable) {
        // A browser would find nothing there either, and a page that never
        // loads would never fail over to the next address.
        AddressUnreachable(result.Error);
        return;
    }
    // fPageUrl holds the address that Open set aside as the page, so this is the address that was
    // asked.
    std::string address = fPageUrl;
    if (result.Media) {
        WriteLog("A web address answers " + result.ContentType + ", so the Windows Media player plays " +
                     result.PlayAddress + " instead of a page: " + address,
                 false);
        // The kind is changed, so that Attach builds a Windows Media player. The page is cleared,
        // so that no web player is given it.
        CurKind = pkWindowsMedia;
        fPageUrl.clear();
        address = result.PlayAddress;
    }
    try {
        Attach(address);
    } catch (const std::exception &e) {
        OpenFailed(e);
    }
}

void TPlayerHost::AddressUnreachable(const std::string &) { StateChange(nullptr, psFailed); }

void TPlayerHost::Attach(const std::string &address)
{
    const char kind = CurKind;
    // A different kind needs a different player variant, so the old one is destroyed first.
    if (fPlayer && fPlayerKind != kind)
        FreePlayer();
    if (!fPlayer)
        fPlayer = CreatePlayer(kind, PlayerPanel());
    // A player that is null or not ready ends the opening here. The host reports it through
    // PlayerNotReady.
    if (!fPlayer || !fPlayer->IsReady()) {
        PlayerNotReady();
        return;
    }
    // fPlayerKind differs only for a player just created, so the handler is installed once per
    // player.
    if (fPlayerKind != kind) {
        fPlayer->SetOnStateChange([this](TPlayer *sender, int state) { StateChange(sender, state); });
        fPlayerKind = kind;
    }
    if (auto *web = dynamic_cast<TWebPlayer *>(fPlayer.data())) {
        web->SetPageUrl(fPageUrl);
        web->SetKind(kind);
    }
    // Sound and video visibility are set before SetUrl, so that the stream starts at the user's
    // volume.
    ApplySound(*fPlayer);
    EnableCheckTimer();
    fPlayer->SetUrl(address);
}
