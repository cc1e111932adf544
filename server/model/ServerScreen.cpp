/*
 * Builds the server's screen once for the display's size, with a title row when there are at least
 * two rows and one or two string rows for the counts. Update then rewrites the text of those rows
 * only when a count has changed, choosing the longest wording that fits the width.
 */
#include "model/ServerScreen.h"

#include <string>

namespace lumora::server {

namespace {

constexpr const char* kName = "lumora";

// The first of the candidates (longest first) that fits the width, else the last.
template <size_t N>
std::string Fitting(const std::string (&candidates)[N], int width)
{
    for (const std::string& text : candidates) {
        if (text.size() <= static_cast<size_t>(width)) return text;
    }
    return candidates[N - 1];
}

}  // namespace

ServerScreen::ServerScreen(int width, int height)
{
    screen_.id = "_server_";
    screen_.name = kName;
    screen_.width = width;
    screen_.height = height;
    screen_.priority = Priority::Background;
    screen_.heartbeat = Switch::Off;
    screen_.backlight = Switch::On;
    if (height >= 2) {
        Widget title;
        title.id = "title";
        title.type = WidgetType::Title;
        title.set = true;
        title.text = kName;
        screen_.widgets.push_back(title);
    }
    // One string for each row below the title, or one for the only row.
    const int rows = height >= 3 ? 2 : 1;
    for (int row = 0; row < rows; ++row) {
        Widget line;
        // Rows go to y 2 and 3 under the title, y 2 on a two-row display, and y 1 on a one-row
        // display with no title; the first is always the clients line.
        Place(line, row == 0 ? "clients" : "screens", height == 1 ? 1 : row + 2);
        screen_.widgets.push_back(line);
    }
    Update(0, 0);
}

void ServerScreen::Place(Widget& widget, const char* id, int y)
{
    widget.id = id;
    widget.type = WidgetType::String;
    widget.set = true;
    widget.x = 1;
    widget.y = y;
}

void ServerScreen::Update(size_t clients, size_t screens)
{
    if (drawn_ && clients == clients_ && screens == screens_) return;
    const std::string c = std::to_string(clients);
    const std::string s = std::to_string(screens);
    const int width = screen_.width;
    // The string widgets were pushed after the title, so they are the last one or two widgets.
    Widget* lines = &screen_.widgets[screen_.widgets.size() - (screen_.height >= 3 ? 2 : 1)];
    if (screen_.height >= 3) {
        lines[0].text = "Clients: " + c;
        lines[1].text = "Screens: " + s;
    } else if (screen_.height == 2) {
        const std::string candidates[] = {"Clients: " + c + "  Screens: " + s, "Clients:" + c + " Screens:" + s,
                                          "Cli:" + c + " Scr:" + s, "C:" + c + " S:" + s};
        // For 1 client and 3 screens on 16 columns, the forms of 22 and 19 characters are too long
        // and "Cli:1 Scr:3" is chosen.
        lines[0].text = Fitting(candidates, width);
    } else {
        const std::string candidates[] = {std::string(kName) + "  Clients:" + c + " Screens:" + s,
                                          std::string(kName) + " Cli:" + c + " Scr:" + s,
                                          std::string(kName) + " C:" + c + " S:" + s, "C:" + c + " S:" + s};
        // Likewise on one row of 16 columns the forms of 27 and 18 characters are passed over for
        // "lumora C:1 S:3" of 14.
        lines[0].text = Fitting(candidates, width);
    }
    // Counted as drawn only now: when memory ran out halfway, the next call draws again.
    drawn_ = true;
    clients_ = clients;
    screens_ = screens;
}

}  // namespace lumora::server
