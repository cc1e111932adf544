// The items of menus: the clients' (menu_add_item) and the server's own. Plain
// data: the menu commands build them, the menu (Menu.h) shows them and lets a
// person change their values with the keys.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::server {

enum class MenuItemType { Action, Checkbox, Ring, Slider, Numeric, Alpha, Ip, Menu };

// A checkbox's three states, in the order Enter steps through them.
enum class Check { Off, On, Gray };

// Where the person goes after an item (-next, -prev): an item's id, or one of these.
constexpr std::string_view kCloseTarget =
    "_close_";  // out of where they are: an editor to its menu, a menu to its parent
constexpr std::string_view kQuitTarget = "_quit_";  // out of the menu altogether
constexpr std::string_view kNoneTarget = "_none_";  // stay
// menu_set_main's name for the server's own menu.
constexpr std::string_view kServerMainId = "_main_";

// Numbers of sliders and numeric items lie within -kMaxMenuNumber..kMaxMenuNumber:
// nine digits, so that an editor's digit steps never overflow.
constexpr int kMaxMenuNumber = 999999999;
// An alpha item's longest value.
constexpr int kMaxAlphaLength = 100;

// What menu_add_item and menu_set_item may set: read into a copy, applied
// whole when every option was right.
struct MenuItemSettings {
    std::string text;
    bool hidden = false;
    std::string next;  // where Enter leads once the item is done with; empty: the type's default
    std::string prev;  // where Escape leads; empty: the type's default

    // checkbox (a Check), ring (an index into strings), slider and numeric
    int value = 0;
    bool allowGray = false;            // checkbox
    std::vector<std::string> strings;  // ring
    // slider, numeric
    int minValue = 0;
    int maxValue = 100;
    int step = 1;  // slider
    std::string minText;
    std::string maxText;
    // alpha and ip: the value as text
    std::string textValue;
    // alpha
    std::string passwordChar;  // empty, or one character shown for each of the value's
    int minLength = 0;
    int maxLength = 10;
    bool allowCaps = true;
    bool allowNoncaps = false;
    bool allowNumbers = false;
    std::string allowedExtra;
    bool v6 = false;  // ip
};

struct MenuItem : MenuItemSettings {
    std::string id;  // "" for a client's main menu
    MenuItemType type = MenuItemType::Action;
    int client = 0;                                // its owner; 0 for the server's own items
    MenuItem* parent = nullptr;                    // the menu it is in; null for a main menu
    std::vector<std::unique_ptr<MenuItem>> items;  // a menu's items, in the order they were added

    bool IsMenu() const { return type == MenuItemType::Menu; }
    // Items with an editor of their own, a screen on which the person changes
    // the value; the others are changed in their menu's list.
    bool HasEditor() const
    {
        return type == MenuItemType::Slider || type == MenuItemType::Numeric || type == MenuItemType::Alpha ||
               type == MenuItemType::Ip;
    }
};

}  // namespace lumora::server
