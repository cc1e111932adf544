// The server's menu, driven by the display's keys: the clients' main menus
// under their names, "Screens" to jump to any screen, and the display's own
// settings (contrast, brightness, outputs) where it has them.
//
// The person is always in one place: a menu's list, with one of its items
// selected, or an item's editor (slider, numeric, alpha, ip). In a list, Up
// and Down move, Enter chooses (an action is selected, a checkbox or ring
// steps on, a menu is entered, an editor opens), Left and Right change a
// checkbox, ring or slider, and Escape goes back. In an editor, Up, Down,
// Left and Right change the value, Enter accepts it and Escape drops it.
// Where the person goes after an item is done with follows its -next and
// -prev; by default a list stays and an editor goes back to its list.
//
// The owners of the items hear what happens to them (menuevent select,
// update, plus, minus), and "enter" and "leave" as the person comes into and
// goes out of their menus and editors (a client's main menu, which has no
// id, apart).
//
// While the menu is open it is an input screen of the server's own, composed
// of widgets, that no other screen rotates over or hides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/MenuEditor.h"
#include "menu/MenuItem.h"
#include "model/Model.h"

namespace lumora::server {

struct DisplayInfo;
struct ServerState;

// The item of this id in the tree of root (root itself for ""); null when none.
MenuItem* FindMenuItem(MenuItem* root, std::string_view id);

class Menu {
public:
    explicit Menu(const DisplayInfo& display);
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    bool IsOpen() const { return open_; }
    const Screen& GetScreen() const { return screen_; }

    // The menu key: the menu opens at its main menu, the server's or the
    // one a client made main.
    void Open(ServerState& state);
    // A key while the menu is open; false for a key it has no use for.
    bool Key(ServerState& state, std::string_view key);
    // menu_goto: the person is taken to the client's menu, opening the menu.
    void Goto(ServerState& state, MenuItem& menu);
    // menu_set_main: the menu the menu key opens; client 0 for the server's.
    void SetMain(int client, std::string_view id);

    // Whether the item is on the display: the menu listed or a menu that
    // holds it, or the item in an editor.
    bool Shows(const MenuItem& item) const;
    // Screens came or went, or changed their name or class: the Screens
    // list is built anew in the next frame.
    void ScreensChanged();
    // A client changed the item: an editor open on it starts again from
    // its new settings.
    void Changed(const MenuItem& item);
    // The client is leaving: the menu closes if the person is in its menus.
    void ClientLeaving(ServerState& state, int client);

    // Brings the menu's screen up to date with the place and the items.
    void Compose(ServerState& state);

    // The display's settings as the person left them (0-100), -1 for a
    // control the display does not have.
    int Contrast() const { return contrast_ != nullptr ? contrast_->value : -1; }
    int Brightness() const { return brightness_ != nullptr ? brightness_->value : -1; }

private:
    enum class Press { Up, Down, Left, Right, Enter, Escape };

    MenuItem& AddServerItem(MenuItem& menu, std::string id, MenuItemType type, std::string text);
    const std::vector<MenuItem*>& Entries(ServerState& state, MenuItem& menu);
    void ListScreens(ServerState& state);
    size_t Selected();
    void Select(const MenuItem& item);
    MenuItem* ParentOf(const MenuItem& menu);
    // The item's text, as its entry shows it, into text.
    void TextOf(ServerState& state, const MenuItem& item, std::string& text) const;

    void OpenAt(ServerState& state, MenuItem* list, MenuItem* editing, const MenuItem* select);
    void Place(ServerState& state, MenuItem* list, MenuItem* editing, const MenuItem* select);
    void Close(ServerState& state, Screen* show = nullptr);
    void Announce(ServerState& state) noexcept;
    void Go(ServerState& state, int owner, std::string target);
    void Done(ServerState& state, const MenuItem& item, std::string_view byDefault);
    void Back(ServerState& state, const MenuItem* item);

    void ListKey(ServerState& state, Press key);
    void EditorKey(ServerState& state, Press key);
    void Choose(ServerState& state, MenuItem& item);
    bool Change(ServerState& state, MenuItem& item, int direction);
    void Tell(ServerState& state, const MenuItem& item, const char* event, std::string_view value = {}) noexcept;

    void ComposeList(ServerState& state);
    void ComposeEditor(ServerState& state);
    Widget& Add(WidgetType type, int x, int y);

    int width_;
    int height_;
    bool open_ = false;
    Screen screen_;

    // The server's own items.
    MenuItem main_;
    MenuItem* screens_ = nullptr;
    MenuItem* contrast_ = nullptr;
    MenuItem* brightness_ = nullptr;
    MenuItem* outputs_ = nullptr;

    // The menu the menu key opens: a client's menu (client, id), or the server's (0).
    int mainClient_ = 0;
    std::string mainId_;
    // The menu it opened at, where Escape closes it.
    int topClient_ = 0;
    std::string topId_;
    // The client screen shown before the menu opened, shown again after.
    int beforeClient_ = 0;
    std::string beforeScreen_;

    // Where the person is.
    MenuItem* list_ = nullptr;
    MenuItem* editing_ = nullptr;
    // The selected item by its owner and id, so that it stays selected as
    // items come and go; by its index when it went.
    int selectedClient_ = -1;
    std::string selectedId_;
    size_t selectedIndex_ = 0;
    size_t firstRow_ = 0;  // the entry on the list's first row
    MenuEditor editor_;
    // The clients' menus and editor the person is in (owner, id), outermost
    // first, as they were told with "enter".
    std::vector<std::pair<int, std::string>> entered_;

    std::vector<MenuItem*> entries_;
    // Whether screens changed since the Screens list was built, and the
    // frame in which it was (-1: to be listed at once).
    bool screensStale_ = true;
    int64_t screensFrame_ = -1;
    // Composing: the widgets of the screen in use, and room for an entry's
    // text and value.
    size_t used_ = 0;
    std::string text_;
    std::string value_;
};

}  // namespace lumora::server
