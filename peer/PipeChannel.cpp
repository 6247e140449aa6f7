#include "peer/PipeChannel.h"

#include "peer/PeerIdentifiers.h"
#include "platform/StrFormat.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// What the reader thread shares with its channel. The thread calls its own copy of the
// callback, so that a channel closed and destroyed inside the callback is not touched again.
struct CPipeChannel::Reader {
    std::atomic<bool> stopMark{true};
    PipeChannelOptions::DataCallback callback;
    void* context = nullptr;
};

namespace {

constexpr mode_t kPrivateFolder = 0700;

// A folder that is ours alone: made when missing, refused when it is a link, another user's or
// open to others.
bool PrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Names become file names: letters, digits, blanks and "-_.{}" only, never "." or "..".
bool IsSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 64)
        return false;
    for (const unsigned char c : name) {
        if (!std::isalnum(c) && !std::strchr(" -_.{}", c))
            return false;
    }
    return true;
}

bool FillSocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool SameUser(int socket, pid_t* pid = nullptr) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    if (pid)
        *pid = peer.pid;
    return peer.uid == geteuid();
}

// The rendezvous file's text: "<pid> <pipe flags>".
bool ReadRendezvous(int fd, long& pid, unsigned long& flags) {
    char text[64] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return false;
    char* end = nullptr;
    pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0)
        return false;
    char* flagsEnd = nullptr;
    flags = std::strtoul(end, &flagsEnd, 10);
    return flagsEnd != end;
}

bool WriteRendezvous(int fd, unsigned long flags) {
    const std::string text = StrFormat("%ld %lu\n", static_cast<long>(getpid()), flags);
    return ftruncate(fd, 0) == 0 &&
           pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

void CloseHandle(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

std::string CPipeChannel::RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (runtime && runtime[0] == '/') {
        struct stat st {};
        if (lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0)
            base = std::string(runtime) + "/vantora";
    }
    if (base.empty())
        base = StrFormat("/tmp/vantora-%lu", static_cast<unsigned long>(geteuid()));
    return PrivateFolder(base) ? base : std::string();
}

std::string CPipeChannel::MakeRandomIdentifier() {
    int drawn[4];
    for (int& value : drawn)
        value = PeerRandomInRange(0, 0x7FFF);
    return StrFormat("{%04X%04X-1492-1946-2005-%04X%04X}", drawn[3], drawn[2], drawn[1], drawn[0]);
}

std::string CPipeChannel::MakeIdentifier(const std::string& seed) {
    // FNV-1a, 64 bits; each four-digit half keeps its first digit at most 7, as random ones do.
    uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : seed) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    const uint64_t masked = hash & 0x7FFF7FFF7FFF7FFFULL;
    return StrFormat("{%08X-1492-1946-2005-%08X}", static_cast<unsigned>(masked >> 32),
                     static_cast<unsigned>(masked));
}

CPipeChannel::CPipeChannel() : m_identifier(MakeRandomIdentifier()) {
    Init();
}

CPipeChannel::CPipeChannel(std::string identifier) : m_identifier(std::move(identifier)) {
    Init();
}

CPipeChannel::~CPipeChannel() {
    Close();
}

void CPipeChannel::Init() {
    m_name = "No Name";
    m_status = kStatusOk;
    m_keyPath.clear();
    m_pipeFlags = 0;
    m_server = false;
    m_open = false;
    m_closed = false;
    m_registered = false;
    m_keepReading = true;
}

int CPipeChannel::Open(const PipeChannelOptions& options) {
    if (m_open) {
        SetStatus(kStatusAlreadyOpen);
        return 0;
    }
    m_name = options.name;
    m_pipeFlags = options.pipeFlags;
    m_server = options.server;
    m_callback = options.callback;
    m_context = options.context;
    m_open = true;
    m_closed = false;
    if (m_server) {
        if (!RegisterServer())
            return 0;
        if ((m_pipeFlags & (kServerWrites | kClientWrites)) == 0 || !PublishHandles() ||
            !StartReader()) {
            SetStatus(kStatusNoPipes);
            DeleteRegistration();
            return 0;
        }
        return 1;
    }
    if (!ConnectClient())
        return 0;
    return StartReader() ? 1 : 0;
}

