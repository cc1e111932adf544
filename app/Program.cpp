#include "Program.h"

#include <cstdlib>
#include <string>

#include "Actions.h"
#include "DefaultScreens.h"
#include "Display.h"
#include "loop/Serve.h"
#include "screens/ScreensFile.h"

namespace lumora::app {

namespace {

// What a positioning costs on each driver's wire, in cells: heron's set
// position is 4 bytes (FE 47 col row), kestrel's 3 (11 col row), plover's 2
// (10 pos), wren's one transfer (set DDRAM address). plover's Futaba display
// shows no custom characters. Other drivers (a window, LCDriver) take the
// default: no cost counted in bytes, custom characters shown.
server::DisplayTraits TraitsOf(const std::string& driver)
{
    server::DisplayTraits traits;
    if (driver == "heron") traits.positionCost = 4;
    if (driver == "kestrel") traits.positionCost = 3;
    if (driver == "plover") traits = {.customChars = false, .positionCost = 2};
    if (driver == "wren") traits.positionCost = 1;
    // The measure the server's own savings are compared with (bench/serve-bytes.sh).
    const char* whole = std::getenv("LUMORA_SERVE_WHOLE_FRAMES");
    traits.wholeFrames = whole != nullptr && std::string(whole) == "1";
    return traits;
}

// The program's part of the server's loop: the emulated display and the
// driver's port, and the terminal drawing.
class Upkeep final : public server::DisplayUpkeep {
public:
    // address is where the server listens (empty: nowhere), screens the
    // screens file it shows (empty: none).
    Upkeep(Display& display, std::string address, std::string screens, std::FILE* out)
        : display_(display), address_(std::move(address)), screens_(std::move(screens)), out_(out)
    {
    }
    void Tick() override
    {
        WaitMs(0);  // a display window is served too
        display_.Tick();
    }
    void Refresh() override { display_.Refresh(); }
    // A display window (mirage) answers a person's moves and clicks at once.
    int StepMs(bool readsKeys) const override
    {
        return display_.DriverName() == "mirage" ? 10 : DisplayUpkeep::StepMs(readsKeys);
    }

    void Serving() override
    {
        if (!screens_.empty()) std::fprintf(out_, "lumora: showing the screens of %s\n", screens_.c_str());
        if (!address_.empty())
            std::fprintf(out_, "lumora: serving LCDproc clients on %s\n", address_.c_str());
        else
            std::fprintf(out_, "lumora: serving no clients (--listen off)\n");
        std::fflush(out_);
    }

private:
    Display& display_;
    std::string address_;
    std::string screens_;
    std::FILE* out_;
};

// Whether the actions leave a marquee running: one started and not stopped
// after it.
bool LeavesMarqueeRunning(const std::vector<Action>& actions)
{
    bool running = false;
    for (const Action& action : actions) {
        if (action.kind == Action::Kind::Marquee) running = true;
        if (action.kind == Action::Kind::Unmarquee) running = false;
    }
    return running;
}

// screensPath is the screens file read (empty: none), its screens in screens.
int ServeClients(Display& display, const Options& options, server::Connections& connections,
                 const std::string& screensPath, server::screens::ScreensFile screens, server::StopRequests& stop,
                 std::FILE* out, std::FILE* err)
{
    server::ServeSettings settings;
    if (!screensPath.empty()) {
        settings.screensPath = screensPath;
        settings.screens = std::move(screens);
    }
    settings.traits = TraitsOf(display.DriverName());
    for (const KeyBinding& key : options.keys) settings.keys.Bind(key.byte, key.name);
    settings.description = "lumora " LUMORA_VERSION ": " + display.DriverName() +
                           (options.model ? " " + *options.model : "") + ", " + display.Geometry();
    Upkeep upkeep(display, connections.Address(), screensPath, out);
    return server::Serve(display.Device(), connections, settings, upkeep, stop, err);
}

}  // namespace

int RunProgram(const Options& options, std::FILE* out, std::FILE* err)
{
    // A person's Ctrl+C or SIGTERM, from here on, ends the run in order: the
    // display's opening finishes, what follows is skipped, and the display is
    // closed with its own sequence and its settings saved. Made first, so
    // that it is the last to go (a closing console waits for it).
    server::StopRequests stop;
    Display display(options, out, err);
    if (int status = display.Prepare(); status != 0) return status;
    if (int status = CheckActions(display, options.actions); status != 0) return status;

    // The screens file is found and read, and the server listens, before the
    // display opens: a file that is not there or does not read well, or an
    // address that cannot be had, ends the run with nothing sent to the
    // display.
    std::string screensPath;
    server::screens::ScreensFile screens;
    if (std::string error;
        options.screens && (!ResolveScreensFile(*options.screens, DefaultScreensPlaces(), screensPath, error) ||
                            !server::screens::ReadScreensFile(screensPath, screens, error)))
        return display.Fail(2, error);
    const bool serves = options.actions.back().kind == Action::Kind::Serve;
    server::Connections connections;
    if (const ListenAddress address = options.listen.value_or(ListenAddress{}); serves && !address.off) {
        std::string error;
        if (!connections.Listen(address.host, address.port, error)) return display.Fail(1, error);
    }

    if (stop.Requested()) return stop.InterruptedStatus();  // nothing has reached the display
    if (int status = display.Open(); status != 0) return status;
    int status = RunActions(display, options.actions, stop, out);
    // The server draws every cell of the display: a marquee the actions
    // started would go on moving over its screens.
    if (status == 0 && serves && LeavesMarqueeRunning(options.actions)) display.Device().StopMarquee();
    if (status == 0 && serves && display.Device().IsOpen() && !stop.Requested())
        status = ServeClients(display, options, connections, screensPath, std::move(screens), stop, out, err);
    return display.Finish(status);
}

}  // namespace lumora::app
