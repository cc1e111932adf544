// What a client's state weighs against its budget of bytes: each screen,
// widget, key reservation and menu item by its size, and the bytes of its
// ids and texts. The heap's own bookkeeping, and room that strings and
// vectors keep beyond their contents, are not counted: the process holds
// somewhat more than the weights add up to.
#pragma once

#include <cstddef>
#include <string_view>

#include "menu/MenuItem.h"
#include "model/Model.h"

namespace lumora::server {

size_t Weight(const Widget& widget);
// With its widgets and the keys it reserves.
size_t Weight(const Screen& screen);
// One menu item with these settings, without the items in it. Its value as
// text (alpha, ip) weighs the same whatever it is, since the person changes
// it in the menu's editors.
size_t Weight(const MenuItemSettings& settings, std::string_view id);
// With the items in it.
size_t Weight(const MenuItem& item);
// A key that a screen reserves (key_add).
size_t ScreenKeyWeight(std::string_view key);
// A key that the client reserves (client_add_key).
size_t ClientKeyWeight(std::string_view key);

}  // namespace lumora::server
