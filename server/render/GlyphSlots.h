// Which glyphs of a frame get the display's eight custom characters, and
// which custom character each gets. A custom character is redefined only
// when a glyph moves into it: glyphs keep the slot they had, and a glyph that
// comes back finds its slot still holding it where it can.
#pragma once

#include <array>
#include <cstdint>

#include "render/Glyphs.h"
#include "render/Picture.h"

namespace lumora::server {

using GlyphSet = std::array<bool, kGlyphCount>;

// For each glyph, its custom character, or -1: it shows as its substitute.
using SlotOfGlyph = std::array<int, kGlyphCount>;

class GlyphSlots {
public:
    // A display without custom characters gives every glyph its substitute.
    explicit GlyphSlots(bool customChars);

    // Gives the glyphs that this frame shows their custom characters: when
    // there are more than eight, the most important. Sets the picture's
    // customChars and inUse.
    SlotOfGlyph Assign(const GlyphSet& shown, Picture& picture);

private:
    static constexpr int kEmpty = -1;

    int PickFreeSlot(const std::array<bool, kCustomCharCount>& taken) const;

    bool customChars_;
    std::array<int, kCustomCharCount> held_;            // the glyph each slot holds, or kEmpty
    std::array<int64_t, kCustomCharCount> lastUsed_{};  // the frame each slot was last shown in
    int64_t frames_ = 0;
};

}  // namespace lumora::server
