// menu_add_item, menu_del_item, menu_set_item, menu_goto, menu_set_main.
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "protocol/Arguments.h"
#include "protocol/Commands.h"
#include "protocol/Limits.h"
#include "protocol/MenuOptions.h"
#include "model/Weight.h"

namespace lumora::server {

namespace {

// The value an ip item starts from: the IPv4 one at menu_add_item, and either one when FollowV6
// changes the kind.
constexpr const char* kZeroV4 = "0.0.0.0";
constexpr const char* kZeroV6 = "0:0:0:0:0:0:0:0";

// The client's menu of this id ("" its main menu); null after saying there is none.
MenuItem* FindMenu(const Call& call, const std::string& id)
{
    // An item that exists but is not a menu is refused just like one that does not exist.
    MenuItem* menu = FindMenuItem(call.client.menu.get(), id);
    if (menu == nullptr || !menu->IsMenu()) {
        call.Huh(id.empty() ? std::string("there is no main menu yet: add an item to it first")
                            : "no menu " + Quoted(id));
        return nullptr;
    }
    return menu;
}

// The item of this id directly in menu; null after saying there is none.
MenuItem* FindChild(const Call& call, MenuItem& menu, const std::string& id)
{
    // Looks only at the menu's direct items, not at anything nested deeper.
    for (const auto& item : menu.items)
        if (item->id == id) return item.get();
    call.Huh("menu " + Quoted(menu.id) + " has no item " + Quoted(id));
    return nullptr;
}

// Counts the item itself plus everything inside it. A menu holding two actions counts 3, so
// menuItems goes down by everything a delete removes.
size_t CountItems(const MenuItem& item)
{
    size_t count = 1;
    for (const auto& child : item.items) count += CountItems(*child);
    return count;
}

// The menu that -parent names for item, or null after saying why it cannot
// be: not a menu of the client, or item itself or a menu inside it.
MenuItem* NewParent(const Call& call, const MenuItem* item, const std::string& id)
{
    MenuItem* parent = FindMenu(call, id);
    if (parent == nullptr) return nullptr;
    // Walks up from the new parent to the root. Meeting item on the way means the parent is item
    // itself or sits inside it. For example, moving menu A under its own child B finds B->parent
    // == A and refuses with "inside it".
    for (const MenuItem* up = parent; up != nullptr; up = up->parent) {
        if (up == item) {
            call.Huh("menu " + Quoted(id) + " is " + (up == parent ? "the menu itself" : "inside it") +
                     ": that would make a cycle");
            return nullptr;
        }
    }
    return parent;
}

// Moves the item, with everything in it, to the end of the menu parent, and
// says where it was: its menu and its place there (null when it stayed).
struct Moved {
    // from stays null when nothing moved, which tells MoveBack to do nothing.
    MenuItem* from = nullptr;
    size_t index = 0;
};

Moved Move(MenuItem& item, MenuItem& parent)
{
    // An item that is already in parent is left where it is, even though the comment above says
    // "to the end".
    if (item.parent == &parent) return {};
    // reserve is the one step that may throw. If push_back could fail after the erase, the item
    // would already be out of its old menu and would be lost.
    parent.items.reserve(parent.items.size() + 1);  // the one step that may fail, so it comes first
    auto& from = item.parent->items;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->get() != &item) continue;
        // Records the old menu and position before the erase, so MoveBack can put the item back in
        // the same place.
        const Moved was{item.parent, static_cast<size_t>(it - from.begin())};
        std::unique_ptr<MenuItem> moved = std::move(*it);
        from.erase(it);
        moved->parent = &parent;
        parent.items.push_back(std::move(moved));
        return was;
    }
    return {};
}

// Puts a moved item back where it was; its old menu still has the room.
void MoveBack(MenuItem& item, const Moved& was) noexcept
{
    if (was.from == nullptr) return;
    // Relies on Move having left the item last in its new menu.
    std::unique_ptr<MenuItem> moved = std::move(item.parent->items.back());
    item.parent->items.pop_back();
    moved->parent = was.from;
    auto& items = was.from->items;
    // erase never lowers a vector's capacity, and moving a unique_ptr does not throw. So this
    // insert stays within the old capacity, which is what lets the function be noexcept.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(was.index), std::move(moved));
}

