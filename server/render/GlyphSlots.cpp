#include "render/GlyphSlots.h"

#include <algorithm>
#include <vector>

namespace lumora::server {

GlyphSlots::GlyphSlots(bool customChars) : customChars_(customChars) { held_.fill(kEmpty); }

SlotOfGlyph GlyphSlots::Assign(const GlyphSet& shown, Picture& picture)
{
    ++frames_;
    SlotOfGlyph slotOf;
    slotOf.fill(-1);
    picture.inUse.fill(false);
    if (!customChars_) return slotOf;

    auto slotHolding = [&](int glyph) {
        const auto at = std::find(held_.begin(), held_.end(), glyph);
        return at == held_.end() ? kEmpty : static_cast<int>(at - held_.begin());
    };

    // The most important first; among equals, those that a slot holds already
    // (no redefinition), then in a fixed order, so that the same glyphs win
    // frame after frame.
    std::vector<int> wanted;
    for (int g = 0; g < kGlyphCount; ++g)
        if (shown[g]) wanted.push_back(g);
    std::stable_sort(wanted.begin(), wanted.end(), [&](int a, int b) {
        const Importance ia = GlyphImportance(static_cast<Glyph>(a));
        const Importance ib = GlyphImportance(static_cast<Glyph>(b));
        if (ia != ib) return ia > ib;
        return (slotHolding(a) != kEmpty) > (slotHolding(b) != kEmpty);
    });
    if (wanted.size() > size_t{kCustomCharCount}) wanted.resize(kCustomCharCount);

    std::array<bool, kCustomCharCount> taken{};
    for (int g : wanted) {
        const int slot = slotHolding(g);
        if (slot == kEmpty) continue;
        slotOf[g] = slot;
        taken[slot] = true;
    }
    for (int g : wanted) {
        if (slotOf[g] != -1) continue;
        const int slot = PickFreeSlot(taken);
        held_[slot] = g;
        slotOf[g] = slot;
        taken[slot] = true;
    }

    for (int slot = 0; slot < kCustomCharCount; ++slot) {
        if (taken[slot]) lastUsed_[slot] = frames_;
        picture.inUse[slot] = taken[slot];
        picture.customChars[slot] = held_[slot] == kEmpty ? Pattern{} : GlyphPattern(static_cast<Glyph>(held_[slot]));
    }
    return slotOf;
}

// A slot that never held a glyph, else the one whose glyph was shown longest
// ago: what was shown recently is the likeliest to come back.
int GlyphSlots::PickFreeSlot(const std::array<bool, kCustomCharCount>& taken) const
{
    int best = -1;
    for (int slot = 0; slot < kCustomCharCount; ++slot) {
        if (taken[slot]) continue;
        if (held_[slot] == kEmpty) return slot;
        if (best == -1 || lastUsed_[slot] < lastUsed_[best]) best = slot;
    }
    return best;
}

}  // namespace lumora::server
