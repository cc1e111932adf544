// The display server's frames as a person reads them in a test: each row a
// string, custom characters written as the signs of the glyphs they hold.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "render/Glyphs.h"
#include "render/Picture.h"

namespace lumora::test {

// The sign each glyph is written as: "█" for a full block, "▎" for a bar's
// two pixels, "♥" for a filled heart ...
const std::map<server::Glyph, std::string>& GlyphSigns();

// The sign of the glyph whose pattern custom character `slot` holds; "?"
// for a pattern that is no glyph's.
std::string SlotSign(const server::Picture& picture, int slot);

// The rows of the picture, every cell of them: a custom character in use as
// its glyph's sign ("?" for a pattern that is no glyph's), one not in use as
// "{unused N}".
std::vector<std::string> PictureRows(const server::Picture& picture);

// The same rows without their trailing blanks.
std::vector<std::string> TrimmedRows(const server::Picture& picture);

}  // namespace lumora::test
