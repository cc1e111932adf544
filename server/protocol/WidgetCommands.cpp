// widget_add, widget_del, widget_set.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Arguments.h"
#include "protocol/Commands.h"
#include "protocol/Limits.h"
#include "protocol/WidgetParameters.h"
#include "model/Weight.h"

namespace lumora::server {

namespace {

// Returns the first match. Ids are unique on a screen because WidgetAdd refuses duplicates.
Widget* FindWidget(Screen& screen, std::string_view id)
{
    for (Widget& widget : screen.widgets) {
        if (widget.id == id) return &widget;
    }
    return nullptr;
}

// The widget of screen named by the second argument, or null after saying so.
Widget* SecondArgWidget(const Call& call, Screen& screen)
{
    Widget* widget = FindWidget(screen, call.args[1]);
    if (widget == nullptr) call.Huh("screen " + Quoted(screen.id) + " has no widget " + Quoted(call.args[1]));
    return widget;
}

// The frames a widget is in, one inside the other.
int Depth(Screen& screen, const Widget& widget)
{
    int depth = 0;
    // Follows the frame links upward from widget, stopping at a widget with no frame or at a frame
    // id that is not found. For F1 inside top-level F2, Depth(F1) is 1: F1 names F2, and F2 names
    // none.
    for (const Widget* w = &widget; w != nullptr && !w->frame.empty(); w = FindWidget(screen, w->frame)) ++depth;
    return depth;
}

}  // namespace

void WidgetAdd(const Call& call)
{
    // Four arguments pass this check but are refused below, because -in then has no frame id.
    if (!call.Expect(3, 5, "widget_add <screen_id> <widget_id> <type> [-in <frame_id>]")) return;
    Screen* screen = call.FirstArgScreen();
    if (screen == nullptr) return;
    const std::string& id = call.args[1];
    if (!IsValidId(id))
        return call.Huh("a widget id is one word of 1 to " + std::to_string(kMaxIdLength) +
                        " bytes without control characters");
    if (FindWidget(*screen, id) != nullptr)
        return call.Huh("screen " + Quoted(screen->id) + " has a widget " + Quoted(id) + " already");
    WidgetType type = WidgetType::String;
    if (!ReadWidgetType(call.args[2], type))
        return call.Huh("no widget type " + Quoted(call.args[2]) +
                        " (string title hbar vbar pbar icon scroller frame num)");
    std::string_view frame;
    if (call.args.size() > 3) {
        if (AttributeName(call.args[3]) != "in")
            return call.Huh("expected -in <frame_id>, not " + Quoted(call.args[3]));
        if (call.args.size() == 4) return call.Huh("-in needs the id of a frame");
        const Widget* container = FindWidget(*screen, call.args[4]);
        if (container == nullptr || container->type != WidgetType::Frame)
            return call.Huh("screen " + Quoted(screen->id) + " has no frame " + Quoted(call.args[4]));
        // The new widget sits one frame deeper than its container. A container at depth
        // kMaxFrameDepth therefore cannot take it.
        if (Depth(*screen, *container) + 1 > kMaxFrameDepth)
            return call.Huh("a widget is in at most " + std::to_string(kMaxFrameDepth) +
                            " frames, one inside the other: deeper ones are not drawn");
        frame = container->id;
    }
    // The count limit is checked after all argument errors.
    if (screen->widgets.size() >= kMaxWidgetsPerScreen)
        return call.Huh("a screen has at most " + std::to_string(kMaxWidgetsPerScreen) + " widgets");

    Widget widget;
    widget.id = id;
    widget.type = type;
    widget.frame = frame;
    // Computed once, so the budget check and the reweigh use the same number.
    const size_t weight = Weight(widget);
    if (!call.Affords(0, weight)) return;
    // Appended last, so a widget always comes after the frame it is in, which the single pass in
    // WidgetDel relies on.
    screen->widgets.push_back(std::move(widget));
    call.client.Reweigh(0, weight);
    call.Success();
}

void WidgetDel(const Call& call)
{
    if (!call.Expect(2, 2, "widget_del <screen_id> <widget_id>")) return;
    Screen* screen = call.FirstArgScreen();
    if (screen == nullptr) return;
    const Widget* target = SecondArgWidget(call, *screen);
    if (target == nullptr) return;

    // The widget goes with everything in it: a widget comes after the frame
    // it is in, so one pass finds the frames in frames too.
    std::vector<Widget>& widgets = screen->widgets;
    std::vector<bool> gone(widgets.size());
    std::vector<std::string_view> goneFrames;
    goneFrames.reserve(widgets.size());
    size_t weight = 0;
    // Starts at the target, since nothing before it can be inside it.
    for (size_t i = static_cast<size_t>(target - widgets.data()); i < widgets.size(); ++i) {
        const Widget& w = widgets[i];
        const bool inGone =
            !w.frame.empty() && std::find(goneFrames.begin(), goneFrames.end(), w.frame) != goneFrames.end();
        // A widget is removed when it is the target or sits in any removed frame. For frame F
        // holding A and frame G, with B in G, deleting F gives goneFrames [F], removes A, adds G,
        // then removes B.
        if (&w != target && !inGone) continue;
        gone[i] = true;
        weight += Weight(w);
        if (w.type == WidgetType::Frame) goneFrames.push_back(w.id);
    }
    size_t kept = 0;
    // Moves kept widgets down over the gaps in their original order, so every frame still comes
    // before its contents.
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (gone[i]) continue;
        if (kept != i) widgets[kept] = std::move(widgets[i]);
        ++kept;
    }
    widgets.erase(widgets.begin() + static_cast<std::ptrdiff_t>(kept), widgets.end());
    // The client is credited with the combined weight of every removed widget.
    call.client.Reweigh(weight, 0);
    call.Success();
}

void WidgetSet(const Call& call)
{
    if (!call.Expect(2, SIZE_MAX, "widget_set <screen_id> <widget_id> <parameters>...")) return;
    Screen* screen = call.FirstArgScreen();
    if (screen == nullptr) return;
    Widget* widget = SecondArgWidget(call, *screen);
    if (widget == nullptr) return;
    std::string why;
    // Each setter changes the widget only after all its checks pass. On a refusal the widget is
    // unchanged and nothing is reweighed.
    const size_t before = Weight(*widget);
    if (!SetWidgetParameters(*widget, call.args.subspan(2), call.Room(), why)) return call.Huh(why);
    call.client.Reweigh(before, Weight(*widget));
    call.Success();
}

}  // namespace lumora::server
