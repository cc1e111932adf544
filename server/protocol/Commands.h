// The commands a client may send after hello, by name, and how each is
// answered. A command checks everything before it changes anything, so a
// refused one ("huh? <reason>") changes nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "model/ServerState.h"

namespace lumora::server {

// One command of one client being answered.
struct Call {
    ServerState& server;
    Client& client;
    std::span<const std::string> args;  // the words after the command's name

    void Success() const;
    void Huh(std::string_view reason) const;
    void Reply(std::string_view line) const;
    // True when there are min to max arguments; otherwise answers with the
    // command's usage.
    bool Expect(size_t min, size_t max, const char* usage) const;
    // The client's screen named by the first argument; null after saying
    // that there is none.
    Screen* FirstArgScreen() const;
    // Bytes the client may still add to what it holds (model/Weight.h).
    size_t Room() const;
    // Whether the client may hold what weighs `after` where it holds what
    // weighs `before`; otherwise says it may not.
    bool Affords(size_t before, size_t after) const;
};

// Why a command that would take the client past its budget is refused.
std::string OverBudget();

using CommandHandler = void (*)(const Call& call);

// The handler of the command of this name; null for an unknown command.
CommandHandler FindCommand(std::string_view name);

// Basic
void ClientSet(const Call& call);
void Noop(const Call& call);
void Sleep(const Call& call);
void Info(const Call& call);
void Backlight(const Call& call);
void Output(const Call& call);
// Screens
void ScreenAdd(const Call& call);
void ScreenDel(const Call& call);
void ScreenSet(const Call& call);
// Widgets
void WidgetAdd(const Call& call);
void WidgetDel(const Call& call);
void WidgetSet(const Call& call);
// Keys
void KeyAdd(const Call& call);
void KeyDel(const Call& call);
void ClientAddKey(const Call& call);
void ClientDelKey(const Call& call);
// Menus
void MenuAddItem(const Call& call);
void MenuDelItem(const Call& call);
void MenuSetItem(const Call& call);
void MenuGoto(const Call& call);
void MenuSetMain(const Call& call);

}  // namespace lumora::server