bool CPipeChannel::RegisterServer() {
    const std::string runtime = RuntimeFolder();
    if (runtime.empty() || !IsSafeName(m_identifier) || !IsSafeName(m_name)) {
        SetStatus(kStatusCannotRegister);
        return false;
    }
    m_keyPath = runtime + "/" + m_identifier;
    if (!PrivateFolder(m_keyPath)) {
        SetStatus(kStatusCannotRegister);
        return false;
    }
    const std::string lockPath = m_keyPath + "/" + m_name + ".lock";
    int lock = -1;
    // A closing owner unlinks its lock file: a lock won on the file it unlinked is worth
    // nothing, so the file locked must still be the one at the path.
    for (int attempt = 0; attempt < 3 && lock < 0; ++attempt) {
        lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) {
            SetStatus(kStatusCannotRegister);
            return false;
        }
        // A live owner holds the lock; one that ended, even without closing, left it free.
        if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(lock);
            SetStatus(error == EWOULDBLOCK ? kStatusInUse : kStatusCannotRegister);
            return false;
        }
        struct stat held {};
        struct stat named {};
        if (fstat(lock, &held) != 0 || lstat(lockPath.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev)
            CloseHandle(lock);
    }
    if (lock < 0) {
        SetStatus(kStatusCannotRegister);
        return false;
    }
    if (!WriteRendezvous(lock, 0)) {
        close(lock);
        SetStatus(kStatusCannotRegister);
        return false;
    }
    m_lock = lock;
    m_registered = true;
    return true;
}

bool CPipeChannel::PublishHandles() {
    const std::string socketPath = m_keyPath + "/" + m_name + ".sock";
    sockaddr_un address{};
    if (!FillSocketAddress(socketPath, address))
        return false;
    // The lock is ours: a socket file left by an owner that ended is taken over.
    unlink(socketPath.c_str());
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        return false;
    if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(m_listener, 4) != 0)
        return false;
    m_canWrite = (m_pipeFlags & kServerWrites) != 0;
    m_canRead = (m_pipeFlags & kClientWrites) != 0;
    return WriteRendezvous(m_lock, m_pipeFlags);
}

