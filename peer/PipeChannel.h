#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// How a channel is opened. Bit 0 of the pipe flags: the server writes and the client reads;
// bit 1: the client writes and the server reads.
struct PipeChannelOptions {
    using DataCallback = std::function<void(void* context, const uint8_t* bytes, size_t count)>;

    std::string name;
    uint32_t pipeFlags = 0;
    bool server = false;
    DataCallback callback; // none: no reader thread
    void* context = nullptr;
};

// Joins two processes of one user on this machine. The server takes the channel's rendezvous
// in the user's runtime folder ($XDG_RUNTIME_DIR, else /tmp/vantora-<uid>; 0700 and the
// user's own, or nothing is made there): a lock file "<name>.lock" in the folder of the
// channel's identifier, held locked for as long as the channel is open and holding the
// server's process id and pipe flags, and a Unix socket "<name>.sock" beside it. The client
// finds both, checks that the lock is held by a live server of its own user and connects.
// Each side checks the other's credentials (SO_PEERCRED): a process of another user is
// refused, and the server goes on waiting for its client.
//
// One client per opening. Each side writes to and reads from its ends as the flags allow,
// and a reader thread hands every block read (up to 4095 bytes) to the callback. The
// callback runs on that thread, beside the owner's Write and Close; once Close has run no
// further callback is made.
//
// Failures give 0 and leave a status code; nothing is logged.
class CPipeChannel {
public:
    static constexpr uint32_t kStatusOk = 0x40000000;
    static constexpr uint32_t kStatusInUse = 0x40000001;
    static constexpr uint32_t kStatusCannotRegister = 0x40000002;
    static constexpr uint32_t kStatusNoChannel = 0x40000003;
    static constexpr uint32_t kStatusNotRegistered = 0x40000004;
    static constexpr uint32_t kStatusNoPipes = 0x40000005;
    static constexpr uint32_t kStatusNoReader = 0x40000006;
    static constexpr uint32_t kStatusReadFailed = 0x40000007;
    static constexpr uint32_t kStatusWriteFailed = 0x40000008;
    static constexpr uint32_t kStatusAlreadyOpen = 0x40000009;

    static constexpr uint32_t kServerWrites = 1;
    static constexpr uint32_t kClientWrites = 2;
    static constexpr size_t kReadBlock = 4095;

    // A random identifier of the form {XXXXXXXX-1492-1946-2005-XXXXXXXX}.
    CPipeChannel();
    explicit CPipeChannel(std::string identifier);
    ~CPipeChannel();
    CPipeChannel(const CPipeChannel&) = delete;
    CPipeChannel& operator=(const CPipeChannel&) = delete;

    int Open(const PipeChannelOptions& options);
    int Write(const void* buffer, size_t count);
    int Read(void* buffer, size_t count, size_t& got);
    void Close();

    uint32_t GetStatus() const { return m_status.load(); }
    const std::string& GetIdentifier() const { return m_identifier; }
    const std::string& GetName() const { return m_name; }
    // The folder of this channel's rendezvous files (built by the opening).
    const std::string& GetKeyPath() const { return m_keyPath; }
    // Connections the server turned away: another user's processes.
    int GetRefusedPeers() const { return m_refused.load(); }

    // The user's runtime folder, made when missing; empty when it is not safe to use.
    static std::string RuntimeFolder();
    static std::string MakeRandomIdentifier();
    // The identifier of the same form that `seed` always gives (a hash of it): processes that
    // share a seed, such as a working folder, meet on the same channels.
    static std::string MakeIdentifier(const std::string& seed);

private:
    struct Reader;

    void Init();
    bool RegisterServer();
    bool PublishHandles();
    bool ConnectClient();
    bool StartReader();
    void DeleteRegistration();
    void CloseHandles();
    void SetStatus(uint32_t status) { m_status = status; }
    // The server's connection, accepted now when none is yet: blocking or only when pending.
    int ServerConnection(bool wait);
    int ReadHandle();

    static void PipeReaderThread(CPipeChannel* channel, std::shared_ptr<Reader> reader);

    std::string m_identifier;
    std::string m_keyPath;
    std::atomic<uint32_t> m_status{kStatusOk};
    std::string m_name;
    uint32_t m_pipeFlags = 0;
    bool m_server = false;
    PipeChannelOptions::DataCallback m_callback;
    void* m_context = nullptr;
    bool m_open = false;
    bool m_closed = false;
    bool m_registered = false;

    int m_lock = -1;     // server: the locked rendezvous file
    int m_listener = -1; // server: the socket the client connects to
    std::mutex m_connectionMutex;
    int m_connection = -1; // guarded by m_connectionMutex: the one link of this opening
    bool m_canRead = false;
    bool m_canWrite = false;
    std::atomic<int> m_refused{0};

    std::mutex m_closeMutex; // a Close inside the callback and the owner's may meet
    std::shared_ptr<Reader> m_reader;
    std::thread m_readerThread;
    std::atomic<bool> m_keepReading{true};
};
