/*
 * Runs the server's menu: a tree of the server's own items (Screens, and Contrast, Brightness and
 * Outputs when the display has them), with the clients' main menus placed under it. Keys move a
 * selection kept by owner and id, step values, open editors and follow -next/-prev targets, while
 * clients hear menuevents about their items and about the menus the person enters and leaves. Each
 * frame Compose turns the listed menu or the open editor into the widgets of one screen of its
 * own, shown over the others while open. Open or Goto must come first: while closed, Key returns
 * false and Compose draws nothing.
 */
#include "menu/Menu.h"

#include <algorithm>
#include <climits>
#include <new>

#include "model/ServerState.h"
#include "protocol/Limits.h"

namespace lumora::server {

namespace {

constexpr const char* kMenuScreenId = "_menu_";
constexpr const char* kMenuTitle = "Menu";
// The display's contrast and brightness move this much a step.
constexpr int kSettingStep = 5;
constexpr int kPercent = 100;
// A selected item's text that is longer than its room moves back and forth,
// a step every this many frames.
constexpr int kLongTextSpeed = 2;
constexpr int kWhole = 1000;  // promille

// Any value other than On or Gray, even one outside the enum, reads as off.
const char* CheckWord(int value)
{
    switch (static_cast<Check>(value)) {
    case Check::On: return "on";
    case Check::Gray: return "gray";
    case Check::Off: break;
    }
    return "off";
}

// Falls back to the empty checkbox the same way CheckWord falls back to "off".
Icon CheckIcon(int value)
{
    switch (static_cast<Check>(value)) {
    case Check::On: return Icon::CheckboxOn;
    case Check::Gray: return Icon::CheckboxGray;
    case Check::Off: break;
    }
    return Icon::CheckboxOff;
}

// Items are matched by owning client (0 for the server's own) and id rather than by address, so a
// selection survives its list being rebuilt.
bool SameItem(const MenuItem& item, int client, std::string_view id) { return item.client == client && item.id == id; }

}  // namespace

// Searches depth first, the root before its children, and returns the first match; a null root
// finds nothing.
MenuItem* FindMenuItem(MenuItem* root, std::string_view id)
{
    if (root == nullptr) return nullptr;
    if (root->id == id) return root;
    for (const auto& item : root->items) {
        if (MenuItem* found = FindMenuItem(item.get(), id)) return found;
    }
    return nullptr;
}

// The menu's screen takes the display's whole size at Input priority, without heartbeat and with
// the backlight on.
Menu::Menu(const DisplayInfo& display) : width_(display.width), height_(display.height)
{
    screen_.id = kMenuScreenId;
    screen_.name = kMenuTitle;
    screen_.width = width_;
    screen_.height = height_;
    screen_.priority = Priority::Input;
    screen_.heartbeat = Switch::Off;
    screen_.backlight = Switch::On;

    main_.id = kServerMainId;
    main_.type = MenuItemType::Menu;
    main_.text = kMenuTitle;
    screens_ = &AddServerItem(main_, "_screens_", MenuItemType::Menu, "Screens");
    auto percent = [&](const char* id, const char* text, int value) {
        MenuItem& slider = AddServerItem(main_, id, MenuItemType::Slider, text);
        // A display reporting 120 starts its slider at 100.
        slider.value = std::clamp(value, 0, kPercent);
        slider.maxValue = kPercent;
        slider.step = kSettingStep;
        slider.minText = "0%";
        slider.maxText = "100%";
        return &slider;
    };
    if (display.contrast >= 0) contrast_ = percent("_contrast_", "Contrast", display.contrast);
    if (display.brightness >= 0) brightness_ = percent("_brightness_", "Brightness", display.brightness);
    if (display.outputs > 0) {
        outputs_ = &AddServerItem(main_, "_outputs_", MenuItemType::Menu, "Outputs");
        // Outputs are numbered from 1 and capped at kMaxOutputs, so item i (from 0) stands for bit
        // i of the outputs.
        for (int i = 1; i <= std::min(display.outputs, kMaxOutputs); ++i)
            AddServerItem(*outputs_, "_output" + std::to_string(i) + "_", MenuItemType::Checkbox,
                          "Output " + std::to_string(i));
    }
}

// The item is owned by menu.items; the returned reference stays valid as more are added, since the
// vector holds unique_ptrs.
MenuItem& Menu::AddServerItem(MenuItem& menu, std::string id, MenuItemType type, std::string text)
{
    auto item = std::make_unique<MenuItem>();
    item->id = std::move(id);
    item->type = type;
    item->text = std::move(text);
    item->parent = &menu;
    menu.items.push_back(std::move(item));
    return *menu.items.back();
}

// ---- The entries of a list -----------------------------------------------------

const std::vector<MenuItem*>& Menu::Entries(ServerState& state, MenuItem& menu)
{
    // The Screens list is built anew when screens changed, at most once a
    // frame: a client's lines cost nothing here while the person reads it.
    if (&menu == screens_ && screensStale_ && screensFrame_ != state.frame) ListScreens(state);
    // The checkboxes are read from state.outputs each time the list is built: outputs 5 (binary
    // 101) checks Output 1 and Output 3; a negative value counts as none on.
    if (&menu == outputs_) {
        const int bits = std::max(state.outputs, 0);
        for (size_t i = 0; i < outputs_->items.size(); ++i)
            outputs_->items[i]->value = static_cast<int>((static_cast<unsigned>(bits) >> i) & 1u);
    }
    entries_.clear();
    // On the server's main menu, clients' main menus come first, only those with at least one
    // visible item, and then the server's own items.
    if (&menu == &main_) {
        // The clients' main menus, under their names, while they show anything.
        for (auto& [id, client] : state.clients) {
            if (client.menu == nullptr) continue;
            const auto& items = client.menu->items;
            if (std::any_of(items.begin(), items.end(), [](const auto& item) { return !item->hidden; }))
                entries_.push_back(client.menu.get());
        }
    }
    // entries_ is reused, so the reference returned holds until the next Entries or Close.
    for (const auto& item : menu.items)
        if (!item->hidden) entries_.push_back(item.get());
    return entries_;
}

// "Screens" lists the client screens that can be shown: those of the highest
// class present. Each entry's value is its client, its text value the
// screen's id.
void Menu::ListScreens(ServerState& state)
{
    // Recording the frame keeps the rebuild to at most once a frame.
    screensFrame_ = state.frame;
    // Priority::Hidden is left when no client has a screen, and the list then stays empty.
    Priority top = Priority::Hidden;
    for (const auto& [id, client] : state.clients)
        for (const auto& screen : client.screens) top = std::max(top, screen->priority);
    screens_->items.clear();
    if (top != Priority::Hidden) {
        for (const auto& [id, client] : state.clients) {
            for (const auto& screen : client.screens) {
                if (screen->priority != top) continue;
                // The id joins client and screen id, e.g. "3 cpu", so equal screen ids of two
                // clients stay apart; the text falls back to the id when the screen has no name.
                MenuItem& entry = AddServerItem(*screens_, std::to_string(id) + " " + screen->id, MenuItemType::Action,
                                                screen->name.empty() ? screen->id : screen->name);
                entry.value = id;
                entry.textValue = screen->id;
            }
        }
    }
    screensStale_ = false;
}

// Must follow Entries, since it searches entries_. When the selected item is gone, its old index
// is clamped to the last entry and that entry becomes the selection: index 4 in a list that shrank
// to 3 entries selects index 2.
size_t Menu::Selected()
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (SameItem(*entries_[i], selectedClient_, selectedId_)) {
            selectedIndex_ = i;
            return i;
        }
    }
    // The selected item went: the one now in its place.
    selectedIndex_ = entries_.empty() ? 0 : std::min(selectedIndex_, entries_.size() - 1);
    if (!entries_.empty()) Select(*entries_[selectedIndex_]);
    return selectedIndex_;
}

