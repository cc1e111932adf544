// Keys that clients reserved for themselves (client_add_key): shared keys
// reach a client while one of its screens is shown, an exclusive key always
// reaches its one holder. A client cannot reserve a key exclusively that
// another client holds in any way, nor shared a key that another client holds
// exclusively. Keys that screens reserve (key_add) live with the screen.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::server {

class KeyReservations {
public:
    enum class Result { Added, Changed, Conflict };

    // Reserves key for client, or changes how the client holds it. Added: the
    // client did not hold it before; Changed: it did (shared or exclusive);
    // Conflict: another client's reservation stands in the way, nothing
    // changed.
    Result Reserve(int client, std::string_view key, bool exclusive);
    // True when the client held the key.
    bool Release(int client, std::string_view key);
    void ReleaseAll(int client);

    // The client that holds key exclusively; 0 when none does.
    int ExclusiveHolder(std::string_view key) const;
    bool HoldsShared(int client, std::string_view key) const;

private:
    struct Holders {
        int exclusive = 0;
        std::vector<int> shared;
    };

    std::map<std::string, Holders, std::less<>> keys_;
};

}  // namespace lumora::server
