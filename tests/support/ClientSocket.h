// A client's TCP connection to the display server, on Linux and Windows alike
// (the platform halves are ClientSocketPosix.cpp and ClientSocketWin32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TestSupport.h"

namespace lumora::test {

// A client's TCP connection to an address of this machine (IPv4 or IPv6),
// non-blocking once made. A small receive buffer (in bytes; 0 for the
// system's) makes a client whose unread replies pile up at the server rather
// than in its own kernel buffer.
class ClientSocket {
public:
    explicit ClientSocket(int port, int receiveBuffer = 0, const std::string& host = "127.0.0.1");
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    bool Connected() const { return socket_ >= 0; }
    // Sends what the socket takes now, up to all of text; how much it took
    // (less when it is full or the server is gone).
    size_t Send(std::string_view text);
    // Takes what has arrived, without waiting. False once the server has
    // closed the connection (or reset it).
    bool Receive();
    // Waits up to ms for something to arrive, then takes it.
    bool Receive(int ms);
    // The next whole line received, without its line end.
    std::optional<std::string> NextLine();
    // Waits up to ms for a whole line.
    std::optional<std::string> WaitLine(int ms = kPatienceMs);
    bool Closed() const { return closed_; }
    size_t BytesReceived() const { return total_; }
    // What came after the last whole line.
    std::string_view Unfinished() const;
    // Closes the connection: in order, or reset (the client killed, its
    // machine gone) so that the server's next read or write fails.
    void Close();
    void Reset();

private:
    std::intptr_t socket_ = -1;  // a descriptor, or a Winsock SOCKET; -1 for none
    std::string received_;
    size_t total_ = 0;
    bool closed_ = false;
};

// Whether a socket of another program could bind port on 127.0.0.1 now,
// asking for the port's address to be reused (SO_REUSEADDR) or not.
bool CanBindPort(int port, bool reuseAddress);

}  // namespace lumora::test