void Menu::Select(const MenuItem& item)
{
    selectedId_ = item.id;  // may fail, so it comes first
    selectedClient_ = item.client;
}

// A client's main menu is in the server's.
MenuItem* Menu::ParentOf(const MenuItem& menu)
{
    if (menu.parent != nullptr) return menu.parent;
    // Only the server's main menu has no parent; any other parentless item is a client's main
    // menu, which lives under it.
    return &menu == &main_ ? nullptr : &main_;
}

// A client's main menu (owned by a client, empty id) shows the client's name, or "Client 7" when
// the client is unnamed or gone.
void Menu::TextOf(ServerState& state, const MenuItem& item, std::string& text) const
{
    if (item.client == 0 || !item.id.empty()) {
        text.assign(item.text);
        return;
    }
    const Client* client = state.FindClient(item.client);
    if (client != nullptr && !client->name.empty()) {
        text.assign(client->name);
        return;
    }
    text.assign("Client ").append(std::to_string(item.client));
}

// ---- Places --------------------------------------------------------------------

void Menu::Open(ServerState& state)
{
    // The main set by SetMain is used only while its client still has that item and it is a menu;
    // otherwise the server's main opens.
    MenuItem* main = &main_;
    if (mainClient_ != 0) {
        Client* client = state.FindClient(mainClient_);
        MenuItem* menu = client != nullptr ? FindMenuItem(client->menu.get(), mainId_) : nullptr;
        if (menu != nullptr && menu->IsMenu()) main = menu;
    }
    // The top is remembered so Escape closes the menu there instead of climbing further.
    topClient_ = main->client;
    topId_ = main->id;
    OpenAt(state, main, nullptr, nullptr);
}

