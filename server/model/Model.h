// What the clients of the display server have built: their screens, the
// widgets on them and the keys they reserved. Plain data: the session code
// (Server) changes it, the scheduler picks a screen from it, the renderer
// draws one screen of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::server {

// The display's character cell in pixels, as clients are told at hello.
constexpr int kCellWidth = 5;
constexpr int kCellHeight = 8;

// Frames are drawn eight times a second; durations, timeouts and scroller
// speeds count them.
constexpr int kFramesPerSecond = 8;

// Screen priority classes, lowest first. Only screens of the highest class
// present are shown; Background, Info and Foreground screens take turns, the
// higher classes do not rotate.
enum class Priority { Hidden, Background, Info, Foreground, Alert, Input };

// on, off, or "open": take the client's own setting.
enum class Switch { Open, On, Off };

// How the cursor shows at (cursorX, cursorY): not at all, as a blinking block
// ("on" and "block"), or as a blinking underline.
enum class Cursor { Off, Block, Under };

// The named icons of the icon widget (Arguments.cpp reads their names,
// Glyphs.cpp draws them, in this order).
enum class Icon {
    BlockFilled,
    HeartOpen,
    HeartFilled,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    CheckboxOff,
    CheckboxOn,
    CheckboxGray,
    SelectorAtLeft,
    SelectorAtRight,
    Ellipsis,
    Stop,
    Pause,
    Play,
    PlayReverse,
    FastForward,
    FastReverse,
    Next,
    Previous,
    Record,
};

enum class WidgetType { String, Title, HBar, VBar, PBar, Icon, Scroller, Frame, Num };

// The most frames a widget may be in, one inside the other: the renderer
// draws no deeper, and widget_add refuses a widget that would be.
constexpr int kMaxFrameDepth = 16;

// One widget with the parameters of its last widget_set. Coordinates are the
// client's: 1-based, column x then row y, relative to the screen or to the
// frame the widget is in. A widget that was added but never set draws nothing.
struct Widget {
    std::string id;
    WidgetType type = WidgetType::String;
    std::string frame;  // the id of the frame widget it is in; empty: the screen itself
    bool set = false;   // widget_set has given it its parameters

    // string, hbar, vbar, pbar, icon: the position; num: x only
    int x = 0;
    int y = 0;
    // scroller and frame: the rectangle they occupy, inclusive
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // hbar, vbar: the length in pixels; pbar: the bar's width in cells
    int length = 0;
    // pbar: how much of the bar is filled, 0-1000
    int promille = 0;
    // frame: the size of the virtual area that its widgets are placed in
    int areaWidth = 0;
    int areaHeight = 0;
    // scroller: 'h', 'v' or 'm'; frame: 'v' or 'h'
    char direction = 'h';
    // scroller, frame: n > 0 one step every n frames, n < 0 |n| steps a
    // frame, 0 still
    int speed = 0;
    // num: 0-9, or 10 for a colon
    int digit = 0;
    Icon icon = Icon::BlockFilled;
    // string, title, scroller: the text (bytes as the client sent them)
    std::string text;
    // pbar: the labels before and after the bar
    std::string beginLabel;
    std::string endLabel;
};

struct Screen {
    std::string id;
    std::string name;
    int width = 0;   // in cells; the display's unless the client set -wid
    int height = 0;  // likewise -hgt
    Priority priority = Priority::Info;
    int duration = 32;  // frames per turn
    int timeout = -1;   // frames shown in all before it is deleted; -1: never
    Switch heartbeat = Switch::Open;
    Switch backlight = Switch::Open;
    Cursor cursor = Cursor::Off;
    int cursorX = 1;  // 1-based
    int cursorY = 1;
    std::vector<Widget> widgets;    // in the order they were added; drawn in that order
    std::vector<std::string> keys;  // reserved while this screen is visible
    int64_t shownFrames = 0;        // frames it has been visible, for -timeout
};

// What the renderer needs besides the screen: how the heartbeat and cursor
// show in this frame, already resolved against the client's own settings.
struct ShownState {
    bool heartbeat = false;
    int64_t frame = 0;  // the frame counter, for scrollers, blinking and the heart
};

}  // namespace lumora::server
