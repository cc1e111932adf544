// The options of menu_add_item and menu_set_item ("-value 5 -maxvalue 10"),
// read by the item's type.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "menu/MenuItem.h"

namespace lumora::server {

bool ReadMenuItemType(std::string_view word, MenuItemType& type);  // action, checkbox, ...
const char* MenuItemTypeName(MenuItemType type);

// Reads option pairs into settings, a copy of the item's. Every option name
// must be one the type takes; -parent (menus) is handed back in parent for
// the caller to check. False, with the reason in why, for the first option
// that is wrong; settings is then half changed and must be dropped.
bool ReadMenuOptions(MenuItemType type, std::span<const std::string> words, MenuItemSettings& settings,
                     std::optional<std::string>& parent, std::string& why);

// Whether the settings hold together once all options are read: the value
// within its range, a gray checkbox that allows gray, an address of its kind.
bool CheckMenuSettings(MenuItemType type, const MenuItemSettings& settings, std::string& why);

// Ids that name a place rather than an item (_close_, _quit_, _none_, _main_)
// are not item ids.
bool IsSpecialMenuId(std::string_view id);

}  // namespace lumora::server
