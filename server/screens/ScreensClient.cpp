#include "screens/ScreensClient.h"

#include <algorithm>
#include <new>

#include "Server.h"
#include "Switchboard.h"
#include "model/Model.h"
#include "screens/Template.h"

namespace lumora::server::screens {

namespace {

// The client's name, under which its commands stand in the server's menu.
constexpr const char* kCommandsName = "Commands";

// A token of the protocol: in double quotes, with the quote and the
// backslash escaped.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// A letter and a 1-based number: "s1", "c3".
std::string Numbered(char letter, size_t index)
{
    std::string id(1, letter);
    id += std::to_string(index + 1);
    return id;
}
std::string ScreenId(size_t screen) { return Numbered('s', screen); }
std::string WidgetId(size_t row, size_t piece)
{
    std::string id = Numbered('r', row);
    id += Numbered('w', piece);
    return id;
}
std::string CommandId(size_t command) { return Numbered('c', command); }

// A piece of a row as the widget that shows it: its type and its parameters
// (coordinates 1-based).
std::pair<std::string, std::string> WidgetOf(const Piece& piece, size_t row)
{
    const std::string x = std::to_string(piece.column + 1);
    const std::string y = std::to_string(row + 1);
    switch (piece.kind) {
    case Piece::Kind::Bar: return {"hbar", x + " " + y + " " + std::to_string(piece.pixels)};
    case Piece::Kind::Title: return {"title", Quoted(piece.text)};
    case Piece::Kind::Digit: return {"num", x + " " + std::to_string(piece.digit)};
    case Piece::Kind::Text: break;
    }
    return {"string", x + " " + y + " " + Quoted(piece.text)};
}

}  // namespace

// One row of a screen: its template, the handles of its values, and the
// widgets that show it now.
struct ScreensClient::Row {
    const Template* form = nullptr;
    std::vector<int> handles;
    std::vector<Shown> widgets;
};

struct ScreensClient::ScreenState {
    ScreenSpec definition;
    std::vector<Row> rows;
};

ScreensClient::ScreensClient(Server& server, Switchboard& switchboard, const DisplayInfo& display,
                             std::function<void()> wake, std::FILE* err, ValueSourceMaker values)
    : server_(server),
      switchboard_(switchboard),
      display_(display),
      wake_(std::move(wake)),
      err_(err),
      makeValues_(std::move(values)),
      running_(err)
{
}

ScreensClient::~ScreensClient() { Leave(); }

void ScreensClient::Leave()
{
    values_.reset();  // its commands end
    if (id_ == 0) return;
    server_.Disconnect(id_);
    switchboard_.Route(id_, nullptr);
    id_ = 0;
}

bool ScreensClient::Say(const std::string& line)
{
    if (id_ == 0) return false;
    server_.Line(id_, line);
    return true;
}

void ScreensClient::Load(const ScreensFile& file)
{
    Leave();
    screens_.clear();
    commands_ = file.commands;
    fresh_ = true;
    id_ = server_.Connect(false);
    if (id_ == 0) return;
    switchboard_.Route(id_, this);
    values_ = makeValues_(wake_);
    Say("hello");
    Say("client_set -name " + Quoted(kCommandsName));

    // The screens' rows are laid out by Update; here they are made and their
    // values taken into use.
    screens_.reserve(file.screens.size());
    for (size_t i = 0; i < file.screens.size(); ++i) {
        ScreenState& screen = screens_.emplace_back();
        screen.definition = file.screens[i];
        const size_t shown = std::min(screen.definition.rows.size(), static_cast<size_t>(std::max(display_.height, 0)));
        for (size_t r = 0; r < shown; ++r) {
            Row& row = screen.rows.emplace_back();
            row.form = &screen.definition.rows[r];
            for (const sources::Request& request : row.form->Requests()) row.handles.push_back(values_->Use(request));
        }
        const std::string id = ScreenId(i);
        Say("screen_add " + id);
        Say("screen_set " + id + " -name " + Quoted(screen.definition.name) + " -priority " +
            screen.definition.priority + " -duration " +
            std::to_string(screen.definition.durationSeconds * kFramesPerSecond) + " -heartbeat " +
            (screen.definition.heartbeat ? "on" : "off"));
    }
    for (size_t i = 0; i < commands_.size(); ++i)
        Say("menu_add_item \"\" " + CommandId(i) + " action " + Quoted(commands_[i].name));
}

bool ScreensClient::Update(int64_t nowMs)
{
    running_.Reap();
    if (id_ == 0 || values_ == nullptr) return false;
    const bool changed = values_->Update(nowMs);
    if (!changed && !fresh_) return false;
    fresh_ = false;
    bool said = false;
    for (ScreenState& screen : screens_)
        for (size_t r = 0; r < screen.rows.size(); ++r) said = Refresh(screen, r) || said;
    return said;
}

// Lays the row out with its values as they read now and sets what changed:
// the widgets whose parameters changed, new ones added, those no longer
// needed deleted.
bool ScreensClient::Refresh(ScreenState& screen, size_t r)
{
    Row& row = screen.rows[r];
    std::vector<sources::Reading> readings;
    readings.reserve(row.handles.size());
    for (const int handle : row.handles) readings.push_back(values_->Get(handle));
    const std::vector<Piece> pieces = row.form->Layout(display_.width, display_.height, readings);

    const std::string screenId = ScreenId(static_cast<size_t>(&screen - screens_.data()));
    bool said = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto [type, parameters] = WidgetOf(pieces[i], r);
        const std::string widget = screenId + " " + WidgetId(r, i);
        if (i < row.widgets.size() && row.widgets[i].type == type && row.widgets[i].parameters == parameters) continue;
        if (i >= row.widgets.size()) {
            row.widgets.emplace_back();
            Say("widget_add " + widget + " " + type);
        } else if (row.widgets[i].type != type) {
            Say("widget_del " + widget);
            Say("widget_add " + widget + " " + type);
        }
        Say("widget_set " + widget + " " + parameters);
        row.widgets[i] = {std::move(type), std::move(parameters)};
        said = true;
    }
    while (row.widgets.size() > pieces.size()) {
        Say("widget_del " + screenId + " " + WidgetId(r, row.widgets.size() - 1));
        row.widgets.pop_back();
        said = true;
    }
    return said;
}

int64_t ScreensClient::NextUpdateMs(int64_t nowMs) const
{
    return values_ != nullptr ? values_->NextUpdateMs(nowMs) : INT64_MAX;
}

void ScreensClient::Send(int, std::string_view line)
{
    constexpr std::string_view kSelect = "menuevent select ";
    if (line.starts_with(kSelect)) {
        const std::string_view id = line.substr(kSelect.size());
        for (size_t i = 0; i < commands_.size(); ++i)
            if (id == CommandId(i)) running_.Run(commands_[i].name, commands_[i].exec);
        return;
    }
    if (line.starts_with("huh? ") && line != lastRefusal_) {
        // The server refused a line of ours: a value's text or a screen that
        // goes beyond what the server takes. Said once, not every second.
        lastRefusal_ = line;
        std::fprintf(err_, "lumora: the screens file's screens: %.*s\n", static_cast<int>(line.size() - 5),
                     line.data() + 5);
    }
}

}  // namespace lumora::server::screens
