// The server's public calls: sessions (hello, the commands, bye), keys and
// frames. Nothing leaves them by an exception: when memory runs out, a
// command is refused having changed nothing, and a client that cannot even
// be told so, or that was answered already, is dropped.
#include "Server.h"

#include <algorithm>
#include <climits>
#include <new>

#include "protocol/Arguments.h"
#include "protocol/Commands.h"
#include "model/ServerState.h"
#include "protocol/Tokens.h"

namespace lumora::server {

struct Server::Impl {
    Impl(const DisplayInfo& display, Sink& sink) : state(display, sink) {}

    void Answer(Client& client, std::string_view line);
    void Greet(Client& client);
    // A command ran out of memory: it changed nothing, and its client hears
    // so; a client that was answered already, or cannot be told, is dropped.
    void OutOfMemory(int client) noexcept;
    // After every call: the server's screen shows the counts, the menu its
    // place, the notices go. When memory runs out, notices are lost and the
    // screens are brought up to date by the next call.
    void Finish() noexcept;

    ServerState state;
    Tokens tokens;
};

void Server::Impl::Greet(Client& client)
{
    std::string line = "connect LCDproc 0.5.9 protocol 0.4 lcd wid " + std::to_string(state.display.width) + " hgt " +
                       std::to_string(state.display.height) + " cellwid " + std::to_string(kCellWidth) + " cellhgt " +
                       std::to_string(kCellHeight);
    state.Reply(client.id, line);
    client.greeted = true;
}

void Server::Impl::Answer(Client& client, std::string_view line)
{
    const Call call{state, client, {}};
    if (!tokens.Split(line)) return call.Huh(tokens.Error());
    const auto words = tokens.Words();
    if (words.empty()) return;  // an empty line asks nothing
    const Call command{state, client, words.subspan(1)};
    const std::string& name = words[0];

    if (name == "hello") {
        if (client.greeted) return call.Huh("hello was said already");
        if (command.Expect(0, 0, "hello")) Greet(client);
        return;
    }
    if (!client.greeted) return call.Huh("say hello first");
    if (name == "bye") {
        // No answer: the client is gone, and the connection closes.
        const int id = client.id;
        state.RemoveClient(id);
        state.sink.Hangup(id);
        return;
    }
    const CommandHandler handler = FindCommand(name);
    if (handler == nullptr) return call.Huh("unknown command " + Quoted(name));
    handler(command);
}

void Server::Impl::OutOfMemory(int id) noexcept
{
    Client* client = state.FindClient(id);
    if (client == nullptr) return;
    if (state.replies == 0) {
        try {
            Call{state, *client, {}}.Huh("out of memory");
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    state.RemoveClient(id);
    try {
        state.sink.Hangup(id);
    } catch (const std::bad_alloc&) {
    }
}

void Server::Impl::Finish() noexcept
{
    const auto listed = std::count_if(state.clients.begin(), state.clients.end(),
                                      [](const auto& entry) { return entry.second.listed; });
    try {
        state.serverScreen.Update(static_cast<size_t>(listed), state.ScreenCount());
    } catch (const std::bad_alloc&) {
    }
    try {
        state.menu.Compose(state);
    } catch (const std::bad_alloc&) {
    }
    try {
        state.FlushNotices();
    } catch (const std::bad_alloc&) {
    }
}

Server::Server(const DisplayInfo& display, Sink& sink) : impl_(std::make_unique<Impl>(display, sink)) {}

Server::~Server() = default;

int Server::Connect(bool listed)
{
    ServerState& state = impl_->state;
    if (state.nextClient == INT_MAX) return 0;  // every id has been given out
    const int id = state.nextClient;
    try {
        Client& client = state.clients[id];
        client.id = id;
        client.listed = listed;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    ++state.nextClient;
    impl_->Finish();
    return id;
}

void Server::Line(int id, std::string_view line)
{
    ServerState& state = impl_->state;
    Client* client = state.FindClient(id);
    if (client == nullptr) return;
    state.replies = 0;
    try {
        impl_->Answer(*client, line);
    } catch (const std::bad_alloc&) {
        impl_->OutOfMemory(id);
    }
    impl_->Finish();
}

void Server::Disconnect(int id)
{
    impl_->state.RemoveClient(id);
    impl_->Finish();
}

void Server::Key(std::string_view name)
{
    ServerState& state = impl_->state;
    // A key name is one word: it is passed on in one line.
    if (!IsValidId(name)) return;
    try {
        if (state.menu.Key(state, name)) return impl_->Finish();
        const Scheduler::Turn shown = state.scheduler.Shown();
        const bool screenKey =
            shown.screen != nullptr &&
            std::find(shown.screen->keys.begin(), shown.screen->keys.end(), name) != shown.screen->keys.end();
        if (screenKey) {
            state.Notify(shown.client, "key", name);
        } else if (const int holder = state.keys.ExclusiveHolder(name); holder != 0) {
            state.Notify(holder, "key", name);
        } else if (shown.screen != nullptr && state.keys.HoldsShared(shown.client, name)) {
            state.Notify(shown.client, "key", name);
        } else if (name == "Left") {
            state.Step(-1);
        } else if (name == "Right") {
            state.Step(1);
        } else if (name == "Escape") {
            state.menu.Open(state);
        }
    } catch (const std::bad_alloc&) {
    }
    impl_->Finish();
}

void Server::Tick()
{
    ServerState& state = impl_->state;
    ++state.frame;
    if (state.scheduler.CountFrame()) {
        // The shown screen's time is up: it goes, and its client hears "ignore".
        const Scheduler::Turn shown = state.scheduler.Shown();
        if (Client* client = state.FindClient(shown.client)) state.DeleteScreen(*client, *shown.screen);
    }
    state.ShowNow();
    impl_->Finish();
}

const Screen& Server::Shown() const
{
    const Scheduler::Turn shown = impl_->state.scheduler.Shown();
    return shown.screen != nullptr ? *shown.screen : impl_->state.serverScreen.Get();
}

ShownState Server::State() const
{
    ShownState shown;
    shown.heartbeat = impl_->state.Heartbeat();
    shown.frame = impl_->state.frame;
    return shown;
}

int64_t Server::FramesToChange() const { return impl_->state.scheduler.FramesToChange(); }

int Server::Outputs() const { return impl_->state.outputs; }
bool Server::Backlight() const { return impl_->state.Backlight(); }
int Server::Contrast() const { return impl_->state.menu.Contrast(); }
int Server::Brightness() const { return impl_->state.menu.Brightness(); }
size_t Server::ClientCount() const { return impl_->state.clients.size(); }

bool Server::Greeted(int client) const
{
    const auto found = impl_->state.clients.find(client);
    return found != impl_->state.clients.end() && found->second.greeted;
}
size_t Server::ScreenCount() const { return impl_->state.ScreenCount(); }

}  // namespace lumora::server