void Menu::Goto(ServerState& state, MenuItem& menu)
{
    // When the menu is open already, the top set by Open or an earlier Goto stays.
    if (!open_) {
        // Escape leads back through the menus that hold it, and closes at the top.
        topClient_ = 0;
        topId_ = kServerMainId;
    }
    OpenAt(state, &menu, nullptr, nullptr);
}

void Menu::SetMain(int client, std::string_view id)
{
    mainClient_ = client;
    mainId_ = id;
}

void Menu::OpenAt(ServerState& state, MenuItem* list, MenuItem* editing, const MenuItem* select)
{
    // Open already: only the place changes, and the screen shown before stays remembered.
    if (open_) return Place(state, list, editing, select);
    const Scheduler::Turn shown = state.scheduler.Shown();
    // Taken before ShowMenuScreen, which changes what is shown, so Close can return to it.
    std::string before = shown.screen != nullptr ? shown.screen->id : std::string();
    state.ShowMenuScreen(screen_);
    try {
        Place(state, list, editing, select);
    } catch (const std::bad_alloc&) {
        // A failed Place hides the menu screen again and brings back what was shown.
        state.HideMenuScreen(screen_, shown.screen);
        throw;
    }
    open_ = true;
    firstRow_ = 0;
    beforeClient_ = shown.client;
    // swap cannot throw, so the remembered screen changes only once nothing else can fail.
    beforeScreen_.swap(before);
}

// What may fail comes first: on std::bad_alloc the person is where they were.
void Menu::Place(ServerState& state, MenuItem* list, MenuItem* editing, const MenuItem* select)
{
    // The copy is made before any member changes, so a failing allocation leaves the place as it
    // was.
    std::string selectedId = select != nullptr ? select->id : std::string();
    if (editing != nullptr) editor_.Start(*editing);
    list_ = list;
    editing_ = editing;
    if (select != nullptr) {
        selectedClient_ = select->client;
        selectedId_.swap(selectedId);
    } else {
        // No item has client -1, so Selected finds nothing and takes index 0.
        selectedClient_ = -1;  // the first entry
        selectedIndex_ = 0;
    }
    // A stale Screens list is then rebuilt on entry even within the frame it was last built in.
    if (list_ == screens_) screensFrame_ = -1;  // listed anew as the person comes in
    Announce(state);
}

