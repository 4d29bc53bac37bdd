#include "platform/WebBrowser.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

TWebBrowserFactory factory = nullptr;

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
TWebBrowserFactory Factory()
{
    if (factory)
        return factory;
    AllowRunningAsRoot();
    void *library = dlopen(WebBrowserLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(std::string("the web browser library could not be loaded: ") + dlerror());
    factory = reinterpret_cast<TWebBrowserFactory>(dlsym(library, ORVANE_WEB_BROWSER_FACTORY));
    if (!factory)
        throw std::runtime_error("the web browser library has no browser factory");
    return factory;
}

} // namespace

std::string WebBrowserLibrary() { return "liborvane_web.so"; }

bool WebBrowserLoaded() { return factory != nullptr; }

std::unique_ptr<WebBrowser> CreateWebBrowser(QObject *parent)
{
    std::string error;
    std::unique_ptr<WebBrowser> browser(Factory()(parent, error));
    if (!browser)
        throw std::runtime_error(error.empty() ? "the web browser could not be created" : error);
    return browser;
}
