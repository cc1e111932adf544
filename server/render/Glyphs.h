// The pictures that widgets draw with custom characters: bar pieces, the
// pieces of big digits and the icons. Each has its 5x8 pattern and a plain
// character that stands in for it where no custom character can show it.
#pragma once

#include <cstdint>

#include "model/Model.h"
#include "render/Picture.h"

namespace lumora::server {

// No two glyphs share a pattern: a pattern names its glyph.
enum class Glyph : uint8_t {
    Block,  // every pixel lit: a full bar cell, a big digit's stroke, the block icon and cursor
    // horizontal bar pieces: 1-4 of the 5 pixel columns lit from the left
    HBar1,
    HBar2,
    HBar3,
    HBar4,
    // vertical bar pieces: 1-7 of the 8 pixel rows lit from the bottom
    VBar1,
    VBar2,
    VBar3,
    VBar4,
    VBar5,
    VBar6,
    VBar7,
    UpperHalf,  // the top four rows lit: with VBar4 and Block, the pieces of big digits
    // The icons follow, from HeartOpen on, in the order of Icon (IconGlyph);
    // the block icon is Block.
    FirstIcon,
};

constexpr Glyph IconGlyph(Icon icon)
{
    if (icon == Icon::BlockFilled) return Glyph::Block;
    return static_cast<Glyph>(static_cast<int>(Glyph::FirstIcon) + static_cast<int>(icon) -
                              static_cast<int>(Icon::HeartOpen));
}

constexpr int kGlyphCount = static_cast<int>(IconGlyph(Icon::Record)) + 1;

// The lower half of a cell is the vertical bar piece of four rows.
constexpr Glyph kLowerHalf = Glyph::VBar4;

const Pattern& GlyphPattern(Glyph glyph);

// The printable ASCII character shown instead of the glyph where it gets no
// custom character.
char GlyphSubstitute(Glyph glyph);

// How much a glyph loses when it shows as its substitute; when a frame needs
// more than eight glyphs, those of the lowest importance give up their custom
// characters first. Big digits are unreadable in substitutes, bars lose only
// their last partial cell, icons have fair substitutes and the heartbeat is
// an ornament.
enum class Importance { Heart, Icon, BarPiece, DigitPiece };
Importance GlyphImportance(Glyph glyph);

// The piece of a bar cell with this many pixels lit: 1 to 4 columns of a
// horizontal bar, 1 to 7 rows of a vertical one; a whole cell or more is the
// full block. Called only with pixels > 0.
Glyph HBarPiece(int pixels);
Glyph VBarPiece(int pixels);

}  // namespace lumora::server