void Menu::Close(ServerState& state, Screen* show)
{
    if (!open_) return;
    // Clearing list_ and editing_ before Announce makes every client hear that the person left all
    // its menus.
    list_ = nullptr;
    editing_ = nullptr;
    Announce(state);
    open_ = false;
    // Without a screen to show, the one shown before the menu opened comes back if its client
    // still has it.
    if (show == nullptr) {
        Client* client = state.FindClient(beforeClient_);
        if (client != nullptr) show = ServerState::FindScreen(*client, beforeScreen_);
    }
    state.HideMenuScreen(screen_, show);
    // The Screens entries are dropped and marked stale, so the next visit lists them anew.
    screens_->items.clear();
    screensStale_ = true;
    entries_.clear();
}

// Tells the clients which of their menus the person left and came into.
// When memory runs out, they hear that the person left them all.
void Menu::Announce(ServerState& state) noexcept
{
    std::vector<std::pair<int, std::string>> now;
    try {
        // The path runs outermost first after the reverse; server menus and clients' main menus
        // (empty id) are not announced.
        for (const MenuItem* menu = list_; menu != nullptr; menu = menu->parent)
            if (menu->client != 0 && !menu->id.empty()) now.emplace_back(menu->client, menu->id);
        std::reverse(now.begin(), now.end());
        if (editing_ != nullptr && editing_->client != 0) now.emplace_back(editing_->client, editing_->id);
    } catch (const std::bad_alloc&) {
        now.clear();
    }
    // Only what differs past the common prefix is told: with entered (2,"a"),(2,"b") and now
    // (2,"a"),(2,"c"), same is 1, "leave b" is sent, then "enter c".
    size_t same = 0;
    while (same < now.size() && same < entered_.size() && now[same] == entered_[same]) ++same;
    // Leaves go innermost first, enters outermost first.
    for (size_t i = entered_.size(); i-- > same;)
        state.Notify(entered_[i].first, "menuevent", "leave", entered_[i].second);
    for (size_t i = same; i < now.size(); ++i) state.Notify(now[i].first, "menuevent", "enter", now[i].second);
    entered_.swap(now);
}

void Menu::Go(ServerState& state, int owner, std::string target)
{
    if (target == kNoneTarget) return;
    if (target == kQuitTarget) return Close(state);
    if (target == kCloseTarget) {
        // Closing an editor returns to its list with the edited item selected.
        if (editing_ != nullptr) return Place(state, list_, nullptr, editing_);
        MenuItem* parent = ParentOf(*list_);
        // Leaving the list selects it in its parent, or closes the menu at the remembered top or
        // at the server's main.
        if (SameItem(*list_, topClient_, topId_) || parent == nullptr) return Close(state);
        return Place(state, parent, nullptr, list_);
    }
    Client* client = state.FindClient(owner);
    // Any other target is the id of one of the owner's items.
    MenuItem* item = client != nullptr ? FindMenuItem(client->menu.get(), target) : nullptr;
    if (item == nullptr) return;  // gone since: the person stays
    if (item->IsMenu()) return Place(state, item, nullptr, nullptr);
    MenuItem* parent = ParentOf(*item);
    // An editable item opens its editor within its parent's list; any other item is selected
    // there.
    if (item->HasEditor()) return Place(state, parent, item, item);
    Place(state, parent, nullptr, item);
}

// The item is done with (Enter): its -next, or the default.
void Menu::Done(ServerState& state, const MenuItem& item, std::string_view byDefault)
{
    // With kNoneTarget the person stays where they are.
    Go(state, item.client, item.next.empty() ? std::string(byDefault) : item.next);
}

