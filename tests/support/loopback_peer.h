#pragma once

// A local program's side of a loopback connection to the instance port, in plain sockets so
// that the unit tests, the reliability tests and the fuzz target all talk to the guard the
// same way an unrelated program would.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

using PeerSocket = SOCKET;
constexpr PeerSocket NO_PEER = INVALID_SOCKET;
using PeerAddressSize = int;

inline void close_peer(PeerSocket s) {
    ::closesocket(s);
}

// Winsock serves no socket call before its start; it counts its users, so once is enough.
inline bool start_peer_sockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using PeerSocket = int;
constexpr PeerSocket NO_PEER = -1;
using PeerAddressSize = socklen_t;

inline void close_peer(PeerSocket fd) {
    ::close(fd);
}

inline bool start_peer_sockets() {
    return true;
}
#endif

inline sockaddr_in loopback_address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port that nothing used a moment ago; each test takes its own.
inline int free_port() {
    start_peer_sockets();
    const PeerSocket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback_address(0);
    PeerAddressSize size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close_peer(fd);
    return ntohs(address.sin_port);
}

// A socket connected to `port`, or NO_PEER when no connection could be made. It does not wait
// for the guard to accept: the system completes the handshake. With the guard's backlog of
// five full, the system drops the handshake and the connect waits for its retry a second later;
// that, not the guard, sets the pace of a test with many peers.
inline PeerSocket connect_to(int port) {
    if (!start_peer_sockets())
        return NO_PEER;
    const PeerSocket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd == NO_PEER)
        return NO_PEER;
    const sockaddr_in address = loopback_address(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close_peer(fd);
        return NO_PEER;
    }
    return fd;
}

// Ends the connection with a reset instead of an orderly close.
inline void close_with_reset(PeerSocket fd) {
    const linger abort_now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_now), sizeof abort_now);
    close_peer(fd);
}
