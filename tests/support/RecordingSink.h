// The display server's sink for tests: every line the server sends, kept per
// client until the test takes them, and the sessions it ended.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Server.h"

namespace lumora::test {

class RecordingSink : public server::Sink {
public:
    using Lines = std::vector<std::string>;

    void Send(int client, std::string_view line) override { sent_.emplace_back(client, std::string(line)); }
    void Hangup(int client) override { hangups.push_back(client); }

    // The lines for client since the last Take of them.
    Lines Take(int client)
    {
        Lines lines;
        std::vector<std::pair<int, std::string>> rest;
        for (auto& [to, line] : sent_) {
            if (to == client) {
                lines.push_back(std::move(line));
            } else {
                rest.emplace_back(to, std::move(line));
            }
        }
        sent_ = std::move(rest);
        return lines;
    }
    bool Empty() const { return sent_.empty(); }

    std::vector<int> hangups;

private:
    std::vector<std::pair<int, std::string>> sent_;
};

}  // namespace lumora::test
