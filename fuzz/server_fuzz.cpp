// The display server driven by several clients at once: connections, lines of
// any bytes (and lines made of the protocol's own words, to reach deep), bye,
// dropped connections, frames, keys and runs of the menu's keys in any order,
// menus built with every item type and option. Every line the server sends is
// one line to a live client; listen and ignore follow the screen shown (the
// server's menu covers them all); menuevents come of keys and menu_goto; the
// shown screen is always whole; the counts agree with the clients.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/Limits.h"
#include "Server.h"

namespace {

using lumora::server::DisplayInfo;
using lumora::server::Priority;
using lumora::server::Screen;
using lumora::server::Server;
using lumora::server::Widget;
using lumora::server::WidgetType;

void Check(bool condition)
{
    if (!condition) std::abort();
}

const char* const kCommands[] = {
    "hello",         "bye",           "client_set",    "noop",       "sleep",          "info",
    "backlight",     "output",        "screen_add",    "screen_del", "screen_set",     "widget_add",
    "widget_del",    "widget_set",    "key_add",       "key_del",    "client_add_key", "client_del_key",
    "menu_add_item", "menu_del_item", "menu_set_item", "menu_goto",  "menu_set_main",
};

const char* const kWords[] = {
    "s",          "t",          "u",          "w",          "f",       "g",          "{}",
    "\"\"",       "-in",        "-name",      "name",       "-wid",    "-hgt",       "-priority",
    "-duration",  "-timeout",   "-heartbeat", "-backlight", "-cursor", "-cursor_x",  "-cursor_y",
    "on",         "off",        "open",       "toggle",     "blink",   "hidden",     "background",
    "info",       "foreground", "alert",      "input",      "string",  "title",      "hbar",
    "vbar",       "pbar",       "icon",       "scroller",   "frame",   "num",        "h",
    "v",          "m",          "HEART_OPEN", "PLAYR",      "0",       "1",          "2",
    "3",          "10",         "-1",         "100000",     "100001",  "2147483648", "{a b}",
    "\"x\\\"y\"", "Up",         "Down",       "Left",       "Right",   "Enter",      "-exclusively",
    "-shared",
};

// The menus' words: item types, options and their values, places.
// clang-format off
const char* const kMenuWords[] = {
    "action", "checkbox", "ring", "slider", "numeric", "alpha", "ip", "menu", "-text", "-is_hidden", "-next", "-prev",
    "_close_", "_quit_", "_none_", "_main_", "-menu_result", "none", "close", "quit", "-value", "-allow_gray", "gray",
    "-strings", "{a\\tb\\tc}", "-mintext", "-maxtext", "-minvalue", "-maxvalue", "-stepsize", "-password_char",
    "-minlength", "-maxlength", "-allow_caps", "-allow_noncaps", "-allow_numbers", "-allowed_extra", "-v6", "true",
    "false", "-parent", "10.0.0.1", "::1", "-5",
};
// clang-format on

const char* const kKeys[] = {"Up", "Down", "Left", "Right", "Enter", "Escape", "s", "w"};

// Watches what the server sends.
class CheckingSink : public lumora::server::Sink {
public:
    void Send(int client, std::string_view line) override
    {
        Check(live.count(client) == 1);
        Check(!line.empty());
        Check(line.find('\n') == std::string_view::npos && line.find('\r') == std::string_view::npos);
        if (line.starts_with("listen ")) {
            Check(!listening);
            listening = Listening{client, std::string(line.substr(7))};
        } else if (line.starts_with("ignore ")) {
            Check(listening && listening->client == client && listening->screen == line.substr(7));
            listening.reset();
        } else if (line.starts_with("key ")) {
            Check(line.substr(4) == pressed);
        } else if (line.starts_with("menuevent ")) {
            // Only a key sets off a menuevent, or a client's menu_goto (enter and leave).
            Check(!pressed.empty() || line.find(" enter ") != std::string_view::npos ||
                  line.find(" leave ") != std::string_view::npos);
        }
    }
    void Hangup(int client) override
    {
        Check(live.erase(client) == 1);
        Gone(client);
    }
    void Gone(int client)
    {
        if (listening && listening->client == client) listening.reset();
    }

