/*
 * Keeps the scheduler, the clients' screens and the menu in step: each change to what may be shown
 * goes through the scheduler, then ShowNow or AnnounceChange compare the shown turn before and
 * after and queue "ignore" and "listen" lines. Those lines wait in notices_ until FlushNotices
 * sends them after the command's reply, skipping clients that have gone.
 */
#include "model/ServerState.h"

#include <algorithm>
#include <new>

#include "model/Weight.h"

namespace lumora::server {

namespace {

DisplayInfo Normalized(DisplayInfo display)
{
    display.width = std::max(display.width, 1);
    display.height = std::max(display.height, 1);
    display.outputs = std::max(display.outputs, 0);
    display.contrast = std::clamp(display.contrast, -1, 100);
    display.brightness = std::clamp(display.brightness, -1, 100);
    return display;
}

bool Resolve(Switch value, bool clients) { return value == Switch::Open ? clients : value == Switch::On; }

}  // namespace

// display is declared before serverScreen and menu, so both are built from the normalized size.
ServerState::ServerState(const DisplayInfo& info, Sink& out)
    : display(Normalized(info)), sink(out), serverScreen(display.width, display.height), menu(display)
{
}

Client* ServerState::FindClient(int id)
{
    const auto it = clients.find(id);
    return it == clients.end() ? nullptr : &it->second;
}

Screen* ServerState::FindScreen(Client& client, std::string_view id)
{
    for (const auto& screen : client.screens) {
        if (screen->id == id) return screen.get();
    }
    return nullptr;
}

void ServerState::AddScreen(Client& client, std::unique_ptr<Screen> screen)
{
    Screen& added = *screen;
    scheduler.Add(added, client.id);
    // The scheduler takes the screen first and is undone if the list cannot grow, so a failed add
    // leaves neither holding it; added stays valid after screen is moved from.
    try {
        client.screens.push_back(std::move(screen));
    } catch (const std::bad_alloc&) {
        scheduler.Remove(added);
        throw;
    }
    client.Reweigh(0, Weight(added));
    menu.ScreensChanged();
}

void ServerState::DeleteScreen(Client& client, const Screen& screen)
{
    const bool shown = scheduler.Shown().screen == &screen;
    // The ignore is sent here because after the removal the scheduler shows nothing, so ShowNow
    // finds no earlier screen to tell.
    if (shown) Notify(client.id, "ignore", screen.id);
    client.Reweigh(Weight(screen), 0);
    // Weight and the scheduler are done before the erase, which destroys the screen that screen
    // refers to.
    scheduler.Remove(screen);
    std::erase_if(client.screens, [&](const std::unique_ptr<Screen>& s) { return s.get() == &screen; });
    menu.ScreensChanged();
    if (shown) ShowNow();
}

void ServerState::RemoveClient(int id)
{
    // The menu hears of the leaving while the client and its screens still exist.
    menu.ClientLeaving(*this, id);
    const bool shown = scheduler.Shown().client == id;
    scheduler.RemoveClient(id);
    keys.ReleaseAll(id);
    clients.erase(id);
    menu.ScreensChanged();
    if (shown) ShowNow();
}

void ServerState::ShowMenuScreen(Screen& menuScreen)
{
    scheduler.Add(menuScreen, 0);
    ShowNow();
}

void ServerState::HideMenuScreen(const Screen& menuScreen, Screen* show)
{
    const Scheduler::Turn before = scheduler.Shown();
    scheduler.Remove(menuScreen);
    if (show != nullptr) scheduler.Show(*show);
    scheduler.Choose();
    AnnounceChange(before);
}

// One scheduler entry is taken off while the menu is open, for the menu's own screen.
size_t ServerState::ScreenCount() const { return scheduler.Size() - (menu.IsOpen() ? 1 : 0); }

void ServerState::ShowNow()
{
    const Scheduler::Turn before = scheduler.Shown();
    scheduler.Choose();
    AnnounceChange(before);
}

void ServerState::Step(int direction)
{
    const Scheduler::Turn before = scheduler.Shown();
    if (scheduler.Step(direction)) AnnounceChange(before);
}

void ServerState::AnnounceChange(const Scheduler::Turn& before)
{
    const Scheduler::Turn after = scheduler.Shown();
    if (after.screen == before.screen) return;
    if (before.screen != nullptr) Notify(before.client, "ignore", before.screen->id);
    if (after.screen != nullptr) Notify(after.client, "listen", after.screen->id);
}

const Client* ServerState::ShownClient() const
{
    const Scheduler::Turn turn = scheduler.Shown();
    if (turn.screen == nullptr) return nullptr;
    const auto it = clients.find(turn.client);
    return it == clients.end() ? nullptr : &it->second;
}

bool ServerState::Heartbeat() const
{
    const Client* client = ShownClient();
    return client != nullptr && Resolve(scheduler.Shown().screen->heartbeat, client->heartbeat);
}

bool ServerState::Backlight() const
{
    const Client* client = ShownClient();
    return client == nullptr || Resolve(scheduler.Shown().screen->backlight, client->backlight);
}

void ServerState::Reply(int client, std::string_view line)
{
    // Counted before sending, so a Send that fails halfway still marks the command as answered.
    ++replies;
    sink.Send(client, line);
}

void ServerState::Notify(int client, std::string_view word, std::string_view value) noexcept
{
    Notify(client, word, {}, value);
}

void ServerState::Notify(int client, std::string_view word, std::string_view event, std::string_view value) noexcept
{
    try {
        std::string line;
        // The reserve covers the whole line so the appends do not reallocate; "menuevent", "leave"
        // and "x" give "menuevent leave x", and an empty event gives just two words.
        line.reserve(word.size() + 1 + event.size() + 1 + value.size());
        line.append(word).append(1, ' ');
        if (!event.empty()) line.append(event).append(1, ' ');
        line.append(value);
        notices_.push_back(Notice{client, std::move(line)});
    } catch (const std::bad_alloc&) {
    }
}

void ServerState::FlushNotices()
{
    // A notice for a client that has gone since is dropped; ids are never
    // reused. Whatever happens, no notice is sent twice.
    try {
        for (const Notice& notice : notices_) {
            if (FindClient(notice.client) != nullptr) sink.Send(notice.client, notice.line);
        }
    } catch (const std::bad_alloc&) {
        // Notices not yet sent are dropped with the rest before rethrowing.
        notices_.clear();
        throw;
    }
    notices_.clear();
}

}  // namespace lumora::server
