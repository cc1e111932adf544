// What the display's keypad bytes are called: heron's keys A-Y, the keys typed
// into an emulated display. A-F are Up, Down, Left, Right, Enter and Escape
// unless a person binds them otherwise (--key BYTE=NAME).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumora::server {

class KeyMap {
public:
    KeyMap();

    // From now on byte is called name; an empty name leaves the byte unnamed.
    void Bind(unsigned char byte, std::string name);
    // The name of an event the driver sent (one byte), or empty when it has none.
    std::string_view NameOf(std::string_view event) const;

private:
    std::array<std::string, 256> names_;
};

}  // namespace lumora::server
