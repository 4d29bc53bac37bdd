#pragma once
// The plain face the program falls back on when no skin folder can be used
// (a damaged or missing "Skins/"): the default skin, carried inside the
// executable, so that a window can always be shown.

#include <string>

// A folder holding the built-in skin, written out on first use and kept for
// the rest of the run; empty when it could not be written.
std::string BuiltInSkinFolder();
