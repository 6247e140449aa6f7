#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// A failure of the socket wrapper: the system's error number and what was being done.
class CWSocketException : public std::runtime_error {
public:
    CWSocketException(int error, const std::string& what);
    int GetErrorCode() const { return m_error; }

private:
    int m_error;
};

// A small blocking socket over POSIX: stream or datagram, IPv4 or IPv6 by what the host name
// resolves to. Every operation throws CWSocketException on failure; the socket is closed by
// the destructor, also while an exception unwinds.
//
// One object belongs to one thread.
class CWSocket {
public:
    enum class Kind { Stream, Datagram };

    CWSocket() = default;
    ~CWSocket() { Close(); }
    CWSocket(const CWSocket&) = delete;
    CWSocket& operator=(const CWSocket&) = delete;

    // The socket is made by the first of Bind or Connect, for the family of its address.
    void Create(Kind kind) { m_kind = kind; }
    // Binds to the address text (dotted or a name) and port.
    void Bind(uint16_t port, const std::string& address);
    // Connects to the host (dotted or a name) and port: for a datagram socket, fixes the peer
    // it sends to and the only one it hears.
    void Connect(const std::string& host, uint16_t port);
    void Send(const void* data, size_t length);
    // True when data can be read within `timeoutMs`.
    bool IsReadable(uint32_t timeoutMs);
    // The number of bytes read (0 for an empty datagram or a closed stream).
    size_t Receive(void* buffer, size_t length);
    void Close();

    int GetHandle() const { return m_socket; }

private:
    void Open(int family);

    Kind m_kind = Kind::Datagram;
    int m_socket = -1;
    int m_family = 0;
};
