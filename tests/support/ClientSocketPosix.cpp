/*
 * POSIX half of the client socket functions: plain BSD socket calls on a descriptor carried in the
 * intptr_t handle, where socket's -1 on failure is already the value ClientSocket checks for.
 */
#include "ClientSocket.h"
#include "ClientSocketPlatform.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace lumora::test {

// SOCK_CLOEXEC keeps the descriptor out of programs started by this one.
std::intptr_t OpenSocket(int family) { return socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void CloseSocket(std::intptr_t socket) { close(static_cast<int>(socket)); }

void MakeNonBlocking(std::intptr_t socket)
{
    const int fd = static_cast<int>(socket);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

long SendSome(std::intptr_t socket, const char* bytes, size_t count)
{
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the test program.
    return static_cast<long>(send(static_cast<int>(socket), bytes, count, MSG_NOSIGNAL));
}

long ReceiveSome(std::intptr_t socket, char* bytes, size_t count, bool& wouldBlock)
{
    const ssize_t n = recv(static_cast<int>(socket), bytes, count, 0);
    // EINTR also counts as nothing-yet, so Receive stops its loop instead of marking the
    // connection closed.
    wouldBlock = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    return static_cast<long>(n);
}

void WaitReadable(std::intptr_t socket, int ms)
{
    pollfd p{static_cast<int>(socket), POLLIN, 0};
    poll(&p, 1, ms);
}

}  // namespace lumora::test
