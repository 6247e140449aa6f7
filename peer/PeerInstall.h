#pragma once

// The peer fabric's part of the program's wiring: the event packages that every peer's
// subscription list keeps entries for and lists in the peer view.
void InstallPeerFabric();
