#pragma once
// Starting with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/, else ~/.config/autostart/) named after the
// program, which starts the given executable.

#include <string>

std::string AutoStartFileName(const std::string &name);
bool AutoStartEnabled(const std::string &name);
// Writes (on) or removes (off) the entry; false when that failed.
bool SetAutoStart(const std::string &name, const std::string &executable, bool on);