bool CPipeChannel::ConnectClient() {
    const std::string runtime = RuntimeFolder();
    if (runtime.empty() || !IsSafeName(m_identifier) || !IsSafeName(m_name)) {
        SetStatus(kStatusNoChannel);
        return false;
    }
    m_keyPath = runtime + "/" + m_identifier;
    const std::string base = m_keyPath + "/" + m_name;
    int lock = open((base + ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    long pid = 0;
    unsigned long flags = 0;
    bool live = lock >= 0 && ReadRendezvous(lock, pid, flags) && flags != 0 &&
                (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    // Only a held lock shows a server that is still open.
    if (live && flock(lock, LOCK_SH | LOCK_NB) == 0) {
        flock(lock, LOCK_UN);
        live = false;
    }
    if (lock >= 0)
        close(lock);
    sockaddr_un address{};
    int link = -1;
    if (live && FillSocketAddress(base + ".sock", address)) {
        link = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        pid_t serverPid = 0;
        if (link >= 0 &&
            (connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
             !SameUser(link, &serverPid) || serverPid != static_cast<pid_t>(pid)))
            CloseHandle(link);
    }
    if (link < 0) {
        SetStatus(kStatusNoChannel);
        return false;
    }
    m_canRead = (flags & kServerWrites) != 0;
    m_canWrite = (flags & kClientWrites) != 0;
    if (!m_canRead)
        shutdown(link, SHUT_RD);
    if (!m_canWrite)
        shutdown(link, SHUT_WR);
    std::lock_guard lockConnection(m_connectionMutex);
    m_connection = link;
    return true;
}

bool CPipeChannel::StartReader() {
    if (!m_callback)
        return true;
    auto reader = std::make_shared<Reader>();
    reader->callback = m_callback;
    reader->context = m_context;
    try {
        m_readerThread = std::thread(PipeReaderThread, this, reader);
    } catch (const std::system_error&) {
        SetStatus(kStatusNoReader);
        return false;
    }
    m_reader = std::move(reader);
    return true;
}

int CPipeChannel::ServerConnection(bool wait) {
    // The listener does not block: the reader waits for a client in poll, without the lock,
    // and whichever of the reader and a Write comes first takes the client under the lock.
    std::unique_lock lock(m_connectionMutex);
    while (m_connection < 0 && m_listener >= 0 && m_keepReading) {
        const int listener = m_listener;
        if (wait) {
            lock.unlock();
            pollfd pending{listener, POLLIN, 0};
            const int ready = poll(&pending, 1, -1);
            lock.lock();
            if (ready < 0 && errno != EINTR)
                return -1;
            if (m_connection >= 0 || !m_keepReading)
                break;
        }
        const int link = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (link < 0) {
            if (wait && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            return -1;
        }
        if (!SameUser(link)) {
            close(link);
            ++m_refused;
            if (!wait)
                return -1;
            continue;
        }
        if (!m_canRead)
            shutdown(link, SHUT_RD);
        if (!m_canWrite)
            shutdown(link, SHUT_WR);
        m_connection = link;
    }
    return m_connection;
}

int CPipeChannel::ReadHandle() {
    if (!m_canRead)
        return -1;
    if (m_server)
        return ServerConnection(true);
    std::lock_guard lock(m_connectionMutex);
    return m_connection;
}

void CPipeChannel::PipeReaderThread(CPipeChannel* channel, std::shared_ptr<Reader> reader) {
    // The channel is touched only while the stop mark is up: Close lowers it first and waits
    // for this thread, unless Close runs inside the callback, where this thread ends at once.
    uint8_t block[kReadBlock];
    while (reader->stopMark && channel->m_keepReading) {
        const int fd = channel->ReadHandle();
        if (fd < 0 || !reader->stopMark)
            break;
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !reader->stopMark)
            break;
        reader->callback(reader->context, block, static_cast<size_t>(got));
    }
}

int CPipeChannel::Write(const void* buffer, size_t count) {
    const int fd = m_canWrite ? (m_server ? ServerConnection(false) : [this] {
        std::lock_guard lock(m_connectionMutex);
        return m_connection;
    }())
                              : -1;
    if (fd < 0) {
        SetStatus(kStatusWriteFailed);
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t sent = send(fd, bytes + done, count - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            break;
        done += static_cast<size_t>(sent);
    }
    if (done != count) {
        SetStatus(kStatusWriteFailed);
        return 0;
    }
    return 1;
}

int CPipeChannel::Read(void* buffer, size_t count, size_t& got) {
    got = 0;
    const int fd = ReadHandle();
    ssize_t read = -1;
    if (fd >= 0) {
        do {
            read = recv(fd, buffer, count, 0);
        } while (read < 0 && errno == EINTR);
    }
    if (read < 0) {
        SetStatus(kStatusReadFailed);
        return 0;
    }
    got = static_cast<size_t>(read);
    return 1;
}

void CPipeChannel::DeleteRegistration() {
    if (!m_registered) {
        SetStatus(kStatusNotRegistered);
        return;
    }
    // Only this name's files go: other channels of the identifier may still be open.
    const std::string base = m_keyPath + "/" + m_name;
    unlink((base + ".sock").c_str());
    if (unlink((base + ".lock").c_str()) != 0 && errno != ENOENT) {
        SetStatus(kStatusNotRegistered);
        return;
    }
    m_registered = false;
    // The identifier's folder goes once its last channel has: it is made again when needed.
    rmdir(m_keyPath.c_str());
}

void CPipeChannel::Close() {
    std::thread reader;
    {
        std::lock_guard closing(m_closeMutex);
        if (m_closed)
            return;
        m_open = false;
        m_closed = true;
        m_keepReading = false;
        DeleteRegistration();
        if (m_reader)
            m_reader->stopMark = false;
        {
            std::lock_guard lock(m_connectionMutex);
            // Wakes a reader blocked waiting for a client or for bytes.
            if (m_listener >= 0)
                shutdown(m_listener, SHUT_RDWR);
            if (m_connection >= 0)
                shutdown(m_connection, SHUT_RDWR);
        }
        reader = std::move(m_readerThread);
        // Inside the callback: the reader ends by itself once the callback returns, without
        // touching the channel again.
        if (reader.joinable() && reader.get_id() == std::this_thread::get_id()) {
            reader.detach();
            CloseHandles();
            return;
        }
    }
    // The lock is not held while waiting: a Close inside the callback must be able to return.
    if (reader.joinable())
        reader.join();
    std::lock_guard closing(m_closeMutex);
    CloseHandles();
}

void CPipeChannel::CloseHandles() {
    std::lock_guard lock(m_connectionMutex);
    CloseHandle(m_connection);
    CloseHandle(m_listener);
    CloseHandle(m_lock);
    m_reader.reset();
}
