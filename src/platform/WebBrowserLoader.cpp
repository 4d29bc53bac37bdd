#include "platform/WebBrowser.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

void *library = nullptr;

// The browser's processes refuse to start as root inside their sandbox;
// only then is it switched off.
void AllowRunningAsRoot()
{
    if (geteuid() != 0)
        return;
    const char *flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string value = flags ? flags : "";
    if (value.find("--no-sandbox") != std::string::npos)
        return;
    value += value.empty() ? "--no-sandbox" : " --no-sandbox";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", value.c_str(), 1);
}

// Opens the library once, on the GUI thread; it stays for the life of the
// process, as the web engine cannot be started twice.
template <typename F>
F Factory(const char *name)
{
    if (!library) {
        AllowRunningAsRoot();
        library = dlopen(WebBrowserLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw std::runtime_error(std::string("the web browser library could not be loaded: ") + dlerror());
    }
    auto factory = reinterpret_cast<F>(dlsym(library, name));
    if (!factory)
        throw std::runtime_error(std::string("the web browser library has no factory ") + name);
    return factory;
}

template <typename F, typename P>
std::unique_ptr<WebBrowser> Create(const char *name, P *parent)
{
    std::string error;
    std::unique_ptr<WebBrowser> browser(Factory<F>(name)(parent, error));
    if (!browser)
        throw std::runtime_error(error.empty() ? "the web browser could not be created" : error);
    return browser;
}

} // namespace

std::string WebBrowserLibrary() { return "liborvane_web.so"; }

bool WebBrowserLoaded() { return library != nullptr; }

std::unique_ptr<WebBrowser> CreateWebBrowser(QObject *parent)
{
    return Create<TWebBrowserFactory>(ORVANE_WEB_BROWSER_FACTORY, parent);
}

std::unique_ptr<WebBrowser> CreateWebView(QWidget *parent)
{
    return Create<TWebViewFactory>(ORVANE_WEB_VIEW_FACTORY, parent);
}
