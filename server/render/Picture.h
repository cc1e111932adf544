// One composed frame of the display: the bytes of every cell and the custom
// characters they show; and what the display can do with them.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace lumora::server {

// A display has eight custom characters, numbered 0-7; a cell shows one when
// its byte is that number.
constexpr int kCustomCharCount = 8;

// A custom character: 8 rows from the top, the 5 pixels of a row in bits 4..0
// (bit 4 the leftmost), as DisplayDevice::DefineCustomChar takes them.
using Pattern = std::array<unsigned char, 8>;

// What the program knows of the display it serves.
struct DisplayTraits {
    // Whether the display shows custom characters at all.
    bool customChars = true;
    // What moving the write position costs on the wire, in cells' worth of
    // bytes or transfers: writing fewer unchanged cells than this between two
    // changes is cheaper than positioning again.
    int positionCost = 4;
    // For measurements only: every frame is written whole, row by row, as a
    // server that keeps no copy of the display would write it.
    bool wholeFrames = false;
};

struct Picture {
    int width = 0;
    int height = 0;
    // width * height bytes, row by row, as they go to DisplayDevice::WriteText:
    // text bytes as the client sent them, 0-7 for custom characters.
    std::vector<unsigned char> cells;
    // What each custom character holds; inUse says which of them cells show.
    // A slot not in use keeps its last pattern, so that it can serve again.
    std::array<Pattern, kCustomCharCount> customChars{};
    std::array<bool, kCustomCharCount> inUse{};

    unsigned char At(int column, int row) const { return cells[static_cast<size_t>(row * width + column)]; }
    bool operator==(const Picture&) const = default;
};

}  // namespace lumora::server
