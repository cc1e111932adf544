#include "model/Weight.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumora::server {

namespace {

// The most an alpha or ip item's value holds, as a client or the person
// sets it.
constexpr size_t kTextValueWeight = 256;

// A node of a map from a key's name to its holders, besides the name's bytes.
constexpr size_t kReservationNode = sizeof(std::string) + sizeof(int) + sizeof(std::vector<int>) + 4 * sizeof(void*);

}  // namespace

size_t Weight(const Widget& widget)
{
    return sizeof(Widget) + widget.id.size() + widget.frame.size() + widget.text.size() + widget.beginLabel.size() +
           widget.endLabel.size();
}

size_t Weight(const Screen& screen)
{
    size_t weight = sizeof(Screen) + sizeof(std::unique_ptr<Screen>) + screen.id.size() + screen.name.size();
    for (const Widget& widget : screen.widgets) weight += Weight(widget);
    for (const std::string& key : screen.keys) weight += ScreenKeyWeight(key);
    return weight;
}

size_t Weight(const MenuItemSettings& s, std::string_view id)
{
    size_t weight = sizeof(MenuItem) + sizeof(std::unique_ptr<MenuItem>) + id.size() + s.text.size() + s.next.size() +
                    s.prev.size() + s.minText.size() + s.maxText.size() + kTextValueWeight + s.passwordChar.size() +
                    s.allowedExtra.size();
    for (const std::string& string : s.strings) weight += sizeof(std::string) + string.size();
    return weight;
}

size_t Weight(const MenuItem& item)
{
    size_t weight = Weight(item, item.id);
    for (const auto& child : item.items) weight += Weight(*child);
    return weight;
}

size_t ScreenKeyWeight(std::string_view key) { return sizeof(std::string) + key.size(); }

size_t ClientKeyWeight(std::string_view key) { return kReservationNode + key.size(); }

}  // namespace lumora::server
