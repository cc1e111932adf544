// The display server's renderer (screens and widgets composed into frames of
// cells and custom characters) and its display writer (what reaches the
// display between two frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/BigDigits.h"
#include "display/DisplayWriter.h"
#include "render/Glyphs.h"
#include "render/Renderer.h"
#include "support/PictureRows.h"

namespace lumora::server {
namespace {

// Tests the display server's renderer and display writer by building screens from client-style
// widgets, drawing them at chosen frame numbers and comparing the trimmed text rows against
// expected pictures, with custom characters written as legend signs. Small builders make each
// widget kind with its set flag on, and MakeScreen and At give the screen and frame state that
// Renderer::Draw takes. The writer tests feed hand-made pictures to a DisplayWriter over a
// recording device and compare the calls it makes between two pictures. The last tests pass Draw's
// output to Show and count the definitions and writes that reach the display over many frames.
// kLegend maps each glyph to the sign used in failure messages.
const std::map<Glyph, std::string>& kLegend = test::GlyphSigns();

// Builds every glyph by casting 0 through kGlyphCount - 1, treating the glyphs as consecutive
// values from zero.
std::vector<Glyph> AllGlyphs()
{
    std::vector<Glyph> all;
    for (int g = 0; g < kGlyphCount; ++g) all.push_back(static_cast<Glyph>(g));
    return all;
}

// The rows as a person would read them, custom characters in the legend's
// signs, trailing blanks left out.
std::vector<std::string> Rows(const Picture& picture) { return test::TrimmedRows(picture); }

// ---- Widgets as a client sets them ---------------------------------------------

Widget Set(WidgetType type)
{
    Widget widget;
    widget.type = type;
    // A widget with set false is not drawn, as the never-set string case expects, so every builder
    // starts from here.
    widget.set = true;
    return widget;
}

// x and y are the 1-based column and row of the first character: String(3, 2, "Hi") lands on the
// second row at the third column.
Widget String(int x, int y, std::string text)
{
    Widget w = Set(WidgetType::String);
    w.x = x;
    w.y = y;
    w.text = std::move(text);
    return w;
}

// A title has no position of its own and is drawn on the top row of its screen or frame.
Widget Title(std::string text)
{
    Widget w = Set(WidgetType::Title);
    w.text = std::move(text);
    return w;
}

// This builder is shared by both bar kinds, and length counts pixels rather than cells. On the
// default traits an hbar cell holds five pixels and a vbar cell eight, so 13 pixels draw two full
// cells and a 3-pixel piece.
Widget Bar(WidgetType type, int x, int y, int length)
{
    Widget w = Set(type);
    w.x = x;
    w.y = y;
    w.length = length;
    return w;
}

Widget HBar(int x, int y, int length) { return Bar(WidgetType::HBar, x, y, length); }
Widget VBar(int x, int y, int length) { return Bar(WidgetType::VBar, x, y, length); }

// width counts the bar's cells, and promille (0-1000) sets the filled share. The begin and end
// labels sit outside that width, so "[", 10 cells and "]" take 12 columns.
Widget PBar(int x, int y, int width, int promille, std::string begin = "", std::string end = "")
{
    Widget w = Bar(WidgetType::PBar, x, y, width);
    w.promille = promille;
    w.beginLabel = std::move(begin);
    w.endLabel = std::move(end);
    return w;
}

Widget IconAt(int x, int y, Icon icon)
{
    Widget w = Set(WidgetType::Icon);
    w.x = x;
    w.y = y;
    w.icon = icon;
    return w;
}

// left, top, right and bottom bound an inclusive rectangle of 1-based cells, and direction is 'h',
// 'v' or 'm'. A positive speed n moves a step every n frames, a negative -n moves n steps a frame,
// and 0 keeps the text still, as MovesScrollersAtTheirSpeed traces.
Widget Scroller(int left, int top, int right, int bottom, char direction, int speed, std::string text)
{
    Widget w = Set(WidgetType::Scroller);
    w.left = left;
    w.top = top;
    w.right = right;
    w.bottom = bottom;
    w.direction = direction;
    w.speed = speed;
    w.text = std::move(text);
    return w;
}

// A frame reuses the scroller's fields for its window and motion. It adds an id that other widgets
// name through In, and the width and height of the area seen through the window.
Widget Frame(std::string id, int left, int top, int right, int bottom, int width, int height, char direction, int speed)
{
    Widget w = Scroller(left, top, right, bottom, direction, speed, "");
    w.type = WidgetType::Frame;
    w.id = std::move(id);
    w.areaWidth = width;
    w.areaHeight = height;
    return w;
}

// A big digit is placed by column only: it takes the screen's rows, in a four-row, two-row or
// one-row form. digit is 0-9 or kColonDigit.
Widget Num(int x, int digit)
{
    Widget w = Set(WidgetType::Num);
    w.x = x;
    w.digit = digit;
    return w;
}

// Puts a widget inside the frame with this id; if no frame has that id, nothing is drawn.
Widget In(std::string frame, Widget widget)
{
    widget.frame = std::move(frame);
    return widget;
}

Widget NeverSet(Widget widget)
{
    widget.set = false;
    return widget;
}

// The 20 x 4 default matches the renderers the tests build. A width and height of 0 leave the
// screen at the display's size, as one string case checks.
Screen MakeScreen(std::vector<Widget> widgets, int width = 20, int height = 4)
{
    Screen screen;
    screen.width = width;
    screen.height = height;
    screen.widgets = std::move(widgets);
    return screen;
}

// frame drives every timed effect Draw shows: title and scroller motion, the heart's beat and the
// cursor's blink. With heartbeat false no heart is drawn.
ShownState At(int64_t frame, bool heartbeat = false)
{
    ShownState state;
    state.frame = frame;
    state.heartbeat = heartbeat;
    return state;
}

// ---- Glyphs --------------------------------------------------------------------

TEST(Glyphs, EachHasItsOwnFivePixelPatternAndAPrintableSubstitute)
{
    // seen collects the patterns met so far; insert returning false means two glyphs share one
    // pattern.
    std::set<Pattern> seen;
    for (Glyph glyph : AllGlyphs()) {
        const Pattern& pattern = GlyphPattern(glyph);
        EXPECT_TRUE(seen.insert(pattern).second) << kLegend.at(glyph) << " repeats another glyph's pattern";
        // Each row must fit in the cell's five pixel columns, so no row may reach 0x20.
        EXPECT_TRUE(std::all_of(pattern.begin(), pattern.end(), [](unsigned char row) { return row < 0x20; }))
            << kLegend.at(glyph);
        EXPECT_NE(pattern, Pattern{}) << kLegend.at(glyph) << " is blank";
        const char substitute = GlyphSubstitute(glyph);
        // The substitute is what a display without custom characters shows, so it must be visible
        // ASCII: above space and below DEL.
        EXPECT_TRUE(substitute > ' ' && substitute < 0x7F) << kLegend.at(glyph);
    }
}

TEST(Glyphs, BarPiecesLightTheirPixelsFromTheLeftAndFromTheBottom)
{
    for (int pixels = 1; pixels <= kCellWidth; ++pixels) {
        // For example, 2 pixels gives (0x1F << 3) & 0x1F = 0x18, which lights the two leftmost
        // pixel columns in all eight rows.
        const unsigned char row = static_cast<unsigned char>((0x1F << (kCellWidth - pixels)) & 0x1F);
        EXPECT_EQ(GlyphPattern(HBarPiece(pixels)), Pattern({row, row, row, row, row, row, row, row})) << pixels;
    }
    for (int pixels = 1; pixels <= kCellHeight; ++pixels) {
        const Pattern& pattern = GlyphPattern(VBarPiece(pixels));
        for (int row = 0; row < kCellHeight; ++row)
            EXPECT_EQ(pattern[row], row >= kCellHeight - pixels ? 0x1F : 0) << pixels << " pixels, row " << row;
    }
}

// ---- Widgets -------------------------------------------------------------------

struct DrawCase {
    // what names the case in failure output, and rows are the expected rows after trimming.
    const char* what;
    Screen screen;
    std::vector<std::string> rows;
};

// Each case gets a fresh renderer so that no case starts with slots given out by an earlier one.
// Every case is drawn at frame 0 without a heartbeat.
void ExpectDrawn(const std::vector<DrawCase>& cases, int width = 20, int height = 4)
{
    for (const DrawCase& c : cases) {
        Renderer renderer(width, height, DisplayTraits{});
        EXPECT_EQ(Rows(renderer.Draw(c.screen, At(0))), c.rows) << c.what;
    }
}

TEST(Renderer, DrawsStringsWhereTheyAreAndClipsThemAtEveryEdge)
{
    // Positions are 1-based, and text past column 20 is cut, while text from column -1 loses its
    // first two characters. Rows 0 and 5 lie outside, and coordinates at the int limits draw
    // nothing. Bytes 0x01, 0x07 and 0x1f show as spaces, and a later widget overwrites an earlier
    // one. The screen's own size clips before the display's, and 0 x 0 means the display's 20 x 4.
    ExpectDrawn({
        {"at its place", MakeScreen({String(3, 2, "Hi")}), {"", "  Hi", "", ""}},
        {"cut at the right edge", MakeScreen({String(18, 1, "Hello")}), {"                 Hel", "", "", ""}},
        {"cut at the left edge", MakeScreen({String(-1, 1, "Hello")}), {"llo", "", "", ""}},
        {"above and below", MakeScreen({String(1, 0, "A"), String(1, 5, "B")}), {"", "", "", ""}},
        {"far away", MakeScreen({String(2147483647, 2147483647, "A"), String(-2147483647, 1, "B")}), {"", "", "", ""}},
        {"control bytes as spaces",
         MakeScreen({String(1, 1,
                            std::string("a\x01\x07\x1f"
                                        "b",
                                        5))}),
         {"a   b", "", "", ""}},
        {"later over earlier", MakeScreen({String(1, 1, "Hello"), String(2, 1, "EY")}), {"HEYlo", "", "", ""}},
        {"never set", MakeScreen({NeverSet(String(1, 1, "Hello"))}), {"", "", "", ""}},
        {"in a frame that is not there", MakeScreen({In("nowhere", String(1, 1, "Hello"))}), {"", "", "", ""}},
        {"a screen smaller than the display",
         MakeScreen({String(1, 1, "Hello world"), String(1, 3, "x")}, 8, 2),
         {"Hello wo", "", "", ""}},
        {"a screen larger than the display",
         MakeScreen({String(15, 1, "Hello world"), String(1, 5, "x")}, 30, 6),
         {"              Hello", "", "", ""}},
        {"a screen of the display's size by default",
         MakeScreen({String(15, 4, "Hello world")}, 0, 0),
         {"", "", "", "              Hello"}},
    });
}

TEST(Renderer, SetsTheTitleOffWithFillToTheEndOfTheRow)
{
    // A title is "== ", the text, a space, then '=' to the row's end. Sixteen characters fill
    // columns 4-19 and the space takes column 20, leaving no '='. Seventeen characters fill all 20
    // columns and drop the space, and a 2-wide screen keeps only "==".
    ExpectDrawn({
        {"a title", MakeScreen({Title("CPU"), String(1, 2, "load")}), {"== CPU =============", "load", "", ""}},
        {"on a narrow screen", MakeScreen({Title("CPU")}, 10, 4), {"== CPU ===", "", "", ""}},
        {"just fitting", MakeScreen({Title("0123456789abcdef")}), {"== 0123456789abcdef", "", "", ""}},
        {"without room for its space", MakeScreen({Title("0123456789abcdefg")}), {"== 0123456789abcdefg", "", "", ""}},
        {"on a screen narrower than the lead", MakeScreen({Title("CPU")}, 2, 4), {"==", "", "", ""}},
    });
}

TEST(Renderer, DrawsBarsInWholeAndPartialCells)
{
    // Thirteen hbar pixels make two full cells and a 3-pixel piece, while 0 and -7 draw nothing. A
    // vbar grows upward from its cell: VBar(2, 6, 30) fills rows 6, 5 and 4 and puts 6 pixels on
    // row 3, with off-screen pixels still counted. A pbar spreads promille over width * 5 pixels:
    // 333 of 50 is 16.65, drawn as three cells and a 2-pixel piece. Values outside 0-1000 draw
    // full or empty, and the empty part blanks the cells under it.
    ExpectDrawn({
        {"hbar", MakeScreen({HBar(1, 1, 13), HBar(1, 2, 5), HBar(1, 3, 0), HBar(1, 4, -7)}), {"██▍", "█", "", ""}},
        {"hbar pieces",
         MakeScreen({HBar(1, 1, 1), HBar(3, 1, 2), HBar(5, 1, 3), HBar(7, 1, 4), HBar(9, 1, 6)}),
         {"▏ ▎ ▍ ▌ █▏", "", "", ""}},
        {"hbar clipped right and left",
         MakeScreen({HBar(19, 1, 100), HBar(-1, 2, 23), HBar(1, 3, 2147483647)}),
         {"                  ██", "██▍", "████████████████████", ""}},
        {"vbar", MakeScreen({VBar(2, 4, 20), VBar(3, 4, 1)}), {"", " ▄", " █", " █▁"}},
        {"vbar pieces",
         MakeScreen({VBar(1, 1, 2), VBar(2, 1, 3), VBar(3, 1, 5), VBar(4, 1, 6), VBar(5, 1, 7)}),
         {"▂▃▅▆▇", "", "", ""}},
        {"vbar clipped top and bottom",
         MakeScreen({VBar(1, 2, 30), VBar(2, 6, 30), VBar(3, 0, 30)}),
         {"█", "█", " ▆", " █"}},
        {"pbar with labels",
         MakeScreen({PBar(1, 1, 10, 500, "[", "]"), PBar(1, 2, 10, 333, "CPU "), PBar(1, 3, 4, 1000),
                     PBar(1, 4, 4, 0, "a", "b")}),
         {"[█████     ]", "CPU ███▎", "████", "a    b"}},
        {"pbar beyond its range",
         MakeScreen({PBar(1, 1, 2, 2000), PBar(1, 2, 2, -5, "<", ">")}),
         {"██", "<  >", "", ""}},
        {"pbar over a string", MakeScreen({String(1, 1, "xxxxxxxxxx"), PBar(2, 1, 4, 0)}), {"x    xxxxx", "", "", ""}},
    });
}

TEST(Renderer, DrawsEveryIcon)
{
    // Each icon fills one cell. Columns 0 and 21 and rows 0 and 5 are off the 20 x 4 screen. The
    // last case expects the filled-block icon and a full hbar cell to show the same sign.
    ExpectDrawn({
        {"first eight",
         MakeScreen({IconAt(1, 1, Icon::BlockFilled), IconAt(2, 1, Icon::HeartOpen), IconAt(3, 1, Icon::ArrowLeft),
                     IconAt(4, 1, Icon::CheckboxOn), IconAt(5, 1, Icon::SelectorAtLeft), IconAt(6, 1, Icon::Ellipsis),
                     IconAt(7, 1, Icon::Pause), IconAt(8, 1, Icon::Record)}),
         {"█♡←☑▸…‖●", "", "", ""}},
        {"next eight",
         MakeScreen({IconAt(1, 2, Icon::ArrowRight), IconAt(2, 2, Icon::ArrowDown), IconAt(3, 2, Icon::CheckboxOff),
                     IconAt(4, 2, Icon::CheckboxGray), IconAt(5, 2, Icon::SelectorAtRight), IconAt(6, 2, Icon::Stop),
                     IconAt(7, 2, Icon::Play), IconAt(8, 2, Icon::PlayReverse)}),
         {"", "→↓☐▣◂■▶◀", "", ""}},
        {"the rest",
         MakeScreen({IconAt(1, 3, Icon::FastForward), IconAt(2, 3, Icon::FastReverse), IconAt(3, 3, Icon::Next),
                     IconAt(4, 3, Icon::Previous), IconAt(5, 3, Icon::HeartFilled), IconAt(6, 3, Icon::ArrowUp)}),
         {"", "", "⏩⏪⏭⏮♥↑", ""}},
        {"outside",
         MakeScreen(
             {IconAt(0, 1, Icon::Play), IconAt(21, 1, Icon::Play), IconAt(1, 0, Icon::Play), IconAt(1, 5, Icon::Play)}),
         {"", "", "", ""}},
        {"one glyph, one custom character",
         MakeScreen({IconAt(1, 1, Icon::BlockFilled), HBar(2, 1, 10), IconAt(20, 4, Icon::BlockFilled)}),
         {"███", "", "", "                   █"}},
    });
}

TEST(Renderer, FillsAScrollersRectangleAndClipsIt)
{
    // A scroller first blanks its whole rectangle: (3, 1)-(6, 2) wipes columns 5-6 as well as the
    // cells under "ab". Cells outside the screen are cut but keep their place in the text, so from
    // column -2 the first visible character is the fourth, "d". A rectangle with left past right,
    // or top past bottom, draws nothing. 'v' text wraps at spaces and splits a word wider than the
    // window.
    ExpectDrawn({
        {"over what was there",
         MakeScreen({String(1, 1, "xxxxxxxxxx"), Scroller(3, 1, 6, 2, 'h', 0, "ab")}),
         {"xxab  xxxx", "", "", ""}},
        {"at the right edge",
         MakeScreen({Scroller(15, 1, 25, 1, 'h', 0, "abcdefghij")}),
         {"              abcdef", "", "", ""}},
        {"at the left edge", MakeScreen({Scroller(-2, 1, 5, 1, 'h', 0, "abcdefgh")}), {"defgh", "", "", ""}},
        {"at the bottom edge", MakeScreen({Scroller(1, 4, 10, 9, 'v', 0, "one two three")}), {"", "", "", "one two"}},
        {"upside down",
         MakeScreen({Scroller(5, 1, 4, 1, 'h', 0, "ab"), Scroller(1, 2, 4, 1, 'h', 0, "ab")}),
         {"", "", "", ""}},
        {"wrapped, a long word split",
         MakeScreen({Scroller(1, 1, 4, 3, 'v', 0, "ab abcdefgh")}),
         {"ab", "abcd", "efgh", ""}},
    });
}

// Rows of one widget set on a 20 x 4 display, frame by frame.
struct MovingCase {
    // frame is the frame number to draw, and rows are the expected trimmed rows.
    int64_t frame;
    std::vector<std::string> rows;
};

// One renderer draws every case in order, so anything it keeps between draws, such as
// custom-character slots, carries from case to case. Frames need not be consecutive.
void ExpectMoving(const char* what, const Screen& screen, const std::vector<MovingCase>& cases, bool heartbeat = false,
                  int width = 20, int height = 4)
{
    Renderer renderer(width, height, DisplayTraits{});
    for (const MovingCase& c : cases)
        EXPECT_EQ(Rows(renderer.Draw(screen, At(c.frame, heartbeat))), c.rows) << what << " at frame " << c.frame;
}

TEST(Renderer, ScrollsALongTitleBackAndForthWithRestsAtTheEnds)
{
    // 30 characters in a room of 17: 13 steps, a step every two frames,
    // 16 frames at rest at each end.
    const Screen screen = MakeScreen({Title("A long title that does not fit")});
    // The start holds through frame 17, and frame 18 is one step in. At two frames a step, the
    // 13th step and the end arrive 24 frames later, at 42. The end holds through 57, and frame 60
    // is a step back. The cycle is 84 frames long, so 102 looks like 18, and so does -66, which is
    // 18 - 84.
    ExpectMoving("title", screen,
                 {
                     {0, {"== A long title that", "", "", ""}},
                     {15, {"== A long title that", "", "", ""}},
                     {17, {"== A long title that", "", "", ""}},
                     {18, {"==  long title that", "", "", ""}},
                     {42, {"== that does not fit", "", "", ""}},
                     {57, {"== that does not fit", "", "", ""}},
                     {60, {"==  that does not fi", "", "", ""}},
                     {84, {"== A long title that", "", "", ""}},
                     {84 + 18, {"==  long title that", "", "", ""}},
                     {-66, {"==  long title that", "", "", ""}},
                 });
}

// At speed 1 the text holds at its start through frame 16 and then steps once a frame: frame 17 is
// one step in, and frame 21 is the fifth and last step, "56789ABCDE". It holds through 36, steps
// back one a frame to offset 4 at frame 38, and is at the start by 42.
TEST(Renderer, MovesScrollersAtTheirSpeed)
{
    // 15 characters through 10 cells: 5 steps each way.
    ExpectMoving("h, a step a frame", MakeScreen({Scroller(1, 1, 10, 1, 'h', 1, "0123456789ABCDE")}),
                 {
                     {0, {"0123456789", "", "", ""}},
                     {16, {"0123456789", "", "", ""}},
                     {17, {"123456789A", "", "", ""}},
                     {21, {"56789ABCDE", "", "", ""}},
                     {36, {"56789ABCDE", "", "", ""}},
                     {38, {"456789ABCD", "", "", ""}},
                     {42, {"0123456789", "", "", ""}},
                 });
    // At speed 3 there is a step every three frames: frame 18 is still at the start, 19 is the
    // first step and 31 the fifth.
    ExpectMoving("h, a step every three frames", MakeScreen({Scroller(1, 1, 10, 1, 'h', 3, "0123456789ABCDE")}),
                 {
                     {18, {"0123456789", "", "", ""}},
                     {19, {"123456789A", "", "", ""}},
                     {31, {"56789ABCDE", "", "", ""}},
                 });
    // At speed -2 the text moves two steps a frame: frame 17 is already two steps in, and frame 19
    // would be six steps but stops at the fifth.
    ExpectMoving("h, two steps a frame", MakeScreen({Scroller(1, 1, 10, 1, 'h', -2, "0123456789ABCDE")}),
                 {
                     {17, {"23456789AB", "", "", ""}},
                     {19, {"56789ABCDE", "", "", ""}},
                 });
    ExpectMoving("h, still", MakeScreen({Scroller(1, 1, 10, 1, 'h', 0, "0123456789ABCDE")}),
                 {
                     {0, {"0123456789", "", "", ""}},
                     {21, {"0123456789", "", "", ""}},
                 });
    // Text no longer than its window never moves, whatever its speed.
    ExpectMoving("h, fitting", MakeScreen({Scroller(1, 1, 10, 1, 'h', 1, "short")}), {{21, {"short", "", "", ""}}});
    // Text narrower than the window wraps around the window's 10 columns. At frame 1, "A" leaves
    // the left edge and comes back at column 10. At frame 8 it starts at column 3, and frame 10
    // ends the 10-frame cycle.
    ExpectMoving("m, short: once across the window", MakeScreen({Scroller(1, 1, 10, 1, 'm', 1, "ABC")}),
                 {
                     {0, {"ABC", "", "", ""}},
                     {1, {"BC       A", "", "", ""}},
                     {8, {"  ABC", "", "", ""}},
                     {9, {" ABC", "", "", ""}},
                     {10, {"ABC", "", "", ""}},
                 });
    // Longer text runs round with three blank cells after it: 12 characters plus the gap make a
    // 15-frame cycle at one step a frame. Frame 10 shows "d!", frame 12 the gap and then "He", and
    // frame 15 the start again.
    ExpectMoving("m, long: round with a gap", MakeScreen({Scroller(1, 1, 5, 1, 'm', -1, "Hello world!")}),
                 {
                     {0, {"Hello", "", "", ""}},
                     {10, {"d!", "", "", ""}},
                     {12, {"   He", "", "", ""}},
                     {15, {"Hello", "", "", ""}},
                 });
    ExpectMoving("m, still", MakeScreen({Scroller(1, 1, 5, 1, 'm', 0, "Hello world!")}), {{12, {"Hello", "", "", ""}}});
    // Four rows of wrapped text in two: two steps down, then back to the start.
    ExpectMoving("v", MakeScreen({Scroller(1, 1, 8, 2, 'v', 1, "one two three four five")}),
                 {
                     {0, {"one two", "three", "", ""}},
                     {17, {"three", "four", "", ""}},
                     {18, {"four", "five", "", ""}},
                     {33, {"four", "five", "", ""}},
                     {34, {"one two", "three", "", ""}},
                 });
    // Three wrapped rows in a four-row window never move. Unlike 'h', the 'v' case above jumps
    // from its last rows straight back to the start at frame 34.
    ExpectMoving("v, fitting", MakeScreen({Scroller(1, 1, 8, 4, 'v', 1, "one two three")}),
                 {{20, {"one two", "three", "", ""}}});
}

TEST(Renderer, ShowsAFramesAreaInItsWindow)
{
    // A window of 6 x 2 at (3, 2) onto an area of 6 x 4, moving a row a frame.
    const Screen screen = MakeScreen({
        String(1, 2, "xxxxxxxxxx"),
        Frame("f", 3, 2, 8, 3, 6, 4, 'v', 1),
        In("f", String(1, 1, "one")),
        In("f", String(1, 2, "two")),
        In("f", String(1, 3, "three")),
        In("f", String(1, 4, "four")),
        In("f", String(5, 1, "cut here")),
        In("f", String(1, 5, "beyond the area")),
    });
    // The area scrolls like a 'v' scroller: one row down at frame 17, the last two rows from 18
    // through 33, and back to the first row at 34.
    ExpectMoving("v frame", screen,
                 {
                     {0, {"", "xxone cuxx", "  two", ""}},
                     {17, {"", "xxtwo   xx", "  three", ""}},
                     {18, {"", "xxthree xx", "  four", ""}},
                     {33, {"", "xxthree xx", "  four", ""}},
                     {34, {"", "xxone cuxx", "  two", ""}},
                 });

    // Eight columns seen through five give three steps, the last reached by frame 19.
    ExpectMoving("h frame", MakeScreen({Frame("f", 1, 1, 5, 1, 8, 1, 'h', 1), In("f", String(1, 1, "ABCDEFGH"))}),
                 {{0, {"ABCDE", "", "", ""}}, {19, {"DEFGH", "", "", ""}}});

    // Frame windows sit in their parent's area: inner is at outer's (4, 2) and shows its 3 x 1
    // area, "abc". edge starts at outer's column 9 and is cut at outer's width of 10, so only "12"
    // shows. A title inside a frame fills the frame's 10 columns.
    ExpectMoving("frames in frames",
                 MakeScreen({
                     Frame("outer", 1, 1, 10, 2, 10, 2, 'v', 0),
                     In("outer", String(1, 1, "outer text here")),
                     In("outer", Frame("inner", 4, 2, 6, 2, 3, 1, 'v', 0)),
                     In("inner", String(1, 1, "abcdef")),
                     In("outer", Frame("edge", 9, 1, 14, 1, 6, 1, 'v', 0)),
                     In("edge", String(1, 1, "123456")),
                     Frame("titled", 11, 1, 20, 1, 10, 1, 'v', 0),
                     In("titled", Title("T")),
                 }),
                 {{0, {"outer te12== T =====", "   abc", "", ""}}});

    // The window has three rows but the area only two. The window's third row blanks the string
    // beneath it, and "hidden" on area row 3 is outside the area. With nothing to scroll, frame 40
    // still shows the first rows.
    ExpectMoving("an area smaller than its window",
                 MakeScreen({String(1, 3, "xxxxxxxx"), Frame("f", 1, 1, 10, 3, 10, 2, 'v', 1),
                             In("f", String(1, 2, "shown")), In("f", String(1, 3, "hidden"))}),
                 {{40, {"", "shown", "", ""}}});

    // The frame's window is cut to columns 18-20, so only "abc" shows, and the area's row 3 falls
    // on screen row 5, below the screen.
    ExpectMoving("at the screen's edge",
                 MakeScreen({Frame("f", 18, 3, 25, 6, 0, 0, 'v', 1), In("f", String(1, 1, "abcdefgh")),
                             In("f", String(1, 3, "gone"))}),
                 {{0, {"", "", "                 abc", ""}}});
}

// ---- Big digits ----------------------------------------------------------------

TEST(Renderer, DrawsBigDigitsAsTallAsTheScreenAllows)
{
    // Digits 1 and 2, the colon, 3, and a value of 11 that leaves no mark in any expected row.
    const std::vector<Widget> clock = {Num(1, 1), Num(4, 2), Num(7, kColonDigit), Num(8, 3), Num(12, 11)};
    ExpectMoving("four rows", MakeScreen(clock),
                 {{0,
                   {
                       "▄█ ▀▀█ ▀▀█",
                       " █ ▄▄█▀ ▄█",
                       " █ █  ▄  █",
                       "▄█▄█▄▄ ▄▄█",
                   }}});
    // On a two-row screen the digits take a two-row form.
    ExpectMoving("two rows", MakeScreen(clock, 20, 2),
                 {{0,
                   {
                       "▀█ ▀▀█▀▀██",
                       "▄█▄█▄▄▄▄▄█",
                   }}},
                 false, 20, 2);
    // A three-row screen uses the same two-row form and leaves its third row blank.
    ExpectMoving("three rows", MakeScreen(clock, 20, 3), {{0, {"▀█ ▀▀█▀▀██", "▄█▄█▄▄▄▄▄█", ""}}}, false, 20, 3);
    // The screen's two rows, not the display's four, set the digits' height.
    ExpectMoving("a screen of two rows on four", MakeScreen(clock, 20, 2), {{0, {"▀█ ▀▀█▀▀██", "▄█▄█▄▄▄▄▄█", "", ""}}});
    // With one row, each digit and the colon is a single plain character at its column.
    ExpectMoving("one row", MakeScreen(clock, 20, 1), {{0, {"1  2  :3"}}}, false, 20, 1);
    ExpectMoving("every digit, short",
                 MakeScreen({Num(1, 0), Num(4, 4), Num(7, 5), Num(10, 6), Num(13, 7), Num(16, 8)}, 20, 2),
                 {{0, {"█▀██ ██▀▀█▄▄▀▀██▀█", "█▄█▀▀█▄▄██▄█  ████"}}}, false, 20, 2);

    // A fresh renderer, so the count below sees only this picture's slots: six big digits need
    // just three custom characters.
    Renderer renderer(20, 4, DisplayTraits{});
    const Picture& picture =
        renderer.Draw(MakeScreen({Num(1, 0), Num(4, 4), Num(7, 6), Num(10, 8), Num(13, 9), Num(16, 5)}), At(0));
    EXPECT_EQ(std::count(picture.inUse.begin(), picture.inUse.end(), true), 3) << "full, upper and lower half";
    EXPECT_EQ(Rows(picture), std::vector<std::string>({
                                 "█▀██ ██▀▀█▀██▀██▀▀",
                                 "█ ██▄██▄▄█▄██▄██▄▄",
                                 "█ █  ██ ██ █  █  █",
                                 "█▄█  ██▄██▄█▄▄█▄▄█",
                             }));
}

// ---- Heartbeat and cursor ------------------------------------------------------

TEST(Renderer, BeatsTheHeartInTheTopRightCellOfTheScreen)
{
    // With heartbeat on, the screen's top-right cell replaces the title's last '='. It shows a
    // filled heart for frames 0-7, an open one for 8-15, and a filled heart again at 16.
    const Screen screen = MakeScreen({Title("CPU")});
    ExpectMoving("full screen", screen,
                 {
                     {0, {"== CPU ============♥", "", "", ""}},
                     {7, {"== CPU ============♥", "", "", ""}},
                     {8, {"== CPU ============♡", "", "", ""}},
                     {16, {"== CPU ============♥", "", "", ""}},
                 },
                 true);
    // The heart goes in the screen's top-right cell, column 10 of a 10 x 2 screen, not in the
    // display's column 20.
    Renderer narrow(20, 4, DisplayTraits{});
    EXPECT_EQ(Rows(narrow.Draw(MakeScreen({}, 10, 2), At(0, true))),
              std::vector<std::string>({"         ♥", "", "", ""}));
    // Without heartbeat no heart is drawn at either phase, and the title's fill reaches column 20.
    for (int64_t frame : {0, 8}) {
        Renderer renderer(20, 4, DisplayTraits{});
        EXPECT_EQ(Rows(renderer.Draw(screen, At(frame, false)))[0], "== CPU =============");
    }
}

TEST(Renderer, BlinksTheCursorOverTheCellsContent)
{
    struct CursorCase {
        Cursor cursor;
        int x;
        int y;
        int64_t frame;
        std::string row2;
    };
    // The block cursor shows for frames 0-3, hides at 4 and is back at 8, and the underline shows
    // at frame 0 but not at 5. Cursor::Off draws nothing. So does a position outside the 10 x 4
    // screen, even column 11, which the 20-wide display has.
    const CursorCase cases[] = {
        {Cursor::Block, 2, 2, 0, "a█c"},  {Cursor::Block, 2, 2, 3, "a█c"}, {Cursor::Block, 2, 2, 4, "abc"},
        {Cursor::Block, 2, 2, 8, "a█c"},  {Cursor::Under, 3, 2, 0, "ab_"}, {Cursor::Under, 3, 2, 5, "abc"},
        {Cursor::Off, 2, 2, 0, "abc"},    {Cursor::Block, 0, 2, 0, "abc"}, {Cursor::Block, 2, 5, 0, "abc"},
        {Cursor::Block, 11, 2, 0, "abc"},
    };
    for (const CursorCase& c : cases) {
        // Each case builds its own screen and renderer, and only row 2, holding "abc" at columns
        // 1-3, is compared.
        Screen screen = MakeScreen({String(1, 2, "abc")}, 10, 4);
        screen.cursor = c.cursor;
        screen.cursorX = c.x;
        screen.cursorY = c.y;
        Renderer renderer(20, 4, DisplayTraits{});
        EXPECT_EQ(Rows(renderer.Draw(screen, At(c.frame)))[1], c.row2)
            << "cursor " << static_cast<int>(c.cursor) << " at " << c.x << "," << c.y << " frame " << c.frame;
    }
}

// ---- Custom characters ---------------------------------------------------------

// The glyph in each custom character that the picture shows.
std::map<int, std::string> SlotsInUse(const Picture& picture)
{
    // Lists only the slots the picture marks in use, so whole allocations can be compared between
    // pictures.
    std::map<int, std::string> slots;
    for (int slot = 0; slot < kCustomCharCount; ++slot)
        if (picture.inUse[slot]) slots[slot] = test::SlotSign(picture, slot);
    return slots;
}

TEST(GlyphAllocation, GivesCustomCharactersToDigitsAndBarsBeforeIconsAndTheHeart)
{
    // Ten glyphs: three for the digit, a piece of each bar, four icons and the heart.
    const Screen screen = MakeScreen({
        Num(1, 2),
        HBar(5, 1, 7),
        VBar(5, 4, 3),
        IconAt(6, 4, Icon::Play),
        IconAt(7, 4, Icon::ArrowUp),
        IconAt(8, 4, Icon::Stop),
        IconAt(9, 4, Icon::ArrowDown),
    });
    Renderer renderer(20, 4, DisplayTraits{});
    const Picture& first = renderer.Draw(screen, At(0, true));
    EXPECT_EQ(Rows(first), std::vector<std::string>({
                               "▀▀█ █▎             *",
                               "▄▄█",
                               "█",
                               "█▄▄ ▃>↑■↓",
                           }));
    // Of the ten glyphs, eight get custom characters: the digit's three pieces, the two bar pieces
    // and three icons. Play and the filled heart show their substitutes, '>' and '*'.
    const std::map<int, std::string> slots = SlotsInUse(first);
    EXPECT_EQ(slots.size(), 8u);

    // The heart turns open and the play icon goes: the others keep their
    // slots, and the heart, last in rank, still gets none.
    Screen next = screen;
    // Index 3 is the Play icon, and at frame 8 the heart is open, shown as its substitute 'o'.
    next.widgets.erase(next.widgets.begin() + 3);
    const Picture& second = renderer.Draw(next, At(8, true));
    EXPECT_EQ(Rows(second)[0], "▀▀█ █▎             o");
    EXPECT_EQ(Rows(second)[3], "█▄▄ ▃ ↑■↓");
    // Play never had a slot, so all eight slots stay taken and the map is unchanged.
    EXPECT_EQ(SlotsInUse(second), slots) << "the same glyphs in the same slots";

    // A third icon leaves: the heart finally gets a custom character, in a slot
    // of its own, and nothing else moves.
    next.widgets.pop_back();
    const Picture& third = renderer.Draw(next, At(8, true));
    EXPECT_EQ(Rows(third)[0], "▀▀█ █▎             ♡");
    std::map<int, std::string> kept = SlotsInUse(third);
    // Every slot except ArrowDown's must still hold the glyph it held in the first frame.
    for (const auto& [slot, glyph] : slots)
        if (glyph != "↓") {
            EXPECT_EQ(kept[slot], glyph) << "slot " << slot;
        }
}

TEST(GlyphAllocation, AMoreImportantGlyphTakesTheSlotOfTheLeastImportant)
{
    // Eight icons fill all eight custom characters.
    const std::vector<Widget> icons = {
        IconAt(1, 1, Icon::ArrowUp),    IconAt(2, 1, Icon::ArrowDown), IconAt(3, 1, Icon::ArrowLeft),
        IconAt(4, 1, Icon::ArrowRight), IconAt(5, 1, Icon::Play),      IconAt(6, 1, Icon::Pause),
        IconAt(7, 1, Icon::Stop),       IconAt(8, 1, Icon::Record),
    };
    Renderer renderer(20, 4, DisplayTraits{});
    // This is a copy, so before keeps its patterns as first drawn when the same renderer draws
    // again.
    const Picture before = renderer.Draw(MakeScreen(icons), At(0));
    EXPECT_EQ(Rows(before)[0], "↑↓←→▶‖■●");

    std::vector<Widget> withBar = icons;
    withBar.push_back(HBar(1, 2, 3));
    // A bar piece outranks icons, so one icon has to give up its slot.
    const Picture& after = renderer.Draw(MakeScreen(withBar), At(1));
    // Record is the last icon in the fixed order: it gives way to the bar piece.
    EXPECT_EQ(Rows(after)[0], "↑↓←→▶‖■O");
    EXPECT_EQ(Rows(after)[1], "▍");
    // Every slot in use other than the bar piece's keeps its old pattern, so the bar takes
    // Record's slot without moving the rest.
    for (int slot = 0; slot < kCustomCharCount; ++slot) {
        if (after.inUse[slot] && test::SlotSign(after, slot) != "▍") {
            EXPECT_EQ(after.customChars[slot], before.customChars[slot]) << "slot " << slot << " was redefined";
        }
    }
}

TEST(GlyphAllocation, ShowsEveryGlyphAsItsSubstituteWithoutCustomCharacters)
{
    // Without custom characters every glyph falls back to its substitute: '#' for full cells and
    // the block cursor, '=' and '-' for hbar pieces, '_' for lower pieces, and ^, Y, > and * for
    // the icons and heart.
    Screen screen = MakeScreen({
        Title("CPU"),
        HBar(1, 2, 13),
        HBar(5, 2, 7),
        VBar(10, 4, 12),
        VBar(11, 4, 4),
        IconAt(13, 4, Icon::ArrowUp),
        IconAt(14, 4, Icon::CheckboxOn),
        IconAt(15, 4, Icon::Play),
        Num(17, 1),
    });
    screen.cursor = Cursor::Block;
    screen.cursorX = 13;
    screen.cursorY = 2;
    // A first traits field of false makes the renderer use no custom characters, as the zero
    // in-use count below checks.
    Renderer renderer(20, 4, DisplayTraits{false, 2});
    const Picture& picture = renderer.Draw(screen, At(0, true));
    EXPECT_EQ(Rows(picture), std::vector<std::string>({
                                 "== CPU =========_# *",
                                 "##= #-      #    #",
                                 "         _       #",
                                 "         #_ ^Y> _#_",
                             }));
    EXPECT_EQ(std::count(picture.inUse.begin(), picture.inUse.end(), true), 0);
}

// ---- The display writer ----------------------------------------------------------

// A display that records what reaches it: "write row,column text" (custom
// characters as their digits), "define index", "output n on|off".
class RecordingDevice : public DisplayDevice {
public:
    // width and height are the DisplayDevice's own fields, and outputs_ is the count that
    // DeviceGetGPOs reports.
    RecordingDevice(int columns, int rows, int outputs = 0) : outputs_(outputs)
    {
        width = columns;
        height = rows;
    }

