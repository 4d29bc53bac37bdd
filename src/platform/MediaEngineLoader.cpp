#include "platform/MediaEngineLoader.h"

#include <dlfcn.h>

#include <clocale>
#include <future>
#include <mutex>
#include <stdexcept>

namespace {

std::mutex loaderMutex;
TMediaEngineFactory factory = nullptr;
std::future<std::unique_ptr<TMediaEngine>> preloaded;
TMediaEngineOptions preloadedOptions;

// Opens the library once; it stays for the life of the process, as the
// engines' code lives in it.
TMediaEngineFactory Factory()
{
    std::lock_guard lock(loaderMutex);
    if (factory)
        return factory;
    void *library = dlopen(MediaEngineLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(std::string("the media engine library could not be loaded: ") + dlerror());
    factory = reinterpret_cast<TMediaEngineFactory>(dlsym(library, ORVANE_MEDIA_ENGINE_FACTORY));
    if (!factory)
        throw std::runtime_error("the media engine library has no engine factory");
    return factory;
}

std::unique_ptr<TMediaEngine> NewEngine(const TMediaEngineOptions &options)
{
    std::string error;
    std::unique_ptr<TMediaEngine> engine(Factory()(options, error));
    if (!engine)
        throw std::runtime_error(error.empty() ? "the media engine could not be created" : error);
    return engine;
}

} // namespace

std::string MediaEngineLibrary() { return "liborvane_engine.so"; }

void PreloadMediaEngine(const TMediaEngineOptions &options)
{
    // Engines parse numbers in the C locale; set it here, on the GUI thread,
    // as setlocale is no call for a worker.
    std::setlocale(LC_NUMERIC, "C");
    std::lock_guard lock(loaderMutex);
    if (preloaded.valid())
        return;
    preloadedOptions = options;
    preloaded = std::async(std::launch::async, [options] { return NewEngine(options); });
}

std::unique_ptr<TMediaEngine> CreateMediaEngine(const TMediaEngineOptions &options)
{
    std::future<std::unique_ptr<TMediaEngine>> waiting;
    {
        std::lock_guard lock(loaderMutex);
        waiting = std::move(preloaded);
    }
    if (waiting.valid()) {
        std::unique_ptr<TMediaEngine> engine = waiting.get();
        if (options == preloadedOptions)
            return engine;
    }
    std::setlocale(LC_NUMERIC, "C");
    return NewEngine(options);
}
