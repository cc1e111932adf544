// Big digits for clocks and counters: 3 cells wide (the colon 1), drawn with
// only three custom characters: the full block and the upper and lower half
// of a cell. Four rows high where the screen has four rows or more, two rows
// high where it has two or three.
#pragma once

#include <optional>

#include "render/Glyphs.h"

namespace lumora::server {

constexpr int kColonDigit = 10;  // the num widget's digit 10 is a colon

// The height of the big digits that fit an area of `rows` rows: 4, 2, or 1
// where only a plain character fits.
int BigDigitHeight(int rows);

// The width in cells of a digit (0-9, or the colon).
int BigDigitWidth(int digit);

// The piece at (column, row), counted from 0, of a digit drawn `height` rows
// high (4 or 2); nothing for a blank cell.
std::optional<Glyph> BigDigitPiece(int digit, int height, int column, int row);

}  // namespace lumora::server