    std::vector<std::string> calls;

    // Returns the calls so far and empties the list, so each check sees only what came after the
    // last Take.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

protected:
    void DeviceWrite(int32_t row, int32_t column, const unsigned char* text, int32_t length) override
    {
        std::string line = "write " + std::to_string(row) + "," + std::to_string(column) + " ";
        for (int32_t i = 0; i < length; ++i)
            line += text[i] < kCustomCharCount ? static_cast<char>('0' + text[i]) : static_cast<char>(text[i]);
        calls.push_back(line);
    }
    void DeviceSetCustomChar(int32_t index, const unsigned char*) override
    {
        calls.push_back("define " + std::to_string(index));
    }
    int32_t DeviceOpen() override { return 1; }
    void DeviceClose() override {}
    void DeviceClear() override {}
    // Defaults to 0, so a device built without an output count gets no output calls.
    int32_t DeviceGetGPOs() override { return outputs_; }
    void DeviceSetGPO(int32_t gpo, int32_t on) override
    {
        calls.push_back("output " + std::to_string(gpo) + (on ? " on" : " off"));
    }

private:
    int outputs_;
};

// A picture of text rows in which the digits 0-7 are custom characters; the
// listed ones are in use, custom character n holding a pattern numbered n.
Picture MakePicture(const std::vector<std::string>& rows, std::vector<int> inUse = {}, int version = 0)
{
    Picture picture;
    picture.height = static_cast<int>(rows.size());
    // Every row must be as long as the first, and rows[0] is read, so rows must not be empty.
    picture.width = static_cast<int>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row)
            picture.cells.push_back(c >= '0' && c <= '7' ? static_cast<unsigned char>(c - '0')
                                                         : static_cast<unsigned char>(c));
    for (int slot = 0; slot < kCustomCharCount; ++slot)
        picture.customChars[slot] = {static_cast<unsigned char>(slot), static_cast<unsigned char>(version)};
    // Only the listed slots are in use, though every slot holds a pattern.
    for (int slot : inUse) picture.inUse[slot] = true;
    return picture;
}

class Writer : public testing::Test {
protected:
    // Every writer test needs an open device; Show returns false while the device is closed.
    void SetUp() override { ASSERT_TRUE(device.Open()); }

