#pragma once
// The embedded web browser as the web page player sees it: navigation, a
// page loaded from memory, and the top-level page's completion with the
// OBJECT elements it holds. The browser is Qt WebEngine in a plug-in library
// of its own (liborvane_web.so), opened the first time a browser is made,
// so a run that opens no page never maps the web engine nor starts its
// processes. Only standard types, QObject and QWidget cross the library
// boundary.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;

// An OBJECT element of a page, as the page wrote it.
struct TPageObject {
    std::string ClassId;                      // the classid attribute, e.g. "clsid:6BF52A52-..."
    std::map<std::string, std::string> Params; // its PARAM children, names lower-cased; the first of a name counts
    std::string Data;                          // the data attribute, resolved against the page
    std::string BaseUrl;                       // what relative addresses in Params are relative to
};

class WebBrowser {
public:
    virtual ~WebBrowser() = default;

    virtual void Navigate(const std::string &url) = 0;
    // Shows the HTML as a page of its own (its base is about:blank).
    virtual void LoadFromString(const std::string &html) = 0;
    // The page's own sound (HTML media), apart from any control we drive.
    virtual void SetAudioMuted(bool muted) = 0;
    // The widget that shows the page; nullptr for a browser without a view.
    virtual QWidget *View() const { return nullptr; }

    // Once for every top-level page that finished loading, or failed to
    // (then ok is false): its address and its OBJECT elements in page order.
    // Frames inside a page never fire it. Fired from the event loop.
    std::function<void(const std::string &url, bool ok, const std::vector<TPageObject> &objects)> OnDocumentComplete;
    // The page's title changed. Fired from the event loop.
    std::function<void(const std::string &title)> OnTitleChange;
};

// A browser whose page lives as long as the browser object; parent only
// anchors it in the owner's object tree. Throws std::runtime_error when the
// plug-in cannot be loaded or the web engine not started.
std::unique_ptr<WebBrowser> CreateWebBrowser(QObject *parent);
// The same with a view, a child of parent that the caller places: no
// border, no scroll bars, no dialogs. Throws as CreateWebBrowser does.
std::unique_ptr<WebBrowser> CreateWebView(QWidget *parent);
// The plug-in's file name, looked up on the executable's library path.
std::string WebBrowserLibrary();
// Whether this process has opened the plug-in.
bool WebBrowserLoaded();

// The factories the plug-in exports under these names.
#define ORVANE_WEB_BROWSER_FACTORY "orvane_create_web_browser"
using TWebBrowserFactory = WebBrowser *(*)(QObject *parent, std::string &error);
#define ORVANE_WEB_VIEW_FACTORY "orvane_create_web_view"
using TWebViewFactory = WebBrowser *(*)(QWidget *parent, std::string &error);
