// What ClientSocket asks of its platform's half, and the system's socket
// headers with a socket address made from a text address.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora::test {

// The address of host (an IPv4 or IPv6 address) and port; its size, 0 when
// host is not an address.
inline socklen_t SocketAddress(const std::string& host, int port, sockaddr_storage& address)
{
    address = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        return sizeof *v4;
    }
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        return sizeof *v6;
    }
    return 0;
}

// The platform's half: a new TCP socket for IPv4 or IPv6 (Winsock started
// first), -1 when none could be made, and its end; making it non-blocking;
// send and recv on it (wouldBlock: nothing to take yet); and a wait of up to
// ms for bytes to arrive.
std::intptr_t OpenSocket(int family);
void CloseSocket(std::intptr_t socket);
void MakeNonBlocking(std::intptr_t socket);
long SendSome(std::intptr_t socket, const char* bytes, size_t count);
long ReceiveSome(std::intptr_t socket, char* bytes, size_t count, bool& wouldBlock);
void WaitReadable(std::intptr_t socket, int ms);

}  // namespace lumora::test