    // The writer shows `from`, forgets those calls, then shows `to`.
    std::vector<std::string> Between(const Picture& from, const Picture& to, int positionCost = 4)
    {
        // Each call uses a new writer. The second traits field is the cost of moving to a new
        // position, and the run merging depends on it.
        DisplayWriter writer(device, DisplayTraits{true, positionCost});
        EXPECT_TRUE(writer.Show(from));
        device.Take();
        EXPECT_TRUE(writer.Show(to));
        return device.Take();
    }

    // A 10 x 2 display with three outputs, matching the 10-character rows the tests pass to
    // MakePicture.
    RecordingDevice device{10, 2, 3};
};

TEST_F(Writer, SendsTheFirstPictureWholeCustomCharactersFirst)
{
    // A new writer knows nothing of the display. Its first Show defines only the in-use slots 1
    // and 3, then writes every row whole.
    DisplayWriter writer(device, DisplayTraits{});
    EXPECT_TRUE(writer.Show(MakePicture({"ab1       ", "      3   "}, {1, 3})));
    EXPECT_EQ(device.Take(),
              std::vector<std::string>({"define 1", "define 3", "write 0,0 ab1       ", "write 1,0       3   "}));
    EXPECT_TRUE(writer.Show(MakePicture({"ab1       ", "      3   "}, {1, 3})));
    EXPECT_EQ(device.Take(), std::vector<std::string>()) << "nothing changed, nothing sent";
}

TEST_F(Writer, WritesChangedRunsMergingThoseCloserThanAPositioning)
{
    struct RunCase {
        int positionCost;
        std::string to;
        std::vector<std::string> calls;
    };
    const std::string from = "abcdefghij";
    // Unchanged cells between two changes are sent inside one write when the gap is shorter than
    // the positioning cost. "BcdE" has a gap of 2, so it is one write at cost 3 or 4 and two
    // writes at cost 2. A gap of 4 at cost 4 splits. Custom character byte 1 counts as a change
    // like any other.
    const RunCase cases[] = {
        {4, "aBcdEfghij", {"write 0,1 BcdE"}},  // a gap of 2
        {2, "aBcdEfghij", {"write 0,1 B", "write 0,4 E"}},
        {3, "aBcdEfghij", {"write 0,1 BcdE"}},
        {4, "aBcdeFghij", {"write 0,1 BcdeF"}},             // a gap of 3
        {4, "aBcdefGhij", {"write 0,1 B", "write 0,6 G"}},  // a gap of 4
        {1, "aBCdefghiJ", {"write 0,1 BC", "write 0,9 J"}},
        {1, "aBcdefghij", {"write 0,1 B"}},
        {4, "ABCDEFGHIJ", {"write 0,0 ABCDEFGHIJ"}},
        {4, "abcdefghiJ", {"write 0,9 J"}},
        {4, "Abcdefgh1J", {"write 0,0 A", "write 0,8 1J"}},
    };
    for (const RunCase& c : cases)
        EXPECT_EQ(Between(MakePicture({from, "xxxxxxxxxx"}), MakePicture({c.to, "xxxxxxxxxx"}), c.positionCost),
                  c.calls)
            << c.to << " at a positioning cost of " << c.positionCost;
}

TEST_F(Writer, RedefinesOnlyChangedPatternsAndRewritesTheirCells)
{
    // Custom characters 1 and 2 are in use: 1s at columns 1 and 5 of row 0, and a 2 at column 3 of
    // row 0 and column 0 of row 1.
    const Picture from = MakePicture({"a1b2c1d   ", "2         "}, {1, 2});
    // Custom character 1 gets a new pattern; its cells are written again,
    // though their bytes are the same.
    Picture to = from;
    to.customChars[1][7] = 0x1F;
    // The 1s are sent in one write with the cells between them, whose gaps are under the cost of
    // 4. Character 2 keeps its pattern, so the 2 on row 1 is not written.
    EXPECT_EQ(Between(from, to), std::vector<std::string>({"define 1", "write 0,1 1b2c1"}));

    // A pattern changed in a slot that no cell shows is not sent.
    to = from;
    to.customChars[5][0] = 0x1F;
    EXPECT_EQ(Between(from, to), std::vector<std::string>());

    // A slot coming into use with the pattern the display holds is not sent again.
    DisplayWriter writer(device, DisplayTraits{});
    EXPECT_TRUE(writer.Show(from));
    // A picture with no custom characters in use: its cells overwrite the 1s and 2s, but the
    // display keeps their patterns.
    EXPECT_TRUE(writer.Show(MakePicture({"ab        ", "          "})));
    device.Take();
    EXPECT_TRUE(writer.Show(from));
    // Back to from: nothing is defined, since the display still holds those patterns, but the
    // cells are written again.
    EXPECT_EQ(device.Take(), std::vector<std::string>({"write 0,1 1b2c1d", "write 1,0 2"}));
}

TEST_F(Writer, SendsEverythingAgainAfterForgetting)
{
    DisplayWriter writer(device, DisplayTraits{});
    const Picture picture = MakePicture({"a1        ", "          "}, {1});
    EXPECT_TRUE(writer.Show(picture));
    device.Take();
    // Forget drops what the writer knew of the display, so the same picture goes out whole,
    // definition included.
    writer.Forget();
    EXPECT_TRUE(writer.Show(picture));
    EXPECT_EQ(device.Take(), std::vector<std::string>({"define 1", "write 0,0 a1        ", "write 1,0           "}));
}

TEST_F(Writer, ReportsAClosedDisplayAndSendsItWholeOnceOpenedAgain)
{
    DisplayWriter writer(device, DisplayTraits{});
    EXPECT_TRUE(writer.Show(MakePicture({"a1        ", "          "}, {1})));
    // The device is closed under the writer, so the next Show has to return false and send
    // nothing.
    device.Close();
    device.Take();
    EXPECT_FALSE(writer.Show(MakePicture({"b1        ", "          "}, {1})));
    EXPECT_EQ(device.Take(), std::vector<std::string>());
    ASSERT_TRUE(device.Open());
    // After reopening, Forget makes the next Show send the definition and every row again.
    writer.Forget();
    EXPECT_TRUE(writer.Show(MakePicture({"b1        ", "          "}, {1})));
    EXPECT_EQ(device.Take(), std::vector<std::string>({"define 1", "write 0,0 b1        ", "write 1,0           "}));

    Picture torn = MakePicture({"b1        ", "          "}, {1});
    // The picture is one cell short of width * height, and Show rejects it.
    torn.cells.pop_back();
    EXPECT_FALSE(writer.Show(torn)) << "a picture that is not whole rows";
}

TEST_F(Writer, SwitchesOnlyTheOutputsThatChange)
{
    DisplayWriter writer(device, DisplayTraits{});
    // With -1 no output is switched.
    writer.SetOutputs(-1);
    EXPECT_EQ(device.Take(), std::vector<std::string>()) << "nothing asked yet";
    // Bit 0 is output 1, so 0b101 turns outputs 1 and 3 on and output 2 off. The first real
    // request sends all three.
    writer.SetOutputs(0b101);
    EXPECT_EQ(device.Take(), std::vector<std::string>({"output 1 on", "output 2 off", "output 3 on"}));
    writer.SetOutputs(0b101);
    EXPECT_EQ(device.Take(), std::vector<std::string>());
    writer.SetOutputs(0b1110);  // bit 3 is a fourth output, which this display lacks
    // Only outputs 1 and 2 change; output 3 was already on.
    EXPECT_EQ(device.Take(), std::vector<std::string>({"output 1 off", "output 2 on"}));
    // After Forget all three outputs are sent again, even those that did not change.
    writer.Forget();
    writer.SetOutputs(0b1110);
    EXPECT_EQ(device.Take(), std::vector<std::string>({"output 1 off", "output 2 on", "output 3 on"}));

    // A device that reports no outputs gets no output calls.
    RecordingDevice none(20, 4);
    ASSERT_TRUE(none.Open());
    DisplayWriter plain(none, DisplayTraits{});
    plain.SetOutputs(0b1);
    EXPECT_EQ(none.Take(), std::vector<std::string>());
}

// Of a display with 32 outputs the writer switches the 31 that clients and
// the menu can name, and leaves the last one as it is.
TEST_F(Writer, SwitchesNoOutputPastTheServersLast)
{
    RecordingDevice many(20, 4, 32);
    ASSERT_TRUE(many.Open());
    DisplayWriter writer(many, DisplayTraits{});
    // INT_MAX sets bits 0-30, one for each of outputs 1-31, and output 32 gets no call.
    writer.SetOutputs(INT_MAX);
    std::vector<std::string> expected;
    for (int i = 1; i <= 31; ++i) expected.push_back("output " + std::to_string(i) + " on");
    EXPECT_EQ(many.Take(), expected);
}

// ---- Renderer and writer together ------------------------------------------------

TEST(RendererAndWriter, DefineEachBarPieceOnceAsABarGrows)
{
    RecordingDevice device(20, 4);
    ASSERT_TRUE(device.Open());
    Renderer renderer(20, 4, DisplayTraits{});
    DisplayWriter writer(device, DisplayTraits{});
    // Counts the definitions over all twenty frames.
    int definitions = 0;
    for (int pixels = 1; pixels <= 20; ++pixels) {
        // The frame number equals the pixel count so that each draw is a new frame, and the bar
        // grows one pixel per draw.
        ASSERT_TRUE(writer.Show(renderer.Draw(MakeScreen({HBar(1, 1, pixels)}), At(pixels))));
        const std::vector<std::string> calls = device.Take();
        definitions += static_cast<int>(std::count_if(
            calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("define", 0) == 0; }));
        if (pixels > 1) {
            // Each new pixel changes one cell, written last. At 6 pixels that is 0-based column (6
            // - 1) / 5 = 1, where the new 1-pixel piece sits.
            EXPECT_EQ(calls.back().substr(0, 9), "write 0," + std::to_string((pixels - 1) / 5))
                << "one cell a pixel at " << pixels;
            // Each frame sends at most a definition and a write.
            EXPECT_LE(calls.size(), 2u) << pixels;
        }
    }
    EXPECT_EQ(definitions, 5) << "four pieces and the full block, each defined once";
}

