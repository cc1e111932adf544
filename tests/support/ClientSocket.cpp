/*
 * This is a test client's TCP connection, built on the platform functions of
 * ClientSocketPlatform.h. The constructor connects while the socket still blocks and only then
 * makes it non-blocking, so Send and Receive afterwards take or hand over only what the socket
 * allows at once. Received bytes pile up in received_, from which NextLine and WaitLine cut whole
 * lines, and Unfinished shows the rest. A failed construction leaves socket_ at -1, which Send,
 * Receive, Close and Reset check.
 */
#include "ClientSocket.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ClientSocketPlatform.h"

namespace lumora::test {

ClientSocket::~ClientSocket() { Close(); }

ClientSocket::ClientSocket(int port, int receiveBuffer, const std::string& host)
{
    sockaddr_storage address;
    const socklen_t size = SocketAddress(host, port, address);
    // A size of 0 means host is neither an IPv4 nor an IPv6 address: a gtest failure is recorded
    // and the object stays unconnected.
    if (size == 0) {
        ADD_FAILURE() << "not an address: " << host;
        return;
    }
    const std::intptr_t s = OpenSocket(address.ss_family);
    if (s < 0) return;
    // The buffer is set before connect so that it applies to the connection from its start.
    if (receiveBuffer > 0)
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        CloseSocket(s);
        return;
    }
    // Only after connect, so connect itself waits for the server's answer.
    MakeNonBlocking(s);
    socket_ = s;
}

size_t ClientSocket::Send(std::string_view text)
{
    size_t sent = 0;
    while (socket_ >= 0 && sent < text.size()) {
        const long n = SendSome(socket_, text.data() + sent, text.size() - sent);
        // Zero or a negative count, whether from a full socket or an error, stops the loop; the
        // caller gets the partial count.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return sent;
}

bool ClientSocket::Receive()
{
    char buffer[4096];
    while (socket_ >= 0 && !closed_) {
        bool wouldBlock = false;
        const long n = ReceiveSome(socket_, buffer, sizeof buffer, wouldBlock);
        // Reads repeat until the socket has nothing more, so one call drains everything that has
        // arrived.
        if (n > 0) {
            received_.append(buffer, static_cast<size_t>(n));
            total_ += static_cast<size_t>(n);
            continue;
        }
        // Only a negative count marks an empty socket; a count of 0 is the server's orderly close.
        if (n < 0 && wouldBlock) break;
        closed_ = true;  // the end of the stream, or a reset
    }
    return socket_ >= 0 && !closed_;
}

bool ClientSocket::Receive(int ms)
{
    // The wait's result is not used: Receive itself finds out whether anything came or the
    // connection closed.
    if (socket_ >= 0 && !closed_) WaitReadable(socket_, ms);
    return Receive();
}

std::optional<std::string> ClientSocket::NextLine()
{
    const size_t end = received_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = received_.substr(0, end);
    received_.erase(0, end + 1);
    return line;
}

std::optional<std::string> ClientSocket::WaitLine(int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (auto line = NextLine()) return line;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // When time runs out or the connection closes, one last NextLine still returns a line
        // completed by the final read. For example, ms 500 with 300 ms spent leaves 200 ms for
        // this wait.
        if (left <= 0 || !Receive(static_cast<int>(left))) return NextLine();
    }
}

std::string_view ClientSocket::Unfinished() const
{
    const size_t end = received_.rfind('\n');
    // For received_ "ab\ncd" this gives "cd"; without any \n it gives the whole buffer.
    return std::string_view(received_).substr(end == std::string::npos ? 0 : end + 1);
}

void ClientSocket::Close()
{
    if (socket_ >= 0) CloseSocket(socket_);
    // socket_ becomes -1 so that a second Close, or the destructor, does not close the socket
    // again.
    socket_ = -1;
}

void ClientSocket::Reset()
{
    if (socket_ < 0) return;
    // Linger is on with a zero timeout.
    const linger abort{1, 0};  // an immediate close sends a reset
    setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    Close();
}

bool CanBindPort(int port, bool reuseAddress)
{
    sockaddr_storage address;
    const socklen_t size = SocketAddress("127.0.0.1", port, address);
    const std::intptr_t s = OpenSocket(AF_INET);
    const int yes = 1;
    if (reuseAddress) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    // The socket is closed right after the attempt, so a true result leaves the port free again.
    const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&address), size) == 0;
    CloseSocket(s);
    return bound;
}

}  // namespace lumora::test