// Escape: the item's -prev, else the listed menu's, else out of where the person is.
void Menu::Back(ServerState& state, const MenuItem* item)
{
    if (item != nullptr && !item->prev.empty()) return Go(state, item->client, item->prev);
    // A list's -prev is skipped while an editor is open.
    if (editing_ == nullptr && !list_->prev.empty()) return Go(state, list_->client, list_->prev);
    Go(state, 0, std::string(kCloseTarget));
}

void Menu::ScreensChanged() { screensStale_ = true; }

void Menu::Changed(const MenuItem& item)
{
    // The open editor is started over on the item as the client changed it.
    if (editing_ == &item) editor_.Start(item);
}

bool Menu::Shows(const MenuItem& item) const
{
    if (!open_) return false;
    if (editing_ == &item) return true;
    // Also true for every menu that holds the listed one through its parents.
    for (const MenuItem* menu = list_; menu != nullptr; menu = menu->parent)
        if (menu == &item) return true;
    return false;
}

void Menu::ClientLeaving(ServerState& state, int client)
{
    // The client's main is forgotten even when the menu is closed, so Open falls back to the
    // server's main.
    if (mainClient_ == client) SetMain(0, {});
    if (!open_) return;
    // The menu closes only when the listed menu or the edited item is the client's; a server list
    // that merely holds its main menu stays open and drops it when listed again.
    const bool inside =
        (list_ != nullptr && list_->client == client) || (editing_ != nullptr && editing_->client == client);
    if (inside) Close(state);
}

// ---- Keys ----------------------------------------------------------------------

bool Menu::Key(ServerState& state, std::string_view name)
{
    if (!open_) return false;
    Press key;
    if (name == "Up") {
        key = Press::Up;
    } else if (name == "Down") {
        key = Press::Down;
    } else if (name == "Left") {
        key = Press::Left;
    } else if (name == "Right") {
        key = Press::Right;
    } else if (name == "Enter") {
        key = Press::Enter;
    } else if (name == "Escape") {
        key = Press::Escape;
    } else {
        // Other names, and any key while closed, return false: the menu does not take them.
        return false;
    }
    if (editing_ != nullptr) {
        EditorKey(state, key);
    } else {
        ListKey(state, key);
    }
    return true;
}

void Menu::ListKey(ServerState& state, Press key)
{
    // Entries must come before Selected, which searches the entries just built.
    const std::vector<MenuItem*>& entries = Entries(state, *list_);
    const size_t count = entries.size();
    const size_t at = Selected();
    MenuItem* item = count > 0 ? entries[at] : nullptr;
    switch (key) {
    case Press::Up:
        // Up and Down wrap: at index 0 of 4, Up selects index 3.
        if (count > 0) Select(*entries[(at + count - 1) % count]);
        break;
    case Press::Down:
        if (count > 0) Select(*entries[(at + 1) % count]);
        break;
    case Press::Left:
    case Press::Right:
        // Left and Right change the selected item in the list without opening an editor.
        if (item != nullptr) Change(state, *item, key == Press::Right ? 1 : -1);
        break;
    case Press::Enter:
        if (item != nullptr) Choose(state, *item);
        break;
    case Press::Escape: Back(state, item); break;
    }
}

void Menu::Choose(ServerState& state, MenuItem& item)
{
    switch (item.type) {
    case MenuItemType::Action:
        // The server's own actions are the Screens entries: value is the client and textValue the
        // screen's id; a screen that is gone closes the menu on what was shown before.
        if (item.client == 0) {
            // A screen from "Screens": the menu closes on it.
            Client* client = state.FindClient(item.value);
            Screen* screen = client != nullptr ? ServerState::FindScreen(*client, item.textValue) : nullptr;
            return Close(state, screen);
        }
        Tell(state, item, "select");
        return Done(state, item, kNoneTarget);
    case MenuItemType::Checkbox:
    // Enter steps a checkbox or ring forward, as Right does, and then follows its -next.
    case MenuItemType::Ring: Change(state, item, 1); return Done(state, item, kNoneTarget);
    case MenuItemType::Menu: return Place(state, &item, nullptr, nullptr);
    case MenuItemType::Slider:
    case MenuItemType::Numeric:
    case MenuItemType::Alpha:
    // Editable items open their editor in the current list, with the item selected for when it
    // closes.
    case MenuItemType::Ip: return Place(state, list_, &item, &item);
    }
}

