#pragma once
// Opening an address with the desktop's handler: the web browser for a web
// address, the file manager or a viewer for a local path.

#include <string>

// Opens the address under a wait cursor. False when nothing could open it.
bool OpenInBrowser(const std::string &address);
