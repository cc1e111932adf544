/*
 * Turns a server::Picture into readable text rows for tests. Cell codes at or above
 * server::kCustomCharCount are copied as single bytes. Lower codes name custom-character slots,
 * each shown as the UTF-8 sign of the glyph or icon whose pattern equals the slot's. A slot not in
 * use appears as "{unused N}", and a slot whose pattern matches no table entry appears as "?".
 */
#include "support/PictureRows.h"

namespace lumora::test {

using server::Glyph;
using server::Icon;
using server::IconGlyph;

const std::map<Glyph, std::string>& GlyphSigns()
{
    // The table is built once, on first use, and ordered by Glyph.
    static const std::map<Glyph, std::string> signs = {
        {Glyph::Block, "█"},
        {Glyph::HBar1, "▏"},
        {Glyph::HBar2, "▎"},
        {Glyph::HBar3, "▍"},
        {Glyph::HBar4, "▌"},
        {Glyph::VBar1, "▁"},
        {Glyph::VBar2, "▂"},
        {Glyph::VBar3, "▃"},
        {Glyph::VBar4, "▄"},
        {Glyph::VBar5, "▅"},
        {Glyph::VBar6, "▆"},
        {Glyph::VBar7, "▇"},
        {Glyph::UpperHalf, "▀"},
        {IconGlyph(Icon::HeartOpen), "♡"},
        {IconGlyph(Icon::HeartFilled), "♥"},
        {IconGlyph(Icon::ArrowUp), "↑"},
        {IconGlyph(Icon::ArrowDown), "↓"},
        {IconGlyph(Icon::ArrowLeft), "←"},
        {IconGlyph(Icon::ArrowRight), "→"},
        {IconGlyph(Icon::CheckboxOff), "☐"},
        {IconGlyph(Icon::CheckboxOn), "☑"},
        {IconGlyph(Icon::CheckboxGray), "▣"},
        {IconGlyph(Icon::SelectorAtLeft), "▸"},
        {IconGlyph(Icon::SelectorAtRight), "◂"},
        {IconGlyph(Icon::Ellipsis), "…"},
        {IconGlyph(Icon::Stop), "■"},
        {IconGlyph(Icon::Pause), "‖"},
        {IconGlyph(Icon::Play), "▶"},
        {IconGlyph(Icon::PlayReverse), "◀"},
        {IconGlyph(Icon::FastForward), "⏩"},
        {IconGlyph(Icon::FastReverse), "⏪"},
        {IconGlyph(Icon::Next), "⏭"},
        {IconGlyph(Icon::Previous), "⏮"},
        {IconGlyph(Icon::Record), "●"},
    };
    return signs;
}

std::string SlotSign(const server::Picture& picture, int slot)
{
    for (const auto& [glyph, sign] : GlyphSigns())
        if (server::GlyphPattern(glyph) == picture.customChars[slot]) return sign;
    return "?";
}

std::vector<std::string> PictureRows(const server::Picture& picture)
{
    std::vector<std::string> rows;
    for (int row = 0; row < picture.height; ++row) {
        std::string text;
        for (int column = 0; column < picture.width; ++column) {
            const unsigned char cell = picture.At(column, row);
            // Codes at or above the slot count are plain characters, each appended as one byte.
            if (cell >= server::kCustomCharCount)
                text += static_cast<char>(cell);
            else
                text += picture.inUse[cell] ? SlotSign(picture, cell) : "{unused " + std::to_string(cell) + "}";
        }
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> TrimmedRows(const server::Picture& picture)
{
    std::vector<std::string> rows = PictureRows(picture);
    // Trailing spaces are removed, e.g. "ab  " becomes "ab". For a row of only spaces, npos + 1
    // wraps to 0 and the row becomes empty.
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    return rows;
}

}  // namespace lumora::test
