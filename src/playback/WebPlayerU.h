#pragma once
// The web page player: stations whose stream is reached through a web page,
// and streams played through a page template of ours (kinds "4" to "6"). It
// opens the page in the embedded browser, binds the page's first Windows
// Media or RealPlayer OBJECT to a control of that kind driven by the
// element's parameters, and from then on polls that control ten times a
// second to post the contract's state codes. It never shows video.

#include "playback/PlayerU.h"

#include <memory>
#include <string>

class QTimer;
class WebBrowser;
struct TPageObject;
class TPageWMPObject;
class TPageRealObject;

// Templates are stored scrambled: byte n of the file is the page's byte n
// exclusive-or byte (n mod 4) of the key "tilk". The same call undoes it.
std::string ScrambleTemplate(const std::string &bytes);
// "Script/ovsf" + kind + ".dat" in the program folder.
std::string TemplateFileName(char kind);

// What an OBJECT's class id names: the class id without its first six
// characters (the "clsid:" in front), lower-cased.
enum class TPageObjectClass { Other, WindowsMedia, Real };
TPageObjectClass ClassOfPageObject(const std::string &classId);
// The stream an OBJECT plays: its URL, FileName, SRC or Source parameter, or
// its data attribute, made absolute against the page; empty when none.
std::string StreamOfPageObject(const TPageObject &object);
// The page a template makes for a stream: the template unscrambled with the
// first "%URL%" replaced by the address (escaped for HTML); empty when the
// template has no "%URL%".
std::string PageFromTemplate(const std::string &scrambled, const std::string &address);

class TWebPlayer : public TPlayer {
    Q_OBJECT
public:
    // Without a browser (its plug-in failed) every operation does nothing
    // and IsReady answers false.
    explicit TWebPlayer(QWidget *owner);
    ~TWebPlayer() override;

    // Set by the host before Url: the page to open (empty: the template of
    // the kind), and the kind character "4", "5" or "6".
    void SetPageUrl(const std::string &address) { fPageUrl = address; }
    const std::string &PageUrl() const { return fPageUrl; }
    void SetKind(char kind) { fKind = kind; }
    char Kind() const { return fKind; }

    void SetBalance(int value) override;
    void SetVolume(int value) override;
    void SetMute(bool value) override;
    int Position() override;
    void SetPosition(int milliseconds) override;
    void SetUrl(const std::string &address) override;
    int BitRate() override;
    int BufferingProgress() override;
    int ClipHeight() override { return 0; }
    int ClipWidth() override { return 0; }
    bool FullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    bool CanPause() override { return false; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    bool IsReady() override { return fBrowser != nullptr; }
    bool HasVideo() override { return false; }

    // What the page gave us, for diagnostics and tests.
    TPageObjectClass BoundObject() const;
    // The address the bound object plays; empty without one.
    std::string BoundStream() const;
    // How many top-level pages completed since the player was made.
    int PagesCompleted() const { return fPagesCompleted; }

private:
    void DocumentComplete(const std::vector<TPageObject> &objects);
    bool Bind(const TPageObject &object);
    void ForgetObjects();
    void StartPoll();
    void Poll();
    void PollWindowsMedia();
    void PollReal();
    void ObjectFailed();
    void RestoreSound();

    std::unique_ptr<WebBrowser> fBrowser;
    QTimer *fPollTimer = nullptr;
    int fLastPolled = 0;
    std::unique_ptr<TPageWMPObject> fWMP;
    std::unique_ptr<TPageRealObject> fReal;
    int fPositionCache = 0;
    bool fPageComplete = false;
    int fPagesCompleted = 0;
    std::string fPageUrl;
    char fKind = '6';
};
