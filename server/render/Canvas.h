// The cells of a frame while widgets are drawn on it, and the parts of it
// that a widget may reach. A cell holds a text byte or a glyph; which glyphs
// become custom characters is decided once the frame is complete.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/Glyphs.h"

namespace lumora::server {

using Cell = uint16_t;

// Cells from this value on hold a glyph; below it, a text byte.
constexpr Cell kFirstGlyphCell = 0x100;

constexpr Cell kBlankCell = ' ';

inline Cell GlyphCell(Glyph glyph) { return static_cast<Cell>(kFirstGlyphCell + static_cast<int>(glyph)); }
inline bool IsGlyphCell(Cell cell) { return cell >= kFirstGlyphCell; }
inline Glyph CellGlyph(Cell cell) { return static_cast<Glyph>(cell - kFirstGlyphCell); }

// Text as it shows: bytes below 0x20 are spaces, since 0-7 show the custom
// characters and the rest are control codes on most displays.
inline Cell TextCell(unsigned char byte) { return byte < 0x20 ? kBlankCell : byte; }

// Cells [left, right) x [top, bottom) of the display, counted from 0. Wide
// enough for the sums of any client coordinates.
struct Rect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
    Rect Within(const Rect& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};

// Where the widgets of a screen or a frame draw: their cell (1, 1) is the
// display's cell (column, row); they are drawn only inside clip; the area
// they are placed in is width x height cells.
struct Region {
    int64_t column = 0;
    int64_t row = 0;
    Rect clip;
    int width = 0;
    int height = 0;

    // The display's cells of the widget's rectangle from (x1, y1) to (x2, y2)
    // inclusive, in the widget's 1-based coordinates.
    Rect Cells(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const
    {
        return {column + x1 - 1, row + y1 - 1, column + x2, row + y2};
    }
};

class Canvas {
public:
    // A blank canvas of the display's size.
    void Clear(int width, int height)
    {
        width_ = width;
        height_ = height;
        cells_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kBlankCell);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    Cell At(int column, int row) const { return cells_[Index(column, row)]; }
    const std::vector<Cell>& Cells() const { return cells_; }

    void Put(const Region& region, int64_t x, int64_t y, Cell cell)
    {
        const int64_t column = region.column + x - 1;
        const int64_t row = region.row + y - 1;
        const Rect& clip = region.clip;
        if (column >= clip.left && column < clip.right && row >= clip.top && row < clip.bottom)
            cells_[Index(static_cast<int>(column), static_cast<int>(row))] = cell;
    }

    // count cells from (x, y) to the right, the i-th being cellAt(i); only
    // the visible ones are asked for, so a run may be of any length.
    template <typename CellAt>
    void PutRow(const Region& region, int64_t x, int64_t y, int64_t count, CellAt cellAt)
    {
        const int64_t column = region.column + x - 1;
        const int64_t from = std::max<int64_t>(0, region.clip.left - column);
        const int64_t to = std::min<int64_t>(count, region.clip.right - column);
        for (int64_t i = from; i < to; ++i) Put(region, x + i, y, cellAt(i));
    }

    // count cells from (x, y) upward.
    template <typename CellAt>
    void PutColumn(const Region& region, int64_t x, int64_t y, int64_t count, CellAt cellAt)
    {
        const int64_t row = region.row + y - 1;
        const int64_t from = std::max<int64_t>(0, row - (region.clip.bottom - 1));
        const int64_t to = std::min<int64_t>(count, row - region.clip.top + 1);
        for (int64_t i = from; i < to; ++i) Put(region, x, y - i, cellAt(i));
    }

    void PutText(const Region& region, int64_t x, int64_t y, std::string_view text)
    {
        PutRow(region, x, y, static_cast<int64_t>(text.size()),
               [&](int64_t i) { return TextCell(static_cast<unsigned char>(text[static_cast<size_t>(i)])); });
    }

    // Every cell of rect that lies inside the canvas.
    void Fill(const Rect& rect, Cell cell)
    {
        const Rect inside = rect.Within({0, 0, width_, height_});
        for (int64_t row = inside.top; row < inside.bottom; ++row)
            for (int64_t column = inside.left; column < inside.right; ++column)
                cells_[Index(static_cast<int>(column), static_cast<int>(row))] = cell;
    }

private:
    size_t Index(int column, int row) const { return static_cast<size_t>(row) * width_ + column; }

    int width_ = 0;
    int height_ = 0;
    std::vector<Cell> cells_;
};

}  // namespace lumora::server