// Steps a checkbox, ring or slider on (+1) or back (-1) and tells its owner.
bool Menu::Change(ServerState& state, MenuItem& item, int direction)
{
    switch (item.type) {
    case MenuItemType::Checkbox: {
        const int states = item.allowGray ? 3 : 2;
        // The double modulo keeps the result in range going back: value 0, direction -1, 2 states
        // gives ((-1 % 2) + 2) % 2 = 1.
        item.value = ((item.value + direction) % states + states) % states;
        if (item.client != 0) {
            Tell(state, item, "update", CheckWord(item.value));
        } else if (item.parent == outputs_) {
            unsigned bits = static_cast<unsigned>(std::max(state.outputs, 0));
            const size_t index = static_cast<size_t>(std::find_if(outputs_->items.begin(), outputs_->items.end(),
                                                                  [&](const auto& o) { return o.get() == &item; }) -
                                                     outputs_->items.begin());
            bits = item.value != 0 ? bits | (1u << index) : bits & ~(1u << index);
            state.outputs = static_cast<int>(bits);
        }
        return true;
    }
    case MenuItemType::Ring: {
        const int count = static_cast<int>(item.strings.size());
        // A ring without strings does not change; its owner hears the new index, not its string.
        if (count == 0) return false;
        item.value = ((item.value + direction) % count + count) % count;
        Tell(state, item, "update", std::to_string(item.value));
        return true;
    }
    case MenuItemType::Slider: {
        // Summed in 64 bits so value plus step cannot overflow before the clamp: value 98, step 5,
        // maximum 100 gives 100 and "plus 100".
        const int64_t moved = static_cast<int64_t>(item.value) + static_cast<int64_t>(direction) * item.step;
        const int value = static_cast<int>(std::clamp<int64_t>(moved, item.minValue, item.maxValue));
        // A slider already at its end changes nothing and tells nobody.
        if (value == item.value) return false;
        item.value = value;
        Tell(state, item, direction > 0 ? "plus" : "minus", std::to_string(value));
        return true;
    }
    default: return false;
    }
}

void Menu::EditorKey(ServerState& state, Press key)
{
    MenuItem& item = *editing_;
    if (key == Press::Escape) return Back(state, &item);
    if (item.type == MenuItemType::Slider) {
        if (key == Press::Enter) return Done(state, item, kCloseTarget);
        // A slider's editor steps up with Up or Right and down with Down or Left; Enter follows
        // -next, or closes back to the list.
        Change(state, item, key == Press::Up || key == Press::Right ? 1 : -1);
        return;
    }
    switch (key) {
    case Press::Up: editor_.Key(item, EditKey::Up); break;
    case Press::Down: editor_.Key(item, EditKey::Down); break;
    case Press::Left: editor_.Key(item, EditKey::Left); break;
    case Press::Right: editor_.Key(item, EditKey::Right); break;
    case Press::Enter: {
        // Enter is ignored until the editor accepts the value; the item then takes it, as a number
        // for Numeric and as text otherwise, before its owner hears it.
        if (!editor_.Acceptable(item)) return;  // too short yet
        const std::string value = editor_.Value(item);
        if (item.type == MenuItemType::Numeric) {
            item.value = editor_.Number();
        } else {
            item.textValue = value;
        }
        Tell(state, item, "update", value);
        return Done(state, item, kCloseTarget);
    }
    case Press::Escape: break;
    }
}

