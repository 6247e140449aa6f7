#include "tests/kit/FreePortRange.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

namespace {

// Ranges are cut from blocks of this many ports, each with its lock file, so that test
// processes asking for runs of different lengths still see each other's.
constexpr int kBlock = 100;
// Below this lie the ports of the machine's own services.
constexpr int kLowest = 10000;

// Binds a socket of `type` to `port` of 127.0.0.1 (0: any free one); the port bound, or 0.
int BindLoopback(int type, int port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int bound = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        bound = ntohs(address.sin_port);
    close(fd);
    return bound;
}

// The first port the kernel hands out on its own; ranges stay below it.
int EphemeralLow() {
    int low = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    return low > 0 ? low : 32768;
}

std::filesystem::path LockFolder() {
    std::error_code error;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path(error) / "vantora-test-ports";
    if (error)
        folder = "/tmp/vantora-test-ports";
    if (std::filesystem::create_directories(folder, error))
        std::filesystem::permissions(folder, std::filesystem::perms::all, error);
    return folder;
}

// Locks the block of ports starting at `first`; the lock's descriptor, or -1 when another
// process holds it.
int LockBlock(const std::filesystem::path& folder, int first) {
    const std::string path = (folder / (std::to_string(first) + ".lock")).string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int FreeUdpPort() {
    return BindLoopback(SOCK_DGRAM, 0);
}

int FreePeerPort(const std::string& address) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        const int tcp = socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof where;
        if (bind(tcp, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            getsockname(tcp, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
            close(tcp);
            return 0;
        }
        const int udp = socket(AF_INET, SOCK_DGRAM, 0);
        const bool free = bind(udp, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
        close(udp);
        close(tcp);
        if (free)
            return ntohs(where.sin_port);
    }
    return 0;
}

FreePortRange::FreePortRange(int count) : m_count(count) {
    if (count <= 0)
        return;
    int high = EphemeralLow();
    if (high - kLowest < count + kBlock)
        high = 65536;
    const int blocks = (high - kLowest) / kBlock;
    const int needed = (count + kBlock - 1) / kBlock;
    const int starts = blocks - needed + 1;
    if (starts <= 0)
        return;
    const std::filesystem::path folder = LockFolder();
    // A random first candidate spares concurrent runs from all trying the same blocks first.
    const int offset = static_cast<int>(std::random_device{}() % static_cast<unsigned>(starts));
    for (int i = 0; i < starts; ++i) {
        const int first = kLowest + ((offset + i) % starts) * kBlock;
        bool locked = true;
        for (int block = 0; block < needed && locked; ++block) {
            const int fd = LockBlock(folder, first + block * kBlock);
            locked = fd >= 0;
            if (locked)
                m_locks.push_back(fd);
        }
        // Another process outside the tests may still hold one of the ports.
        for (int port = first; port < first + count && locked; ++port)
            locked = BindLoopback(SOCK_DGRAM, port) == port;
        if (locked) {
            m_first = first;
            return;
        }
        Release();
    }
}

FreePortRange::~FreePortRange() {
    Release();
}

FreePortRange::FreePortRange(FreePortRange&& other) noexcept
    : m_first(other.m_first), m_count(other.m_count), m_locks(std::move(other.m_locks)) {
    other.m_first = 0;
    other.m_locks.clear();
}

FreePortRange& FreePortRange::operator=(FreePortRange&& other) noexcept {
    if (this != &other) {
        Release();
        m_first = other.m_first;
        m_count = other.m_count;
        m_locks = std::move(other.m_locks);
        other.m_first = 0;
        other.m_locks.clear();
    }
    return *this;
}

void FreePortRange::Release() {
    for (const int fd : m_locks)
        close(fd);
    m_locks.clear();
    m_first = 0;
}

} // namespace testkit
