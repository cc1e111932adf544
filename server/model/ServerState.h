// The server's state behind Server: the clients and what they built, the
// scheduler, the key reservations and what the display is asked to do, with
// the operations that more than one command needs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/KeyReservations.h"
#include "menu/Menu.h"
#include "menu/MenuItem.h"
#include "model/Model.h"
#include "model/Scheduler.h"
#include "DisplayInfo.h"
#include "Sink.h"
#include "model/ServerScreen.h"

namespace lumora::server {

// One client's session and what it has built.
struct Client {
    int id = 0;
    bool greeted = false;  // it said hello
    bool listed = true;    // counted on the server's own screen (a client in the program itself is not)
    std::string name;
    bool heartbeat = true;                         // client_set -heartbeat; screens with -heartbeat open take it
    bool backlight = true;                         // the backlight command's wish
    size_t keys = 0;                               // keys it holds through client_add_key
    std::vector<std::unique_ptr<Screen>> screens;  // in the order they were added
    std::unique_ptr<MenuItem> menu;                // its main menu, from its first menu item on
    size_t menuItems = 0;                          // items in it and in its menus
    size_t bytes = 0;                              // what all it holds weighs (model/Weight.h)

    // Something it holds weighed before and weighs after a change.
    void Reweigh(size_t before, size_t after) { bytes = bytes - std::min(bytes, before) + after; }
};

struct ServerState {
    ServerState(const DisplayInfo& display, Sink& sink);

    Client* FindClient(int id);
    static Screen* FindScreen(Client& client, std::string_view id);

    // Adds a screen of the client; it can be shown from the next frame on.
    // On std::bad_alloc nothing has changed.
    void AddScreen(Client& client, std::unique_ptr<Screen> screen);
    // Deletes a screen of the client; when it was shown, the client hears
    // "ignore" and the next screen shows at once.
    void DeleteScreen(Client& client, const Screen& screen);
    // Everything of the client goes at once; it hears nothing more. Needs no
    // memory, so it cannot fail.
    void RemoveClient(int id);

    // The server's menu opens over the screens, or closes; then the screen
    // show, if it can be shown, or the next in turn shows again.
    void ShowMenuScreen(Screen& menuScreen);
    void HideMenuScreen(const Screen& menuScreen, Screen* show);
    // Client screens, hidden ones included.
    size_t ScreenCount() const;

    // Shows the screen that should be shown now, or steps through the screens
    // (+1 forward, -1 back), telling the clients concerned.
    void ShowNow();
    void Step(int direction);

    // The shown screen's heartbeat and backlight, resolved against its
    // client's own settings; for the server's screen, no heart and light on.
    bool Heartbeat() const;
    bool Backlight() const;

    // A reply to the command being answered, counted in replies: once one
    // has gone (or failed halfway), the command cannot be refused any more.
    void Reply(int client, std::string_view line);

    // A line of the server's own ("listen <id>", "menuevent leave <id>") for
    // a client, sent by FlushNotices after the reply to the command being
    // answered. Lost only when memory runs out.
    void Notify(int client, std::string_view word, std::string_view value) noexcept;
    void Notify(int client, std::string_view word, std::string_view event, std::string_view value) noexcept;
    void FlushNotices();

    DisplayInfo display;
    Sink& sink;
    std::map<int, Client> clients;
    int nextClient = 1;
    Scheduler scheduler;
    KeyReservations keys;
    ServerScreen serverScreen;
    Menu menu;
    int outputs = -1;  // -1 until a client sets them
    int64_t frame = 0;
    size_t replies = 0;  // replies to the command being answered

private:
    const Client* ShownClient() const;
    void AnnounceChange(const Scheduler::Turn& before);

    struct Notice {
        int client;
        std::string line;
    };
    std::vector<Notice> notices_;
};

}  // namespace lumora::server
