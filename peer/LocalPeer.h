#pragma once

#include "core/SettingsFile.h"
#include "peer/PeerObject.h"

#include <string>

// The probe's own peer object and the section of the peer file that keeps its identity across
// runs: "Instance <n>" of "Peer Config File", n the program's instance number.
//
// A run starts with the identity of its section. Without a file or a section the probe makes
// an identity (a new peer id) and saves it at once, so that the next run of the same instance
// is the same peer and another instance is a peer of its own. A file that cannot be read or is
// damaged is said so in the log and left as it is: the run goes on with a made identity, and
// the file is written only once that identity is changed.
class CLocalPeer {
public:
    // The identity a run makes when its section has none: the host's name, a new peer id, the
    // given address and the command port.
    static PeerIdentity MakeIdentity(const std::string& hostName, const std::string& address);

    // Makes the peer (application "Vantora") and gives it its identity.
    void Start(const std::string& path, int instance, const PeerIdentity& made);
    // Saves the identity when it differs from the one the file holds (or should hold). True
    // when nothing needed saving or the save succeeded.
    bool SaveIfChanged();
    // The run is over: the peer and its members go.
    void Stop();

    const CPeerObject::Handle& GetPeer() const { return m_peer; }
    // What the start found of the file: Read (the section was there), Missing (file or section
    // made anew), Unreadable or Malformed.
    LoadStatus GetFileStatus() const { return m_fileStatus; }
    const std::string& GetPath() const { return m_path; }
    int GetInstance() const { return m_instance; }

private:
    bool Save();

    CPeerObject::Handle m_peer;
    std::string m_path;
    int m_instance = 1;
    LoadStatus m_fileStatus = LoadStatus::Missing;
    PeerIdentity m_stored; // what the file holds for this instance, or is taken to hold
};
