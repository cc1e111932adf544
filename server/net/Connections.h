// The display server's sockets: a listening socket and the clients'
// connections, served on the calling thread without ever blocking on one
// client. Lines a client sends go to the Server; the Server's replies come
// back through the Sink and are sent as the client takes them.
//
// A client is held to a few rules so that none can stall the rest: a line of
// more than 8 KiB is answered "huh? ..." and dropped. While more than 64 KiB
// of replies wait for a client to read them, its socket is not read and its
// lines wait: it is served again once its replies drain below that (the
// answers of one line are queued whole, so at most 64 KiB and one line's
// answers wait for a client). A client over that limit whose replies the
// socket has taken nothing of for 30 s is disconnected, as one that never
// reads. At most 64 clients are served at once, and the next is told so with
// a "huh? ..." line and closed; a connection that has not said hello within
// 10 s is told so and closed. When memory runs out for one connection, that
// connection is closed (or not accepted) and the rest are served on.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "Server.h"

namespace lumora::server {

constexpr size_t kMaxLineBytes = 8192;
constexpr size_t kMaxUnreadBytes = 65536;
constexpr size_t kMaxClients = 64;
// How long a client over kMaxUnreadBytes may take nothing of its replies
// before it is disconnected.
constexpr std::chrono::milliseconds kStallLimit = std::chrono::seconds(30);

class Connections final : public Sink {
public:
    explicit Connections(std::chrono::milliseconds stallLimit = kStallLimit);
    ~Connections() override;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // Listens on host (a name or an address) and port (0: any free port).
    // False with a sentence naming the address in error.
    bool Listen(const std::string& host, int port, std::string& error);
    // Where it listens, as "127.0.0.1:13666" or "[::1]:13666".
    std::string Address() const;

    // From now on clients are served by server (none with null: their lines
    // are then dropped).
    void Attach(Server* server);
    // Serves the sockets for up to ms milliseconds: accepts clients, hands
    // their lines to the server, sends what it answers. Returns early, true,
    // once the server has heard from a client (a line, a client come or
    // gone); returns early too when Wake is called.
    bool Serve(int ms);
    // Ends the Serve that waits now, or else the next one, at once. The one
    // call that another thread may make.
    void Wake();
    size_t ClientCount() const;

    // The Sink: a line for a client, and the end of its session.
    void Send(int client, std::string_view line) override;
    void Hangup(int client) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::server
