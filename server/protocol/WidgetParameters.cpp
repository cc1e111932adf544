#include "protocol/WidgetParameters.h"

#include <algorithm>
#include <utility>

#include "protocol/Arguments.h"
#include "protocol/Commands.h"
#include "protocol/Limits.h"

namespace lumora::server {

namespace {

constexpr int kFullBar = 1000;  // promille
constexpr int kColonDigit = 10;

// The words of one widget_set and the reason for refusing them.
class Params {
public:
    Params(std::span<const std::string> words, size_t room, std::string& why) : words_(words), room_(room), why_(why) {}

    // True when there are min to max words; else the usage is the reason.
    bool Expect(size_t min, size_t max, const char* usage)
    {
        if (words_.size() >= min && words_.size() <= max) return true;
        why_ = std::string(words_.size() < min ? "missing parameters" : "too many parameters") +
               "; usage: widget_set <screen_id> <widget_id> " + usage;
        return false;
    }

    // A coordinate, length or speed.
    bool Number(size_t i, const char* what, int& value) { return Int(i, -kMaxNumber, kMaxNumber, what, value); }
    bool Int(size_t i, int min, int max, const char* what, int& value)
    {
        return ReadInt(words_[i], min, max, what, value, why_);
    }

    // One of the letters in choices ("hvm").
    bool Direction(size_t i, std::string_view choices, char& direction)
    {
        const std::string& word = words_[i];
        if (word.size() == 1 && choices.find(word[0]) != std::string_view::npos) {
            direction = word[0];
            return true;
        }
        why_ = "the direction is one of ";
        for (char c : choices) (why_ += c) += ' ';
        why_ += "not " + Quoted(word);
        return false;
    }

    // A text, at most kMaxTextLength bytes; an absent one is empty.
    bool Text(size_t i)
    {
        if (i >= words_.size() || words_[i].size() <= kMaxTextLength) return true;
        why_ = "a text is at most " + std::to_string(kMaxTextLength) + " bytes";
        return false;
    }
    size_t TextSize(size_t i) const { return i < words_.size() ? words_[i].size() : 0; }

    // Whether texts of before bytes may become after bytes within the room.
    bool Fits(size_t before, size_t after)
    {
        if (after <= before || after - before <= room_) return true;
        why_ = OverBudget();
        return false;
    }

    bool IconName(size_t i, Icon& icon)
    {
        if (ReadIcon(words_[i], icon)) return true;
        why_ = "no icon is called " + Quoted(words_[i]);
        return false;
    }