// A menuevent for the item's owner; the server's own items tell nobody.
void Menu::Tell(ServerState& state, const MenuItem& item, const char* event, std::string_view value) noexcept
{
    if (item.client == 0) return;
    try {
        std::string line = event;
        line.append(1, ' ').append(item.id);
        // An Alpha item's value is appended even when empty ("update name "); other items leave
        // out an empty value.
        if (!value.empty() || item.type == MenuItemType::Alpha) line.append(1, ' ').append(value);
        state.Notify(item.client, "menuevent", line);
    } catch (const std::bad_alloc&) {
    }
}

// ---- The screen ----------------------------------------------------------------

// The next widget of the menu's screen. The widgets of the last composition
// are used again, with the room of their texts: composing the same screen
// again costs no allocation.
Widget& Menu::Add(WidgetType type, int x, int y)
{
    if (used_ == screen_.widgets.size()) {
        Widget widget;
        // Ids are given once, "w0", "w1" and so on, when a widget is first made.
        widget.id = std::to_string(used_);
        widget.id.insert(0, 1, 'w');
        screen_.widgets.push_back(std::move(widget));
    }
    Widget& widget = screen_.widgets[used_++];
    // The id and the text's buffer are carried over the reset, so reuse costs no allocation.
    std::string id = std::move(widget.id);
    std::string text = std::move(widget.text);
    widget = Widget();
    widget.id = std::move(id);
    widget.text = std::move(text);
    widget.text.clear();
    widget.type = type;
    widget.set = true;
    widget.x = x;
    widget.y = y;
    return widget;
}

void Menu::Compose(ServerState& state)
{
    if (!open_) return;
    // Widgets past the ones used this time are erased below, so a shorter composition leaves no
    // old widgets behind.
    used_ = 0;
    // The cursor stays off unless the editor turns it on.
    screen_.cursor = Cursor::Off;
    if (editing_ != nullptr) {
        ComposeEditor(state);
    } else {
        ComposeList(state);
    }
    screen_.widgets.erase(screen_.widgets.begin() + static_cast<std::ptrdiff_t>(used_), screen_.widgets.end());
}

