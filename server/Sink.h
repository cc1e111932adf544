// Where the server's lines go: the sockets for the clients connected to them,
// or a client inside the program.
#pragma once

#include <string_view>

namespace lumora::server {

// Where replies and the server's own messages go: one line, without its
// line end, for one client; and the end of a session that the client asked
// for (bye), after which the connection closes once its lines are sent.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Send(int client, std::string_view line) = 0;
    virtual void Hangup(int client) = 0;
};

}  // namespace lumora::server
