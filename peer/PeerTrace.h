#pragma once

#include <cstdint>
#include <string>

class CPeerObject;

// "PeerTrace.txt": a copy of every peer message this probe writes (and, where the receiving
// side records them, receives), while the option "Trace Peer Messages" is on. One trace per
// process, opened when the peer fabric starts and closed when it stops; any thread may write.
//
// A record is a line of 71 '-', "[OUT] hh:mm:ss:mmm: from: a:p to: a:p" (or "[IN]"), the message
// and the dashes again; the file is a text file of CR LF lines, so the message's own CR LF
// line ends reach it as CR CR LF. Secrets in the message (password and community attributes)
// are blanked before they are written.

inline constexpr const char* kPeerTraceFileName = "PeerTrace.txt";

// False when the option is off, a trace is already open, or the file cannot be made (then the
// user is told "Error: Cannot Open Peer Trace File." once and tracing stays off).
bool OpenPeerTrace(const std::string& path = kPeerTraceFileName);
// 1 when it closed an open trace.
int ClosePeerTrace();
bool IsPeerTraceOpen();

// Appends one record; nothing while no trace is open or disk writes are stopped.
void WritePeerTrace(const std::string& text, const std::string& localAddress, int localPort,
                    const std::string& remoteAddress, int remotePort, bool outgoing);
void WritePeerTrace(const std::string& text, const std::string& localAddress, int localPort,
                    const std::string& remoteAddress, int remotePort, bool outgoing,
                    uint32_t millisecondsOfDay);
// With the local peer's address and port and the remote peer's contact address and port.
void WritePeerTraceForPeers(const std::string& text, const CPeerObject* local,
                            const CPeerObject* remote, bool outgoing);
