// key_add, key_del (keys of a screen), client_add_key, client_del_key (keys
// of the client).
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "protocol/Arguments.h"
#include "protocol/Commands.h"
#include "protocol/Limits.h"
#include "model/Weight.h"

namespace lumora::server {

namespace {

std::string BadKeyName(std::string_view key)
{
    return "a key name is one word of 1 to " + std::to_string(kMaxIdLength) +
           " bytes without control characters, not " + Quoted(key);
}

// An exact, linear search of one screen's reserved keys.
bool Has(const std::vector<std::string>& keys, std::string_view key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// Works in two passes. The first pass checks every key name, counts only keys the screen does not
// hold yet and that did not already appear earlier in this command, and adds up their weight. Only
// when all keys pass and the total fits in the budget does the second pass change the screen.
void KeyAdd(const Call& call)
{
    if (!call.Expect(2, SIZE_MAX, "key_add <screen_id> <key>...")) return;
    Screen* screen = call.FirstArgScreen();
    if (screen == nullptr) return;
    const auto keys = call.args.subspan(1);
    size_t added = 0;
    size_t weight = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!IsValidId(keys[i])) return call.Huh(BadKeyName(keys[i]));
        const auto earlier = keys.begin() + static_cast<std::ptrdiff_t>(i);
        // For example, "key_add s Up Up Down" on a screen that already holds Up skips Up both
        // times and counts only Down.
        if (Has(screen->keys, keys[i]) || std::find(keys.begin(), earlier, keys[i]) != earlier) continue;
        // added counts only the distinct new keys, so the limit is checked against what the screen
        // would hold afterwards.
        if (screen->keys.size() + ++added > kMaxKeysPerScreen)
            return call.Huh("a screen reserves at most " + std::to_string(kMaxKeysPerScreen) + " keys");
        weight += ScreenKeyWeight(keys[i]);
    }
    if (!call.Affords(0, weight)) return;

    const size_t before = screen->keys.size();
    try {
        for (const std::string& key : keys) {
            // Has also sees the keys pushed earlier in this loop, so a key repeated in the
            // arguments is added once, just as the first pass counted it.
            if (!Has(screen->keys, key)) screen->keys.push_back(key);
        }
    } catch (const std::bad_alloc&) {
        // When an allocation fails, the keys added so far are cut off again, so the screen and the
        // client's weight stay as before the command, and the exception goes on up.
        screen->keys.resize(before);
        throw;
    }
    call.client.Reweigh(0, weight);
    call.Success();
}

void KeyDel(const Call& call)
{
    if (!call.Expect(2, SIZE_MAX, "key_del <screen_id> <key>...")) return;
    Screen* screen = call.FirstArgScreen();
    if (screen == nullptr) return;
    // Each key is answered on its own.
    for (const std::string& key : call.args.subspan(1)) {
        const auto it = std::find(screen->keys.begin(), screen->keys.end(), key);
        if (it == screen->keys.end()) {
            call.Huh("screen " + Quoted(screen->id) + " has not reserved key " + Quoted(key));
        } else {
            screen->keys.erase(it);
            call.client.Reweigh(ScreenKeyWeight(key), 0);
            call.Success();
        }
    }
}

// There is no Expect here, because the mode words may appear anywhere. answered counts only key
// words, so an empty command, or one made only of -exclusively and -shared, gets the usage.
void ClientAddKey(const Call& call)
{
    const char* usage = "client_add_key [-exclusively|-shared] <key>...";
    bool exclusive = false;
    size_t answered = 0;
    // A mode applies to the keys after it; each key is answered on its own.
    for (const std::string& word : call.args) {
        if (word == "-exclusively") {
            exclusive = true;
            continue;
        }
        if (word == "-shared") {
            exclusive = false;
            continue;
        }
        ++answered;
        if (!IsValidId(word)) {
            call.Huh(BadKeyName(word));
            continue;
        }
        // The limit counts only keys the client does not hold yet. A held key can still be
        // reserved again at the limit, for example to switch it between shared and exclusive.
        if (call.client.keys >= kMaxKeysPerClient && call.server.keys.ExclusiveHolder(word) != call.client.id &&
            !call.server.keys.HoldsShared(call.client.id, word)) {
            call.Huh("a client reserves at most " + std::to_string(kMaxKeysPerClient) + " keys");
            continue;
        }
        const bool held = call.server.keys.ExclusiveHolder(word) == call.client.id ||
                          call.server.keys.HoldsShared(call.client.id, word);
        // A key the client already holds is not checked against the budget. Weight is charged only
        // when Reserve reports Added, together with the key count.
        if (!held && !call.Affords(0, ClientKeyWeight(word))) continue;
        switch (call.server.keys.Reserve(call.client.id, word, exclusive)) {
        case KeyReservations::Result::Added:
            ++call.client.keys;
            call.client.Reweigh(0, ClientKeyWeight(word));
            [[fallthrough]];
        case KeyReservations::Result::Changed: call.Success(); break;
        case KeyReservations::Result::Conflict:
            // The message says "exclusively" only when the request was for a shared reservation.
            call.Huh("key " + Quoted(word) + " is reserved " + (exclusive ? "" : "exclusively ") + "by another client");
            break;
        }
    }
    if (answered == 0) call.Huh(std::string("missing keys; usage: ") + usage);
}

void ClientDelKey(const Call& call)
{
    if (!call.Expect(1, SIZE_MAX, "client_del_key <key>...")) return;
    for (const std::string& key : call.args) {
        // Only a key that Release reports as released lowers the count and gives back weight. Keys
        // the client never held are passed over silently, and the whole command still gets one
        // "success".
        if (call.server.keys.Release(call.client.id, key)) {
            --call.client.keys;
            call.client.Reweigh(ClientKeyWeight(key), 0);
        }
    }
    call.Success();
}

}  // namespace lumora::server