// The title (on two rows or more), then an entry a row: the selector, the
// text, and at the right its value or state.
void Menu::ComposeList(ServerState& state)
{
    // A one-row display gets no title, and its entries start on row 1.
    const int titleRows = height_ >= 2 ? 1 : 0;
    if (titleRows > 0) TextOf(state, *list_, Add(WidgetType::Title, 1, 1).text);
    const std::vector<MenuItem*>& entries = Entries(state, *list_);
    if (entries.empty()) return;
    const size_t selected = Selected();
    const size_t rows = static_cast<size_t>(height_ - titleRows);
    // The window follows the selection: 3 rows with firstRow_ 0 and index 5 selected move to
    // firstRow_ 3.
    if (selected < firstRow_) firstRow_ = selected;
    if (selected >= firstRow_ + rows) firstRow_ = selected + 1 - rows;
    // Then it never runs past the end: 5 entries in 3 rows start at 2 at most.
    firstRow_ = std::min(firstRow_, entries.size() - std::min(rows, entries.size()));

    for (size_t row = 0; row < rows && firstRow_ + row < entries.size(); ++row) {
        const MenuItem& item = *entries[firstRow_ + row];
        const bool isSelected = firstRow_ + row == selected;
        const int y = titleRows + 1 + static_cast<int>(row);
        // Column 1 holds the selector, and texts start at column 2 on every row.
        if (isSelected) Add(WidgetType::Icon, 1, y).icon = Icon::SelectorAtLeft;

        std::string& value = value_;
        value.clear();
        int valueWidth = 0;
        switch (item.type) {
        case MenuItemType::Checkbox:
            Add(WidgetType::Icon, width_, y).icon = CheckIcon(item.value);
            valueWidth = 1;
            break;
        case MenuItemType::Menu:
            Add(WidgetType::Icon, width_, y).icon = Icon::ArrowRight;
            valueWidth = 1;
            break;
        case MenuItemType::Ring:
            // A ring value outside its strings shows no value.
            if (static_cast<size_t>(item.value) < item.strings.size())
                value.assign(item.strings[static_cast<size_t>(item.value)]);
            break;
        case MenuItemType::Slider:
        case MenuItemType::Numeric: value.assign(std::to_string(item.value)); break;
        case MenuItemType::Alpha:
            if (item.passwordChar.empty()) {
                value.assign(item.textValue);
            } else {
                // One password character per character of the text.
                value.assign(item.textValue.size(), item.passwordChar[0]);
            }
            break;
        case MenuItemType::Ip: value.assign(item.textValue); break;
        case MenuItemType::Action: break;
        }
        if (!value.empty()) {
            // A value takes at most half of the row after the selector.
            valueWidth = std::min(static_cast<int>(value.size()), std::max(1, (width_ - 2) / 2));
            Add(WidgetType::String, width_ - valueWidth + 1, y).text.assign(value, 0, static_cast<size_t>(valueWidth));
        }
        // The text's room leaves out the selector, the value and a gap: 20 - 1 - 9 - 1 = 9 there;
        // a checkbox or menu arrow leaves 17.
        const int room = std::max(0, width_ - 1 - valueWidth - (valueWidth > 0 ? 1 : 0));
        std::string& text = text_;
        TextOf(state, item, text);
        // Only the selected entry scrolls, across columns 2 to 1 + room; others are cut to their
        // room.
        if (isSelected && static_cast<int>(text.size()) > room && room > 0) {
            Widget& scroller = Add(WidgetType::Scroller, 0, 0);
            scroller.left = 2;
            scroller.top = y;
            scroller.right = 1 + room;
            scroller.bottom = y;
            scroller.direction = 'h';
            scroller.speed = kLongTextSpeed;
            scroller.text.assign(text);
        } else {
            Add(WidgetType::String, 2, y).text.assign(text, 0, static_cast<size_t>(room));
        }
    }
}

// The item's text as the title (on two rows or more), then the value being
// edited: a slider's bar between its labels, or the editor's text with the
// cursor, moved to the left as far as the cursor needs.
void Menu::ComposeEditor(ServerState& state)
{
    const MenuItem& item = *editing_;
    const int titleRows = height_ >= 2 ? 1 : 0;
    if (titleRows > 0) TextOf(state, item, Add(WidgetType::Title, 1, 1).text);
    const int y = titleRows + 1;
    if (item.type == MenuItemType::Slider) {
        Widget& bar = Add(WidgetType::PBar, 1, y);
        // Labels are shown only when together they are narrower than the display, and the bar
        // takes the rest: width 20 with "0%" and "100%" leaves 14.
        const int labels = static_cast<int>(item.minText.size() + item.maxText.size());
        if (labels < width_) {
            bar.beginLabel = item.minText;
            bar.endLabel = item.maxText;
        }
        bar.length = width_ - (labels < width_ ? labels : 0);
        const int64_t span = static_cast<int64_t>(item.maxValue) - item.minValue;
        // Value 35 in 0 to 100 gives 350; an empty range shows a full bar.
        bar.promille =
            span == 0 ? kWhole : static_cast<int>((static_cast<int64_t>(item.value) - item.minValue) * kWhole / span);
        return;
    }
    const std::string shown = editor_.Shown(item);
    const int column = editor_.Column(item);
    // The column counts from 0: on 16 columns with the cursor at column 20 the offset is 5, the
    // text starts at x -4, and the cursor sits at column 16.
    const int offset = std::max(0, column - (width_ - 1));
    Add(WidgetType::String, 1 - offset, y).text = shown;
    screen_.cursor = Cursor::Under;
    screen_.cursorX = column - offset + 1;
    screen_.cursorY = y;
}

}  // namespace lumora::server
