// The editors of numeric, alpha and ip items: the value being edited, the
// text a row shows of it and the cursor in that text, changed by Up, Down,
// Left and Right. The item keeps its value until the person accepts the
// edit with Enter.
//
//   numeric, -5..100:  "+005"  the cursor on a digit; Up and Down add and take
//                      10^k for the digit's place, held within the range; on
//                      the sign they turn it
//   alpha:             "AB_"   Up and Down step the character under the cursor
//                      through the allowed ones; one place past the end, the
//                      first step adds a character; on the last character
//                      the steps pass through "none", which takes it away
//   ip (v4):           "010.230.002.002"  each digit, each part held within 0-255
//   ip (v6):           "2001:0db8:0000:..."  each hexadecimal digit, 0-f round
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "menu/MenuItem.h"

namespace lumora::server {

// An address as its parts: four of 0-255, or eight of 0-0xffff.
using IpParts = std::array<int, 8>;
// Reads "10.0.0.1", or "2001:db8::1" (groups of one to four hexadecimal
// digits, one "::" for a run of zero groups).
bool ReadIp(std::string_view text, bool v6, IpParts& parts);
// The address as clients are told it: "10.0.0.1", "2001:db8:0:0:0:0:0:1".
std::string IpText(const IpParts& parts, bool v6);

enum class EditKey { Up, Down, Left, Right };

class MenuEditor {
public:
    MenuEditor();
    // Starts editing the item's value; needs no memory, so it cannot fail.
    void Start(const MenuItem& item);
    void Key(const MenuItem& item, EditKey key);

    // The edit row's text and the cursor's place in it (0-based).
    std::string Shown(const MenuItem& item) const;
    int Column(const MenuItem& item) const;
    // Whether the value may be accepted (an alpha value has its least length),
    // and the value as the client is told it.
    bool Acceptable(const MenuItem& item) const;
    std::string Value(const MenuItem& item) const;
    int Number() const { return static_cast<int>(number_); }

private:
    void NumericKey(const MenuItem& item, EditKey key);
    void AlphaKey(const MenuItem& item, EditKey key);
    void IpKey(const MenuItem& item, EditKey key);

    int cursor_ = 0;
    int64_t number_ = 0;  // numeric
    std::string text_;    // alpha
    IpParts ip_{};        // ip
};

// The characters an alpha item allows, in the order Up steps through them:
// capitals, small letters, digits, then the extra ones.
std::string AlphaCharacters(const MenuItem& item);

}  // namespace lumora::server
