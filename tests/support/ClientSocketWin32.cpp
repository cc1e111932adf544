/*
 * Winsock half of the client socket functions. The SOCKET handle is carried in an intptr_t, and
 * INVALID_SOCKET is mapped to -1, so ClientSocket's checks for a negative handle hold on Windows
 * too.
 */
#include "ClientSocket.h"
#include "ClientSocketPlatform.h"

#include <algorithm>

namespace lumora::test {

namespace {

SOCKET Handle(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

}  // namespace

std::intptr_t OpenSocket(int family)
{
    // Winsock, started once for the test program.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return -1;
    const SOCKET s = socket(family, SOCK_STREAM, 0);
    return s == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(s);
}

void CloseSocket(std::intptr_t socket) { closesocket(Handle(socket)); }

void MakeNonBlocking(std::intptr_t socket)
{
    u_long nonBlocking = 1;
    ioctlsocket(Handle(socket), FIONBIO, &nonBlocking);
}

long SendSome(std::intptr_t socket, const char* bytes, size_t count)
{
    // send takes an int length, so each call offers at most 1 MiB (1 << 20 bytes);
    // ClientSocket::Send loops for the rest.
    return send(Handle(socket), bytes, static_cast<int>(std::min<size_t>(count, 1 << 20)), 0);
}

long ReceiveSome(std::intptr_t socket, char* bytes, size_t count, bool& wouldBlock)
{
    const int n = recv(Handle(socket), bytes, static_cast<int>(count), 0);
    // Any other error leaves wouldBlock false, so Receive treats the connection as closed.
    wouldBlock = n < 0 && WSAGetLastError() == WSAEWOULDBLOCK;
    return n;
}

void WaitReadable(std::intptr_t socket, int ms)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Handle(socket), &readable);
    // The milliseconds are split into seconds and microseconds, e.g. 1500 ms gives {1, 500000}.
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores select's first argument; the result is not needed because the caller reads
    // next anyway.
    select(0, &readable, nullptr, nullptr, &wait);
}

}  // namespace lumora::test
