#include "peer/PeerInstall.h"

#include "peer/EventPackages.h"

void InstallPeerFabric() {
    SetEventPackageList(AllEventPackages());
}
