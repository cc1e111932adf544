/*
 * Keeps, for each reserved key, either one exclusive holder or a list of shared holders, never
 * both, in a map whose std::less<> comparator looks up a string_view without building a string.
 * Reserve, Release and ReleaseAll all erase an entry once it has no holder left, so any key in the
 * map has at least one.
 */
#include "model/KeyReservations.h"

#include <algorithm>

namespace lumora::server {

namespace {

bool Contains(const std::vector<int>& clients, int client)
{
    return std::find(clients.begin(), clients.end(), client) != clients.end();
}

bool Erase(std::vector<int>& clients, int client)
{
    const auto it = std::find(clients.begin(), clients.end(), client);
    if (it == clients.end()) return false;
    clients.erase(it);
    return true;
}

}  // namespace

KeyReservations::Result KeyReservations::Reserve(int client, std::string_view key, bool exclusive)
{
    auto it = keys_.find(key);
    if (it == keys_.end()) {
        Holders holders;
        if (exclusive) {
            holders.exclusive = client;
        } else {
            holders.shared.push_back(client);
        }
        keys_.emplace(std::string(key), std::move(holders));
        return Result::Added;
    }

    Holders& holders = it->second;
    // Taken before any change, so a client moving between shared and exclusive gets Changed rather
    // than Added.
    const bool held = holders.exclusive == client || Contains(holders.shared, client);
    if (holders.exclusive != 0 && holders.exclusive != client) return Result::Conflict;
    if (exclusive) {
        // Only the client's own shared hold may stand: with 3 and 7 sharing, 3 asking for
        // exclusive sees size 2 against 1 and conflicts; with 3 alone, 1 against 1 passes and its
        // shared hold becomes exclusive.
        if (holders.shared.size() > (Contains(holders.shared, client) ? 1u : 0u)) return Result::Conflict;
        holders.shared.clear();
        holders.exclusive = client;
    } else if (!Contains(holders.shared, client)) {
        holders.shared.push_back(client);  // may throw; nothing has changed yet
        // Here exclusive is 0 or this client, since another holder was refused above, so this
        // turns the client's own exclusive hold into a shared one.
        holders.exclusive = 0;
    }
    return held ? Result::Changed : Result::Added;
}

bool KeyReservations::Release(int client, std::string_view key)
{
    const auto it = keys_.find(key);
    if (it == keys_.end()) return false;
    Holders& holders = it->second;
    bool held = Erase(holders.shared, client);
    if (holders.exclusive == client) {
        holders.exclusive = 0;
        held = true;
    }
    if (holders.exclusive == 0 && holders.shared.empty()) keys_.erase(it);
    return held;
}

void KeyReservations::ReleaseAll(int client)
{
    for (auto it = keys_.begin(); it != keys_.end();) {
        Holders& holders = it->second;
        Erase(holders.shared, client);
        if (holders.exclusive == client) holders.exclusive = 0;
        it = holders.exclusive == 0 && holders.shared.empty() ? keys_.erase(it) : std::next(it);
    }
}

int KeyReservations::ExclusiveHolder(std::string_view key) const
{
    const auto it = keys_.find(key);
    return it == keys_.end() ? 0 : it->second.exclusive;
}

bool KeyReservations::HoldsShared(int client, std::string_view key) const
{
    const auto it = keys_.find(key);
    return it != keys_.end() && Contains(it->second.shared, client);
}

}  // namespace lumora::server