    struct Listening {
        int client;
        std::string screen;
    };
    std::set<int> live;
    std::optional<Listening> listening;  // the client screen that was last announced
    std::string pressed;
};

// The shown screen is one a renderer can draw.
void CheckShown(const Server& server, const CheckingSink& sink)
{
    const Screen& shown = server.Shown();
    Check(shown.width >= 1 && shown.width <= lumora::server::kMaxScreenSize);
    Check(shown.height >= 1 && shown.height <= lumora::server::kMaxScreenSize);
    Check(shown.duration >= 1);
    Check(shown.widgets.size() <= lumora::server::kMaxWidgetsPerScreen);
    if (shown.id == "_menu_") {
        // The server's menu covers every client screen.
        Check(!sink.listening && shown.priority == Priority::Input);
        Check(!server.State().heartbeat && server.Backlight());
        std::set<std::string> ids;
        for (const Widget& w : shown.widgets) Check(ids.insert(w.id).second);
        return;
    }
    if (shown.id == "_server_") {
        Check(!sink.listening);
        Check(!server.State().heartbeat && server.Backlight());
        return;
    }
    Check(shown.priority != Priority::Hidden);
    Check(sink.listening && sink.listening->screen == shown.id);
    std::set<std::string> ids;
    std::set<std::string> frames;
    for (const Widget& w : shown.widgets) {
        Check(ids.insert(w.id).second);
        // A widget in a frame comes after the frame.
        Check(w.frame.empty() || frames.count(w.frame) == 1);
        if (w.type == WidgetType::Frame) frames.insert(w.id);
        Check(w.promille >= 0 && w.promille <= 1000);
        Check(w.digit >= 0 && w.digit <= 10);
    }
}

std::string MadeLine(FuzzedDataProvider& data)
{
    if (data.ConsumeBool()) return data.ConsumeRandomLengthString(300);
    std::string line = data.PickValueInArray(kCommands);
    const int words = data.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < words; ++i) {
        line += data.ConsumeBool() ? " " : "\t";
        switch (data.ConsumeIntegralInRange(0, 2)) {
        case 0: line += data.PickValueInArray(kWords); break;
        case 1: line += data.PickValueInArray(kMenuWords); break;
        default: line += data.ConsumeRandomLengthString(12); break;
        }
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    DisplayInfo display;
    display.width = data.ConsumeIntegralInRange(1, 40);
    display.height = data.ConsumeIntegralInRange(1, 4);
    display.outputs = data.ConsumeIntegralInRange(0, 40);
    display.description = "fuzz display";
    CheckingSink sink;
    Server server(display, sink);
    std::vector<int> clients;  // in the order they connected, the gone ones too

    auto pick = [&]() {
        return clients.empty() ? 0 : clients[data.ConsumeIntegralInRange<size_t>(0, clients.size() - 1)];
    };
    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange(0, 9)) {
        case 0:
            if (clients.size() < 6) {
                const int id = server.Connect();
                Check(id > 0 && sink.live.count(id) == 0);
                for (int known : clients) Check(known != id);
                clients.push_back(id);
                sink.live.insert(id);
            }
            break;
        case 1: {
            // Whatever the server says while the client leaves is for the others.
            const int id = pick();
            sink.live.erase(id);
            sink.Gone(id);
            server.Disconnect(id);
            break;
        }
        case 2: server.Line(pick(), "hello"); break;
        case 3: server.Line(pick(), "bye"); break;
        case 4: {
            const int frames = data.ConsumeIntegralInRange(1, 40);
            for (int i = 0; i < frames; ++i) {
                server.Tick();
                CheckShown(server, sink);
            }
            break;
        }
        case 5:
            sink.pressed =
                data.ConsumeBool() ? std::string(data.PickValueInArray(kKeys)) : data.ConsumeRandomLengthString(8);
            server.Key(sink.pressed);
            sink.pressed.clear();
            break;
        case 6: {
            // A person at the keypad: a run of the menu's keys.
            const int presses = data.ConsumeIntegralInRange(1, 8);
            for (int i = 0; i < presses; ++i) {
                sink.pressed = data.PickValueInArray(kKeys);
                server.Key(sink.pressed);
                sink.pressed.clear();
                CheckShown(server, sink);
            }
            break;
        }
        default: server.Line(pick(), MadeLine(data)); break;
        }
        Check(server.ClientCount() == sink.live.size());
        Check(server.ScreenCount() <= sink.live.size() * lumora::server::kMaxScreensPerClient);
        const int outputs = server.Outputs();
        Check(outputs >= -1);
        Check(display.outputs > 0 || outputs == -1);
        CheckShown(server, sink);
    }
    return 0;
}
