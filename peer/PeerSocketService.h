#pragma once

#include "peer/PeerEventLoop.h"
#include "peer/PeerSendQueue.h"
#include "peer/PeerSocketRegistry.h"
#include "platform/Thread.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The peer links of a run as one whole: the network thread, the socket registry on it, the
// peer-send queue that serves the action queue's peer messages, and the command thread that
// hands what arrives to the main window. The document starts it with the peering and stops it
// at the end; its calls may be made from any thread (they go to the network thread).
class CPeerSocketService {
public:
    struct Settings {
        // The address the command port's sockets bind to; empty binds every interface.
        std::string localAddress;
        int commandPort = 0;
        // The senders allowed besides the WAN peers: the members, the configured addresses.
        std::vector<std::string> knownAddresses;
        std::vector<std::pair<std::string, int>> wanPeers;
        std::chrono::seconds reconnectPeriod{5};
    };

    CPeerSocketService();
    ~CPeerSocketService();
    CPeerSocketService(const CPeerSocketService&) = delete;
    CPeerSocketService& operator=(const CPeerSocketService&) = delete;

    // Starts the threads, binds the command port's UDP socket and TCP listener and installs the
    // peer-send queue as the action queue's peer sender. False when a thread did not start;
    // a port that cannot be bound is logged and the run goes on without it.
    bool Start(const Settings& settings);
    // Removes the sender, closes every link and ends the threads.
    void Stop();
    bool IsRunning() const { return m_running; }

    // Starts a TCP connect to a peer of the probe's own (once per address and port).
    void Connect(const std::string& address, int port);
    // Takes the link of that id out of the registry and closes it.
    void RemoveLink(uint64_t socketId);
    void AddKnownAddress(const std::string& address);
    void SetWanPeers(std::vector<std::pair<std::string, int>> peers);

    // Runs `work` with the registry on the network thread and returns its result.
    template <class Work>
    auto WithRegistry(Work&& work) {
        return m_loop.Call([this, &work] { return work(*m_registry); });
    }
    CPeerSendQueue& GetSendQueue() { return *m_sendQueue; }
    // The ports the command port's sockets got (the option's, or the system's choice for 0).
    int GetUdpPort() const { return m_udpPort; }
    int GetListenPort() const { return m_listenPort; }

private:
    CPeerEventLoop m_loop;
    std::unique_ptr<CPeerSockets> m_registry;
    std::unique_ptr<CPeerSendQueue> m_sendQueue;
    Thread m_commandThread;
    Settings m_settings;
    int m_udpPort = 0;
    int m_listenPort = 0;
    bool m_running = false;
};
