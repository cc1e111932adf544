// A display server for tests, with a recording sink, and the talk of its
// clients: what each line is answered.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "Server.h"
#include "support/RecordingSink.h"

namespace lumora::test {

struct ServerSession {
    using Lines = RecordingSink::Lines;

    explicit ServerSession(const server::DisplayInfo& display) : server(display, sink) {}

    // A client that has said hello, and set its name when one is given.
    int Join(std::string_view name = {})
    {
        const int client = server.Connect();
        server.Line(client, "hello");
        if (!name.empty()) server.Line(client, "client_set -name " + std::string(name));
        sink.Take(client);
        return client;
    }
    // The lines sent to the client in answer to this line (and what they set off).
    Lines Say(int client, std::string_view line)
    {
        sink.Take(client);
        server.Line(client, line);
        return sink.Take(client);
    }
    // Lines that must each be answered success.
    void Build(int client, std::initializer_list<std::string_view> lines)
    {
        for (std::string_view line : lines) EXPECT_EQ(Say(client, line), Lines{"success"}) << line;
    }

    RecordingSink sink;
    server::Server server;
};

}  // namespace lumora::test
