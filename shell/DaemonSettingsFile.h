#pragma once

#include <string>

// The daemon settings document of the main frame: "VoraProbe.cfg" in the current folder, or,
// when there is none, a copy of the daemon's own "Daemon/WireSenDmn.cfg" of the start folder
// made as "VoraProbe.cfg" there. The copy holds the whole file, however long. Returns the file
// to load, or "" when neither exists (the settings keep their defaults).
std::string PrepareDaemonSettingsFile(const std::string& startDirectory);