TEST(RendererAndWriter, SendOneCellEachTimeTheHeartBeats)
{
    RecordingDevice device(20, 4);
    ASSERT_TRUE(device.Open());
    Renderer renderer(20, 4, DisplayTraits{});
    DisplayWriter writer(device, DisplayTraits{});
    const Screen screen = MakeScreen({Title("CPU")});
    // Frame 0 with the filled heart is shown and its calls dropped, so only changes are left.
    ASSERT_TRUE(writer.Show(renderer.Draw(screen, At(0, true))));
    device.Take();
    std::vector<std::string> calls;
    for (int64_t frame = 1; frame <= 24; ++frame) {
        ASSERT_TRUE(writer.Show(renderer.Draw(screen, At(frame, true))));
        for (std::string& call : device.Take()) calls.push_back(std::to_string(frame) + ": " + call);
    }
    // Only frames 8, 16 and 24 send anything, each a single write to row 0, column 19. The open
    // heart is defined once in slot 1 at frame 8. After that, slot 0, the filled heart, and slot 1
    // are reused without being defined again.
    EXPECT_EQ(calls,
              std::vector<std::string>({"8: define 1", "8: write 0,19 1", "16: write 0,19 0", "24: write 0,19 1"}));
}

}  // namespace
}  // namespace lumora::server
