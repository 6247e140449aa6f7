#pragma once

#include "core/StringList.h"

// The host's own IPv4 addresses other than 127.0.0.1, as dotted text, in the order the system
// lists its interfaces, each once. False (with `error` set to errno) when the system could not
// list them.
bool FindLocalIPAddresses(CStringList& addresses, int& error);
