#include "render/Renderer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "render/BigDigits.h"
#include "render/Scrolling.h"

namespace lumora::server {

namespace {

// A title row: two fill cells, a space, the title, a space, fill to the end
// of the row. A longer title moves back and forth after the lead, a step
// every two frames.
constexpr char kTitleFill = '=';
constexpr int kTitleLeadFill = 2;
constexpr int kTitleSpeed = 2;

// The heart in the top-right cell turns between filled and open every
// second; the cursor blinks twice a second.
constexpr int kHeartbeatFrames = kFramesPerSecond;
constexpr int kCursorBlinkFrames = kFramesPerSecond / 2;
constexpr unsigned char kUnderline = '_';

// Spaces between the end of a marquee's text and its next start: at least
// this many, more where the text is shorter than the window, so that it
// shows once and comes round again as it leaves.
constexpr int kMarqueeGap = 3;

// Larger sizes than this are treated as this: nothing that large shows.
constexpr int64_t kMaxArea = 1 << 16;

int AreaSide(int64_t cells) { return static_cast<int>(std::clamp<int64_t>(cells, 0, kMaxArea)); }

// The cells of a row `width` wide that a title has after its lead; a title
// that does not fit in them with a space to spare moves.
int64_t TitleRoom(int64_t width) { return width - kTitleLeadFill - 1; }

// On in the first half of each period of `frames` frames.
bool FirstHalf(int64_t frame, int frames)
{
    const int64_t t = frame % (2 * frames);
    return (t < 0 ? t + 2 * frames : t) < frames;
}

// Text wrapped to rows of `width` cells: at spaces where it can be, within a
// word longer than a row where it must.
std::vector<std::string_view> Wrapped(std::string_view text, size_t width)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        if (!lines.empty()) {
            start = text.find_first_not_of(' ', start);
            if (start == std::string_view::npos) break;
        }
        if (text.size() - start <= width) {
            lines.push_back(text.substr(start));
            break;
        }
        size_t end = text.rfind(' ', start + width);
        if (end == std::string_view::npos || end <= start) {
            lines.push_back(text.substr(start, width));
            start += width;
        } else {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return lines;
}

}  // namespace

Renderer::Renderer(int width, int height, DisplayTraits traits)
    : width_(std::max(0, width)), height_(std::max(0, height)), slots_(traits.customChars)
{
    picture_.width = width_;
    picture_.height = height_;
}

const Picture& Renderer::Draw(const Screen& screen, const ShownState& state)
{
    frame_ = state.frame;
    canvas_.Clear(width_, height_);
    Region area;
    area.width = screen.width > 0 ? std::min(screen.width, width_) : width_;
    area.height = screen.height > 0 ? std::min(screen.height, height_) : height_;
    area.clip = {0, 0, area.width, area.height};
    DrawWidgets(screen, std::string(), area, 0);
    if (state.heartbeat) DrawHeartbeat(area);
    DrawCursor(screen, area);
    Finish();
    return picture_;
}

bool Renderer::Moves(const Screen& screen, const ShownState& state) const
{
    if (state.heartbeat || screen.cursor != Cursor::Off) return true;
    const int width = screen.width > 0 ? std::min(screen.width, width_) : width_;
    return std::any_of(screen.widgets.begin(), screen.widgets.end(), [&](const Widget& widget) {
        if (!widget.set) return false;
        switch (widget.type) {
        case WidgetType::Scroller:
        case WidgetType::Frame: return widget.speed != 0;
        case WidgetType::Title: return TitleRoom(width) <= static_cast<int64_t>(widget.text.size());
        default: return false;
        }
    });
}

void Renderer::DrawWidgets(const Screen& screen, const std::string& frame, const Region& region, int depth)
{
    if (depth > kMaxFrameDepth) return;
    for (const Widget& widget : screen.widgets)
        if (widget.set && widget.frame == frame) DrawWidget(screen, widget, region, depth);
}

void Renderer::DrawWidget(const Screen& screen, const Widget& widget, const Region& region, int depth)
{
    switch (widget.type) {
    case WidgetType::String: canvas_.PutText(region, widget.x, widget.y, widget.text); break;
    case WidgetType::Title: DrawTitle(widget, region); break;
    case WidgetType::HBar: DrawHBar(region, widget.x, widget.y, widget.length); break;
    case WidgetType::VBar: DrawVBar(widget, region); break;
    case WidgetType::PBar: DrawPBar(widget, region); break;
    case WidgetType::Icon: canvas_.Put(region, widget.x, widget.y, GlyphCell(IconGlyph(widget.icon))); break;
    case WidgetType::Scroller: DrawScroller(widget, region); break;
    case WidgetType::Frame: DrawFrame(screen, widget, region, depth); break;
    case WidgetType::Num: DrawNum(widget, region); break;
    }
}

void Renderer::DrawTitle(const Widget& widget, const Region& region)
{
    const std::string_view title = widget.text;
    std::string row(kTitleLeadFill, kTitleFill);
    row += ' ';
    const int64_t room = TitleRoom(region.width);
    if (static_cast<int64_t>(title.size()) < room) {
        row.append(title);
        row += ' ';
        row.append(static_cast<size_t>(room) - title.size() - 1, kTitleFill);
    } else if (room > 0) {
        const int offset = BackAndForth(frame_, kTitleSpeed, AreaSide(static_cast<int64_t>(title.size()) - room));
        row.append(title.substr(static_cast<size_t>(offset), static_cast<size_t>(room)));
    }
    canvas_.PutText(region, 1, 1, row);
}

void Renderer::DrawHBar(const Region& region, int64_t x, int64_t y, int64_t pixels)
{
    if (pixels <= 0) return;
    canvas_.PutRow(region, x, y, (pixels + kCellWidth - 1) / kCellWidth, [&](int64_t i) {
        return GlyphCell(HBarPiece(static_cast<int>(std::min<int64_t>(kCellWidth, pixels - i * kCellWidth))));
    });
}

void Renderer::DrawVBar(const Widget& widget, const Region& region)
{
    const int64_t pixels = widget.length;
    if (pixels <= 0) return;
    canvas_.PutColumn(region, widget.x, widget.y, (pixels + kCellHeight - 1) / kCellHeight, [&](int64_t i) {
        return GlyphCell(VBarPiece(static_cast<int>(std::min<int64_t>(kCellHeight, pixels - i * kCellHeight))));
    });
}

// The begin label, the bar (its empty part blank) and the end label, side by
// side. The filled length is rounded to the nearest pixel.
void Renderer::DrawPBar(const Widget& widget, const Region& region)
{
    constexpr int64_t kWhole = 1000;
    const int64_t cells = std::max(0, widget.length);
    const int64_t barX = widget.x + static_cast<int64_t>(widget.beginLabel.size());
    const int64_t promille = std::clamp<int64_t>(widget.promille, 0, kWhole);
    const int64_t pixels = (promille * cells * kCellWidth + kWhole / 2) / kWhole;
    canvas_.PutText(region, widget.x, widget.y, widget.beginLabel);
    canvas_.PutRow(region, barX, widget.y, cells, [](int64_t) { return kBlankCell; });
    DrawHBar(region, barX, widget.y, pixels);
    canvas_.PutText(region, barX + cells, widget.y, widget.endLabel);
}

// A scroller fills its rectangle. 'h': the text on the top row, moving back
// and forth when it is longer than the row; 'm': the text on the top row
// going round to the left with a gap; 'v': the text wrapped to the width,
// moving up a row at a time when it has more rows than the rectangle, then
// starting over.
void Renderer::DrawScroller(const Widget& widget, const Region& region)
{
    if (widget.right < widget.left || widget.bottom < widget.top) return;
    Region inner;
    const Rect rect = region.Cells(widget.left, widget.top, widget.right, widget.bottom);
    inner.column = rect.left;
    inner.row = rect.top;
    inner.clip = rect.Within(region.clip);
    inner.width = AreaSide(rect.right - rect.left);
    inner.height = AreaSide(rect.bottom - rect.top);
    if (inner.clip.Empty()) return;
    canvas_.Fill(inner.clip, kBlankCell);

    const std::string_view text = widget.text;
    const int length = AreaSide(static_cast<int64_t>(text.size()));
    switch (widget.direction) {
    case 'm': {
        const int period = length + std::max(kMarqueeGap, inner.width - length);
        const int offset = Round(frame_, widget.speed, period);
        canvas_.PutRow(inner, 1, 1, inner.width, [&](int64_t i) {
            const int64_t at = (offset + i) % period;
            return at < length ? TextCell(static_cast<unsigned char>(text[static_cast<size_t>(at)])) : kBlankCell;
        });
        break;
    }
    case 'v': {
        const std::vector<std::string_view> lines = Wrapped(text, static_cast<size_t>(inner.width));
        const int rows = static_cast<int>(lines.size());
        const int first = StartingOver(frame_, widget.speed, rows - inner.height);
        for (int row = 0; row < inner.height && first + row < rows; ++row)
            canvas_.PutText(inner, 1, 1 + row, lines[static_cast<size_t>(first + row)]);
        break;
    }
    default: canvas_.PutText(inner, 1 - BackAndForth(frame_, widget.speed, length - inner.width), 1, text); break;
    }
}

// A frame fills its window with its area, moved on when the area is larger
// than the window in the frame's direction ('v', or 'h'), and starting over
// at the end.
void Renderer::DrawFrame(const Screen& screen, const Widget& widget, const Region& region, int depth)
{
    if (widget.right < widget.left || widget.bottom < widget.top) return;
    const Rect window = region.Cells(widget.left, widget.top, widget.right, widget.bottom);
    const Rect visible = window.Within(region.clip);
    if (visible.Empty()) return;
    canvas_.Fill(visible, kBlankCell);

    const int windowWidth = AreaSide(window.right - window.left);
    const int windowHeight = AreaSide(window.bottom - window.top);
    Region area;
    area.width = widget.areaWidth > 0 ? AreaSide(widget.areaWidth) : windowWidth;
    area.height = widget.areaHeight > 0 ? AreaSide(widget.areaHeight) : windowHeight;
    int64_t across = 0;
    int64_t down = 0;
    if (widget.direction == 'h')
        across = StartingOver(frame_, widget.speed, area.width - windowWidth);
    else
        down = StartingOver(frame_, widget.speed, area.height - windowHeight);
    area.column = window.left - across;
    area.row = window.top - down;
    area.clip = visible.Within({area.column, area.row, area.column + area.width, area.row + area.height});
    DrawWidgets(screen, widget.id, area, depth + 1);
}

// Big digits stand on the top row of their area, in the form its height
// allows; a one-row area shows the plain character.
void Renderer::DrawNum(const Widget& widget, const Region& region)
{
    const int digit = widget.digit;
    if (digit < 0 || digit > kColonDigit) return;
    const int height = BigDigitHeight(region.height);
    if (height == 1) {
        canvas_.Put(region, widget.x, 1, digit == kColonDigit ? ':' : static_cast<Cell>('0' + digit));
        return;
    }
    for (int row = 0; row < height; ++row) {
        canvas_.PutRow(region, widget.x, 1 + row, BigDigitWidth(digit), [&](int64_t column) {
            const std::optional<Glyph> piece = BigDigitPiece(digit, height, static_cast<int>(column), row);
            return piece ? GlyphCell(*piece) : kBlankCell;
        });
    }
}

void Renderer::DrawHeartbeat(const Region& screenArea)
{
    const Glyph heart = FirstHalf(frame_, kHeartbeatFrames) ? IconGlyph(Icon::HeartFilled) : IconGlyph(Icon::HeartOpen);
    canvas_.Put(screenArea, screenArea.width, 1, GlyphCell(heart));
}

// The cursor shows in the first half of each blink and the cell's content in
// the second.
void Renderer::DrawCursor(const Screen& screen, const Region& screenArea)
{
    if (screen.cursor == Cursor::Off || !FirstHalf(frame_, kCursorBlinkFrames)) return;
    const Cell cursor = screen.cursor == Cursor::Block ? GlyphCell(Glyph::Block) : kUnderline;
    canvas_.Put(screenArea, screen.cursorX, screen.cursorY, cursor);
}

// Glyphs become custom characters, or their substitutes where they get none.
void Renderer::Finish()
{
    GlyphSet shown{};
    for (Cell cell : canvas_.Cells())
        if (IsGlyphCell(cell)) shown[static_cast<size_t>(CellGlyph(cell))] = true;
    const SlotOfGlyph slotOf = slots_.Assign(shown, picture_);
    picture_.cells.resize(canvas_.Cells().size());
    for (size_t i = 0; i < picture_.cells.size(); ++i) {
        const Cell cell = canvas_.Cells()[i];
        if (!IsGlyphCell(cell)) {
            picture_.cells[i] = static_cast<unsigned char>(cell);
            continue;
        }
        const Glyph glyph = CellGlyph(cell);
        const int slot = slotOf[static_cast<size_t>(glyph)];
        picture_.cells[i] = static_cast<unsigned char>(slot >= 0 ? slot : GlyphSubstitute(glyph));
    }
}

}  // namespace lumora::server