// An ip item whose -v6 changed without a new -value starts from the zero
// address of its kind.
void FollowV6(MenuItemType type, std::span<const std::string> options, const MenuItemSettings& before,
              MenuItemSettings& after)
{
    // Only an ip item whose -v6 differs from its earlier value is affected.
    if (type != MenuItemType::Ip || after.v6 == before.v6) return;
    // Option names sit at the even positions. An explicit -value wins over the reset.
    for (size_t i = 0; i < options.size(); i += 2)
        if (options[i] == "-value") return;
    // The reset lets a switch of kind alone pass CheckMenuSettings: an IPv4 item given only "-v6
    // true" gets the zero IPv6 address instead of failing its check.
    after.textValue = after.v6 ? kZeroV6 : kZeroV4;
}

// Reads the options, adjusts the ip value, then checks the whole set, in that order. s is only a
// working copy, so a refusal, which is answered here, leaves the stored item unchanged.
bool ReadSettings(const Call& call, MenuItemType type, std::span<const std::string> options,
                  const MenuItemSettings& before, MenuItemSettings& s, std::optional<std::string>& parent)
{
    std::string why;
    if (!ReadMenuOptions(type, options, s, parent, why)) {
        call.Huh(why);
        return false;
    }
    FollowV6(type, options, before, s);
    if (!CheckMenuSettings(type, s, why)) {
        call.Huh(why);
        return false;
    }
    return true;
}

bool CheckNewId(const Call& call, const std::string& id)
{
    // The special place names are refused as ids so that -next and -prev targets cannot be
    // confused with them.
    if (!IsValidId(id) || IsSpecialMenuId(id)) {
        call.Huh("an item id is one word of 1 to " + std::to_string(kMaxIdLength) +
                 " bytes without control characters, and not _close_, _quit_, _none_ or _main_");
        return false;
    }
    // The search starts at the client's whole menu tree, so ids are unique across all of the
    // client's menus, not just within one.
    if (FindMenuItem(call.client.menu.get(), id) != nullptr) {
        call.Huh("there is an item " + Quoted(id) + " already");
        return false;
    }
    return true;
}

}  // namespace

// Every check comes before any change. A new main menu is built detached, held in newMain, and
// installed only after the item is in place, so a refused command leaves the client without a main
// menu just as before.
void MenuAddItem(const Call& call)
{
    if (!call.Expect(3, SIZE_MAX, "menu_add_item <menu_id> <item_id> <type> [<text>] [-<option> <value>]...")) return;
    const std::string& menuId = call.args[0];
    const std::string& id = call.args[1];
    MenuItemType type = MenuItemType::Action;
    if (!ReadMenuItemType(call.args[2], type))
        return call.Huh("no menu item type " + Quoted(call.args[2]) +
                        " (action checkbox ring slider numeric alpha ip menu)");
    if (!CheckNewId(call, id)) return;
    // The main menu comes with the client's first item.
    std::unique_ptr<MenuItem> newMain;
    MenuItem* menu = nullptr;
    // An empty menu id before the first item means the main menu that this command creates.
    if (menuId.empty() && call.client.menu == nullptr) {
        newMain = std::make_unique<MenuItem>();
        newMain->type = MenuItemType::Menu;
        newMain->client = call.client.id;
        menu = newMain.get();
    } else if ((menu = FindMenu(call, menuId)) == nullptr) {
        return;
    }
    // menuItems counts the client's items across all of its menus.
    if (call.client.menuItems >= kMaxMenuItemsPerClient)
        return call.Huh("a client has at most " + std::to_string(kMaxMenuItemsPerClient) + " menu items");

    // The words after the type: a text, then options in pairs.
    auto options = call.args.subspan(3);
    MenuItemSettings s;
    // With no text word, the item shows its id.
    s.text = id;
    // An odd number of words means the first one is the text and the rest are pairs. For example,
    // "Go -menu_result close" gives the text Go and one pair.
    if (options.size() % 2 == 1) {
        if (options[0].size() > kMaxNameLength)
            return call.Huh("a text is at most " + std::to_string(kMaxNameLength) + " bytes");
        s.text = options[0];
        options = options.subspan(1);
    }
    // An ip item starts at the zero IPv4 address; every other type starts empty.
    s.textValue = type == MenuItemType::Ip ? kZeroV4 : "";
    // defaults is the baseline FollowV6 compares against, where v6 is still false. So a new ip
    // item with "-v6 true" and no -value gets the zero IPv6 address.
    const MenuItemSettings defaults = s;
    std::optional<std::string> parentId;
    if (!ReadSettings(call, type, options, defaults, s, parentId)) return;
    if (parentId) {
        // Only a menu item takes -parent. A "" parent during the first add means newMain, because
        // FindMenu would still find no main menu, since client.menu is set only at the end.
        if (newMain != nullptr && parentId->empty()) {
            menu = newMain.get();
        } else if ((menu = FindMenu(call, *parentId)) == nullptr) {
            return;
        }
    }

    // When this add also creates the main menu, the main menu's own weight is charged in the same
    // check.
    const size_t weight = Weight(s, id) + (newMain != nullptr ? Weight(*newMain) : 0);
    if (!call.Affords(0, weight)) return;
    auto item = std::make_unique<MenuItem>();
    static_cast<MenuItemSettings&>(*item) = std::move(s);
    item->id = id;
    item->type = type;
    item->client = call.client.id;
    item->parent = menu;
    menu->items.push_back(std::move(item));
    // The client's menu, item count and weight change only once the item sits in its menu.
    if (newMain != nullptr) call.client.menu = std::move(newMain);
    ++call.client.menuItems;
    call.client.Reweigh(0, weight);
    call.Success();
}

