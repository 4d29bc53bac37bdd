// The web browser on Qt WebEngine: a page without a view (the web page
// player never shows its page) or with one (the bulletin), on a profile that
// keeps nothing on disk, that shows no dialog, opens no window and downloads
// nothing.

#include "platform/WebBrowser.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <exception>

namespace QtWebEngineCore {
// Starts the web engine once an application exists. A library loaded after
// the application was constructed must call it itself.
Q_DECL_IMPORT void initialize();
} // namespace QtWebEngineCore

namespace {

// Reads the OBJECT elements and their PARAM children in the page's own
// order. It runs in a world of its own, so the page's scripts can neither
// break nor fake it.
const char *const kReadObjects = R"(
(function () {
  var found = [];
  var objects = document.getElementsByTagName('object');
  for (var i = 0; i < objects.length; i++) {
    var o = objects[i], params = Object.create(null);
    for (var c = o.firstElementChild; c; c = c.nextElementSibling) {
      if (c.tagName !== 'PARAM') continue;
      var name = (c.getAttribute('name') || '').toLowerCase();
      if (name && !(name in params)) params[name] = c.getAttribute('value') || '';
    }
    found.push({classid: o.getAttribute('classid') || '', data: o.getAttribute('data') ? o.data : '',
                params: params});
  }
  return JSON.stringify({base: document.baseURI, objects: found});
})()
)";

class TQuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // No dialog of the browser's own; script errors go nowhere.
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override { return {}; }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

// What an OBJECT element names is played by a control of ours; the
// browser fetching it too would open a second connection to every stream,
// and a stream that never ends holds the page's completion back for ever.
class TObjectRequestBlocker : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeObject ||
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypePluginResource)
            info.block(true);
    }
};

QWebEngineProfile *Profile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    QtWebEngineCore::initialize();
    profile = new QWebEngineProfile(QCoreApplication::instance()); // off the record: no name
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    profile->setUrlRequestInterceptor(new TObjectRequestBlocker(profile));
    // Downloads are never accepted, so every one the page starts is cancelled.
    return profile;
}

std::vector<TPageObject> ObjectsOf(const QVariant &result)
{
    std::vector<TPageObject> objects;
    const QJsonObject page = QJsonDocument::fromJson(result.toString().toUtf8()).object();
    const std::string base = page.value("base").toString().toStdString();
    for (const QJsonValue &value : page.value("objects").toArray()) {
        const QJsonObject o = value.toObject();
        TPageObject object;
        object.ClassId = o.value("classid").toString().toStdString();
        object.Data = o.value("data").toString().toStdString();
        object.BaseUrl = base;
        const QJsonObject params = o.value("params").toObject();
        for (auto it = params.begin(); it != params.end(); ++it)
            object.Params[it.key().toStdString()] = it.value().toString().toStdString();
        objects.push_back(std::move(object));
    }
    return objects;
}

class TWebEngineBrowser : public QObject, public WebBrowser {
public:
    // With a view parent the page shows in a view, a child of that widget.
    explicit TWebEngineBrowser(QObject *parent, QWidget *viewParent = nullptr)
        : QObject(parent), page_(new TQuietPage(Profile(), this))
    {
        connect(page_, &QWebEnginePage::loadStarted, this, [this] { ++serial_; });
        connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { Finished(ok); });
        connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString &title) {
            if (const auto handler = OnTitleChange)
                handler(title.toStdString());
        });
        if (!viewParent)
            return;
        page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        view_ = new QWebEngineView(viewParent);
        view_->setPage(page_);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
    }
    ~TWebEngineBrowser() override
    {
        // Result callbacks still due are called while the page goes away.
        ++serial_;
        OnDocumentComplete = nullptr;
        OnTitleChange = nullptr;
        delete view_.data(); // before the page it shows
        delete page_;
    }

    void Navigate(const std::string &url) override
    {
        page_->load(QUrl::fromUserInput(QString::fromStdString(url)));
    }
    void LoadFromString(const std::string &html) override
    {
        page_->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())), QUrl("about:blank"));
    }
    void SetAudioMuted(bool muted) override { page_->setAudioMuted(muted); }
    QWidget *View() const override { return view_; }

private:
    void Finished(bool ok)
    {
        const std::string url = page_->url().toString().toStdString();
        if (!ok) {
            Complete(url, false, {});
            return;
        }
        const int serial = serial_;
        QPointer<TWebEngineBrowser> self(this);
        page_->runJavaScript(QString::fromLatin1(kReadObjects), QWebEngineScript::ApplicationWorld,
                             [self, serial, url](const QVariant &result) {
                                 // A later page has begun meanwhile: this one's objects are gone.
                                 if (!self || serial != self->serial_)
                                     return;
                                 self->Complete(url, true, ObjectsOf(result));
                             });
    }
    void Complete(const std::string &url, bool ok, const std::vector<TPageObject> &objects)
    {
        if (!OnDocumentComplete)
            return;
        const auto handler = OnDocumentComplete; // it may replace itself
        handler(url, ok, objects);
    }

    QWebEnginePage *page_;
    QPointer<QWebEngineView> view_;
    int serial_ = 0;
};

} // namespace

namespace {

// Nothing may be thrown across the library's edge: the error is handed back.
WebBrowser *Made(QObject *parent, QWidget *viewParent, std::string &error)
{
    try {
        return new TWebEngineBrowser(parent, viewParent);
    } catch (const std::exception &e) {
        error = e.what();
        return nullptr;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) WebBrowser *orvane_create_web_browser(QObject *parent,
                                                                                         std::string &error)
{
    return Made(parent, nullptr, error);
}

extern "C" __attribute__((visibility("default"))) WebBrowser *orvane_create_web_view(QWidget *parent,
                                                                                      std::string &error)
{
    return Made(parent, parent, error);
}
