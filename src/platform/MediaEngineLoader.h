#pragma once
// Where media engines come from: a plug-in library opened the first time an
// engine is wanted, so a start that plays nothing never maps the engine and
// its hundreds of libraries. A start that will play at once preloads: the
// library is opened and the first engine created on a worker thread while
// the windows come up.

#include "platform/MediaEngine.h"

#include <memory>
#include <string>

// Opens the library and creates an engine on a worker thread; the next
// CreateMediaEngine with the same options takes that engine.
void PreloadMediaEngine(const TMediaEngineOptions &options);
// A new engine (the preloaded one when the options match); throws
// std::runtime_error when the library or the engine fails.
std::unique_ptr<TMediaEngine> CreateMediaEngine(const TMediaEngineOptions &options);
// The plug-in's file name, looked up on the executable's library path.
std::string MediaEngineLibrary();
