/*
 * Keeps one table with an entry per glyph: its pixel drawing, its plain substitute character and
 * its importance. The table is indexed by the glyph's value, so its entries must follow the order
 * of Glyph. The drawings are packed into patterns once, at compile time. GlyphPattern,
 * GlyphSubstitute and GlyphImportance then only look up that index. HBarPiece and VBarPiece turn a
 * count of lit pixels into an offset within the bar glyphs, so those glyphs must stay consecutive
 * in the enum.
 */
#include "render/Glyphs.h"

#include <algorithm>

namespace lumora::server {

namespace {

// A glyph's pattern drawn as eight rows of five pixels, '#' lit.
struct Drawing {
    // Every row must have at least kCellWidth characters, since Bits reads that many from each
    // row.
    const char* rows[8];
};

// Packs each row from left to right, shifting earlier pixels up, so the leftmost pixel lands in
// the highest bit used. With five pixels a row, "##..." gives 0b11000, which is 24.
constexpr Pattern Bits(const Drawing& drawing)
{
    Pattern pattern{};
    for (int row = 0; row < 8; ++row) {
        unsigned char bits = 0;
        for (int pixel = 0; pixel < kCellWidth; ++pixel)
            bits = static_cast<unsigned char>(bits << 1 | (drawing.rows[row][pixel] == '#'));
        pattern[row] = bits;
    }
    return pattern;
}

// An entry of kLooks. Its position in the table, not any field, ties it to its glyph.
struct GlyphLook {
    Drawing drawing;
    // A printable character shown in the glyph's place when it gets no custom character.
    char substitute;
    // GlyphSlots sorts by this and keeps only the eight highest, so a wrong value decides which
    // glyphs fall back to substitutes.
    Importance importance;
};

// Substitutes: '#' a full cell, '-' and '=' a horizontal piece of up to two
// and of three or four columns, '_' and '=' a vertical piece of up to half a
// cell and of more, '"' the upper half; icons by their likeness.
// clang-format off
constexpr GlyphLook kLooks[kGlyphCount] = {
    {{"#####", "#####", "#####", "#####", "#####", "#####", "#####", "#####"}, '#', Importance::DigitPiece},  // Block
    {{"#....", "#....", "#....", "#....", "#....", "#....", "#....", "#...."}, '-', Importance::BarPiece},  // HBar1
    {{"##...", "##...", "##...", "##...", "##...", "##...", "##...", "##..."}, '-', Importance::BarPiece},  // HBar2
    {{"###..", "###..", "###..", "###..", "###..", "###..", "###..", "###.."}, '=', Importance::BarPiece},  // HBar3
    {{"####.", "####.", "####.", "####.", "####.", "####.", "####.", "####."}, '=', Importance::BarPiece},  // HBar4
    {{".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"}, '_', Importance::BarPiece},  // VBar1
    {{".....", ".....", ".....", ".....", ".....", ".....", "#####", "#####"}, '_', Importance::BarPiece},  // VBar2
    {{".....", ".....", ".....", ".....", ".....", "#####", "#####", "#####"}, '_', Importance::BarPiece},  // VBar3
    {{".....", ".....", ".....", ".....", "#####", "#####", "#####", "#####"}, '_', Importance::DigitPiece},  // VBar4
    {{".....", ".....", ".....", "#####", "#####", "#####", "#####", "#####"}, '=', Importance::BarPiece},  // VBar5
    {{".....", ".....", "#####", "#####", "#####", "#####", "#####", "#####"}, '=', Importance::BarPiece},  // VBar6
    {{".....", "#####", "#####", "#####", "#####", "#####", "#####", "#####"}, '=', Importance::BarPiece},  // VBar7
    {{"#####", "#####", "#####", "#####", ".....", ".....", ".....", "....."}, '"', Importance::DigitPiece},  // UpperHalf
    // The icons, in the order of Icon from HeartOpen on.
    // HeartOpen
    {{".....",
      ".#.#.",
      "#.#.#",
      "#...#",
      ".#.#.",
      "..#..",
      ".....",
      "....."}, 'o', Importance::Heart},
    // HeartFilled
    {{".....",
      ".#.#.",
      "#####",
      "#####",
      ".###.",
      "..#..",
      ".....",
      "....."}, '*', Importance::Heart},
    // ArrowUp
    {{"..#..",
      ".###.",
      "#.#.#",
      "..#..",
      "..#..",
      "..#..",
      "..#..",
      "....."}, '^', Importance::Icon},
    // ArrowDown
    {{"..#..",
      "..#..",
      "..#..",
      "..#..",
      "#.#.#",
      ".###.",
      "..#..",
      "....."}, 'v', Importance::Icon},
    // ArrowLeft
    {{".....",
      "..#..",
      ".#...",
      "#####",
      ".#...",
      "..#..",
      ".....",
      "....."}, '<', Importance::Icon},
    // ArrowRight
    {{".....",
      "..#..",
      "...#.",
      "#####",
      "...#.",
      "..#..",
      ".....",
      "....."}, '>', Importance::Icon},
    // CheckboxOff
    {{".....",
      "#####",
      "#...#",
      "#...#",
      "#...#",
      "#####",
      ".....",
      "....."}, 'N', Importance::Icon},
    // CheckboxOn
    {{".....",
      "#####",
      "#####",
      "#####",
      "#####",
      "#####",
      ".....",
      "....."}, 'Y', Importance::Icon},
    // CheckboxGray
    {{".....",
      "#####",
      "##.##",
      "#.#.#",
      "##.##",
      "#####",
      ".....",
      "....."}, 'o', Importance::Icon},
    // SelectorAtLeft: stands left of a choice and points at it
    {{".....",
      "#....",
      "##...",
      "###..",
      "##...",
      "#....",
      ".....",
      "....."}, '>', Importance::Icon},
    // SelectorAtRight: stands right of a choice and points at it
    {{".....",
      "....#",
      "...##",
      "..###",
      "...##",
      "....#",
      ".....",
      "....."}, '<', Importance::Icon},
    // Ellipsis
    {{".....",
      ".....",
      ".....",
      ".....",
      ".....",
      ".....",
      "#.#.#",
      "....."}, '.', Importance::Icon},
    // Stop
    {{".....",
      ".....",
      ".###.",
      ".###.",
      ".###.",
      ".....",
      ".....",
      "....."}, '#', Importance::Icon},
    // Pause
    {{".....",
      "##.##",
      "##.##",
      "##.##",
      "##.##",
      "##.##",
      ".....",
      "....."}, '|', Importance::Icon},
    // Play
    {{".....",
      ".#...",
      ".##..",
      ".###.",
      ".##..",
      ".#...",
      ".....",
      "....."}, '>', Importance::Icon},
    // PlayReverse
    {{".....",
      "...#.",
      "..##.",
      ".###.",
      "..##.",
      "...#.",
      ".....",
      "....."}, '<', Importance::Icon},
    // FastForward
    {{".....",
      ".....",
      "#..#.",
      "##.##",
      "#..#.",
      ".....",
      ".....",
      "....."}, '}', Importance::Icon},
    // FastReverse
    {{".....",
      ".....",
      ".#..#",
      "##.##",
      ".#..#",
      ".....",
      ".....",
      "....."}, '{', Importance::Icon},
    // Next
    {{".....",
      "#...#",
      "##..#",
      "###.#",
      "##..#",
      "#...#",
      ".....",
      "....."}, ']', Importance::Icon},
    // Previous
    {{".....",
      "#...#",
      "#..##",
      "#.###",
      "#..##",
      "#...#",
      ".....",
      "....."}, '[', Importance::Icon},
    // Record
    {{".....",
      ".###.",
      "#####",
      "#####",
      "#####",
      ".###.",
      ".....",
      "....."}, 'O', Importance::Icon},
};
// clang-format on

struct Patterns {
    // Indexed by glyph value, in the same way as kLooks.
    Pattern of[kGlyphCount];
};

// Evaluated at compile time through kPatterns, so lookups at run time do no packing.
constexpr Patterns MakePatterns()
{
    Patterns patterns{};
    for (int g = 0; g < kGlyphCount; ++g) patterns.of[g] = Bits(kLooks[g].drawing);
    return patterns;
}

constexpr Patterns kPatterns = MakePatterns();

// The glyph's value must be below kGlyphCount, because nothing here checks the index.
const GlyphLook& Look(Glyph glyph) { return kLooks[static_cast<int>(glyph)]; }

}  // namespace

// The reference points into a constexpr table and stays valid for the whole program.
const Pattern& GlyphPattern(Glyph glyph) { return kPatterns.of[static_cast<int>(glyph)]; }

char GlyphSubstitute(Glyph glyph) { return Look(glyph).substitute; }

Importance GlyphImportance(Glyph glyph) { return Look(glyph).importance; }

// A count at or above the cell width gives Block. A count of 0 or less is raised to 1 and gives
// HBar1. With five columns, 3 gives HBar3 and 7 gives Block.
Glyph HBarPiece(int pixels)
{
    if (pixels >= kCellWidth) return Glyph::Block;
    // Depends on HBar1 to HBar4 being consecutive in Glyph.
    return static_cast<Glyph>(static_cast<int>(Glyph::HBar1) + std::max(pixels, 1) - 1);
}

// Works like HBarPiece but counts rows from VBar1. With eight rows, 5 gives VBar5, and 8 or more
// gives Block.
Glyph VBarPiece(int pixels)
{
    if (pixels >= kCellHeight) return Glyph::Block;
    // Depends on VBar1 to VBar7 being consecutive in Glyph. VBar4 is also the lower half used by
    // big digits.
    return static_cast<Glyph>(static_cast<int>(Glyph::VBar1) + std::max(pixels, 1) - 1);
}

}  // namespace lumora::server