    const std::string& operator[](size_t i) const { return words_[i]; }
    size_t Size() const { return words_.size(); }

private:
    std::span<const std::string> words_;
    size_t room_;
    std::string& why_;
};

// A widget's text replaced. Its room is kept for a text of about its size
// (clients send the same widget anew every second) and given back for a much
// shorter one, so that a text never holds more than twice the bytes its
// client is counted for.
void SetText(std::string& text, const std::string& value)
{
    if (value.size() < text.capacity() / 2) {
        std::string(value).swap(text);
    } else {
        text.assign(value);
    }
}

bool SetString(Widget& w, Params& p)
{
    int x = 0;
    int y = 0;
    if (!p.Expect(3, 3, "<x> <y> <text>") || !p.Number(0, "x", x) || !p.Number(1, "y", y) || !p.Text(2) ||
        !p.Fits(w.text.size(), p[2].size()))
        return false;
    SetText(w.text, p[2]);
    w.x = x;
    w.y = y;
    return true;
}

bool SetTitle(Widget& w, Params& p)
{
    if (!p.Expect(1, 1, "<text>") || !p.Text(0) || !p.Fits(w.text.size(), p[0].size())) return false;
    SetText(w.text, p[0]);
    return true;
}

// hbar and vbar: a negative length is an empty bar.
bool SetBar(Widget& w, Params& p)
{
    int x = 0;
    int y = 0;
    int length = 0;
    if (!p.Expect(3, 3, "<x> <y> <length>") || !p.Number(0, "x", x) || !p.Number(1, "y", y) ||
        !p.Number(2, "length", length))
        return false;
    w.x = x;
    w.y = y;
    w.length = std::max(length, 0);
    return true;
}

// pbar: a fill outside 0-1000 is held at its end.
bool SetProgressBar(Widget& w, Params& p)
{
    int x = 0;
    int y = 0;
    int width = 0;
    int promille = 0;
    if (!p.Expect(4, 6, "<x> <y> <width> <promille> [<begin-label> [<end-label>]]") || !p.Number(0, "x", x) ||
        !p.Number(1, "y", y) || !p.Number(2, "width", width) || !p.Number(3, "promille", promille) || !p.Text(4) ||
        !p.Text(5) || !p.Fits(w.beginLabel.size() + w.endLabel.size(), p.TextSize(4) + p.TextSize(5)))
        return false;
    std::string begin = p.Size() > 4 ? p[4] : std::string();
    std::string end = p.Size() > 5 ? p[5] : std::string();
    w.x = x;
    w.y = y;
    w.length = std::max(width, 0);
    w.promille = std::clamp(promille, 0, kFullBar);
    w.beginLabel.swap(begin);
    w.endLabel.swap(end);
    return true;
}

bool SetIcon(Widget& w, Params& p)
{
    int x = 0;
    int y = 0;
    Icon icon = Icon::BlockFilled;
    if (!p.Expect(3, 3, "<x> <y> <icon>") || !p.Number(0, "x", x) || !p.Number(1, "y", y) || !p.IconName(2, icon))
        return false;
    w.x = x;
    w.y = y;
    w.icon = icon;
    return true;
}

// The rectangle of a scroller or frame: left top right bottom.
struct Rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Read(Params& p)
    {
        return p.Number(0, "left", left) && p.Number(1, "top", top) && p.Number(2, "right", right) &&
               p.Number(3, "bottom", bottom);
    }
    void ApplyTo(Widget& w) const
    {
        w.left = left;
        w.top = top;
        w.right = right;
        w.bottom = bottom;
    }
};

bool SetScroller(Widget& w, Params& p)
{
    Rectangle r;
    char direction = 'h';
    int speed = 0;
    if (!p.Expect(7, 7, "<left> <top> <right> <bottom> h|v|m <speed> <text>") || !r.Read(p) ||
        !p.Direction(4, "hvm", direction) || !p.Number(5, "speed", speed) || !p.Text(6) ||
        !p.Fits(w.text.size(), p[6].size()))
        return false;
    SetText(w.text, p[6]);
    r.ApplyTo(w);
    w.direction = direction;
    w.speed = speed;
    return true;
}

bool SetFrame(Widget& w, Params& p)
{
    Rectangle r;
    int width = 0;
    int height = 0;
    char direction = 'v';
    int speed = 0;
    if (!p.Expect(8, 8, "<left> <top> <right> <bottom> <width> <height> v|h <speed>") || !r.Read(p) ||
        !p.Int(4, 1, kMaxScreenSize, "width", width) || !p.Int(5, 1, kMaxScreenSize, "height", height) ||
        !p.Direction(6, "vh", direction) || !p.Number(7, "speed", speed))
        return false;
    r.ApplyTo(w);
    w.areaWidth = width;
    w.areaHeight = height;
    w.direction = direction;
    w.speed = speed;
    return true;
}

bool SetNum(Widget& w, Params& p)
{
    int x = 0;
    int digit = 0;
    if (!p.Expect(2, 2, "<x> <digit 0-9, 10 a colon>") || !p.Number(0, "x", x) ||
        !p.Int(1, 0, kColonDigit, "the digit", digit))
        return false;
    w.x = x;
    w.digit = digit;
    return true;
}

}  // namespace

bool SetWidgetParameters(Widget& widget, std::span<const std::string> words, size_t room, std::string& why)
{
    Params p(words, room, why);
    bool done = false;
    switch (widget.type) {
    case WidgetType::String: done = SetString(widget, p); break;
    case WidgetType::Title: done = SetTitle(widget, p); break;
    case WidgetType::HBar:
    case WidgetType::VBar: done = SetBar(widget, p); break;
    case WidgetType::PBar: done = SetProgressBar(widget, p); break;
    case WidgetType::Icon: done = SetIcon(widget, p); break;
    case WidgetType::Scroller: done = SetScroller(widget, p); break;
    case WidgetType::Frame: done = SetFrame(widget, p); break;
    case WidgetType::Num: done = SetNum(widget, p); break;
    }
    if (done) widget.set = true;
    return done;
}

}  // namespace lumora::server
