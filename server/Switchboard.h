// Routes the server's lines to their clients: those of a client that is part
// of the program (the screens file's) to it, the rest to the sockets.
#pragma once

#include <map>
#include <string_view>

#include "Sink.h"

namespace lumora::server {

class Switchboard final : public Sink {
public:
    explicit Switchboard(Sink& sockets) : sockets_(sockets) {}

    // The lines of this client go to local from now on; null sends them to
    // the sockets again.
    void Route(int client, Sink* local)
    {
        if (local != nullptr)
            locals_[client] = local;
        else
            locals_.erase(client);
    }

    void Send(int client, std::string_view line) override { To(client).Send(client, line); }
    void Hangup(int client) override { To(client).Hangup(client); }

private:
    Sink& To(int client)
    {
        const auto found = locals_.find(client);
        return found != locals_.end() ? *found->second : sockets_;
    }

    Sink& sockets_;
    std::map<int, Sink*> locals_;
};

}  // namespace lumora::server
