/*
 * Names keypad bytes through a 256-entry table: A-F start named, Bind overwrites one entry, and
 * NameOf answers only for one-byte events.
 */
#include "loop/KeyMap.h"

namespace lumora::server {

KeyMap::KeyMap()
{
    const char* defaults[] = {"Up", "Down", "Left", "Right", "Enter", "Escape"};
    for (int i = 0; i < 6; ++i) names_['A' + i] = defaults[i];
}

void KeyMap::Bind(unsigned char byte, std::string name) { names_[byte] = std::move(name); }

std::string_view KeyMap::NameOf(std::string_view event) const
{
    if (event.size() != 1) return {};
    return names_[static_cast<unsigned char>(event[0])];
}

}  // namespace lumora::server