void MenuDelItem(const Call& call)
{
    if (!call.Expect(2, 2, "menu_del_item <menu_id> <item_id>")) return;
    MenuItem* menu = FindMenu(call, call.args[0]);
    if (menu == nullptr) return;
    MenuItem* item = FindChild(call, *menu, call.args[1]);
    if (item == nullptr) return;
    // An item the display is showing is refused rather than removed.
    if (call.server.menu.Shows(*item))
        return call.Huh("item " + Quoted(item->id) + " is on the display; it can go once the person leaves it");
    // The count and weight are read from *item before the erase below destroys it and everything
    // inside it.
    call.client.menuItems -= CountItems(*item);
    call.client.Reweigh(Weight(*item), 0);
    std::erase_if(menu->items, [&](const std::unique_ptr<MenuItem>& i) { return i.get() == item; });
    call.Success();
}

void MenuSetItem(const Call& call)
{
    if (!call.Expect(2, SIZE_MAX, "menu_set_item <menu_id> <item_id> -<option> <value>...")) return;
    MenuItem* menu = FindMenu(call, call.args[0]);
    if (menu == nullptr) return;
    MenuItem* item = FindChild(call, *menu, call.args[1]);
    if (item == nullptr) return;
    // before refers to the live item and s is a copy. Nothing about the item changes until the
    // assignment below, after every check has passed.
    const MenuItemSettings& before = *item;
    MenuItemSettings s = before;
    std::optional<std::string> parentId;
    if (!ReadSettings(call, item->type, call.args.subspan(2), before, s, parentId)) return;
    // Without -parent there is no move. With one, NewParent has already answered any refusal.
    MenuItem* parent = parentId ? NewParent(call, item, *parentId) : nullptr;
    if (parentId && parent == nullptr) return;
    const size_t weighed = Weight(before, item->id);
    const size_t weight = Weight(s, item->id);
    if (!call.Affords(weighed, weight)) return;

    // Move's only failing step comes before the settings are assigned.
    if (parent != nullptr) Move(*item, *parent);
    static_cast<MenuItemSettings&>(*item) = std::move(s);
    call.client.Reweigh(weighed, weight);
    call.server.menu.Changed(*item);
    call.Success();
}

void MenuGoto(const Call& call)
{
    // Moves the menu under a new parent first when one is named, then asks the server's menu to go
    // to it.
    if (!call.Expect(1, 2, "menu_goto <menu_id> [<parent_id>]")) return;
    MenuItem* menu = FindMenu(call, call.args[0]);
    if (menu == nullptr) return;
    MenuItem* parent = nullptr;
    if (call.args.size() == 2) {
        // The client's main menu has the id "" and cannot be put under another menu.
        if (menu->id.empty()) return call.Huh("the main menu is in the server's menu, under no other");
        if ((parent = NewParent(call, menu, call.args[1])) == nullptr) return;
    }
    const Moved was = parent != nullptr ? Move(*menu, *parent) : Moved{};
    try {
        call.server.menu.Goto(call.server, *menu);
    } catch (const std::bad_alloc&) {
        // When going to the menu fails for lack of memory, the menu goes back to its old place.
        // When it was not moved, was is empty and nothing happens.
        MoveBack(*menu, was);
        throw;
    }
    call.Success();
}

void MenuSetMain(const Call& call)
{
    if (!call.Expect(1, 1, "menu_set_main <menu_id> (\"\" your main menu, _main_ the server's)")) return;
    const std::string& id = call.args[0];
    if (id == kServerMainId) {
        // A client id of 0 with an empty id names the server's own main menu.
        call.server.menu.SetMain(0, {});
        return call.Success();
    }
    // "" names the client's main menu, which must exist already.
    if (FindMenu(call, id) == nullptr) return;
    call.server.menu.SetMain(call.client.id, id);
    call.Success();
}

}  // namespace lumora::server
