#include "Actions.h"

#include <string>

#include "DlPortIO.h"

namespace lumora::app {

namespace {

// The program's loop looks at the display this often while it waits: keys and
// marquee steps are seen within 10 ms, well under what a person notices.
constexpr int kLoopStepMs = 10;

std::string Printable(const std::string& event)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : event) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

class Runner {
public:
    Runner(Display& display, const server::StopRequests& stop, std::FILE* out)
        : display_(display), d_(display.Device()), stop_(stop), out_(out)
    {
    }

    int Perform(const Action& action)
    {
        using K = Action::Kind;
        bool ok = true;
        switch (action.kind) {
        case K::Clear: ok = d_.ClearText(); break;
        case K::Write:
            ok = d_.WriteText(action.row, action.column, action.text.data(), static_cast<int>(action.text.size()));
            break;
        case K::Char: ok = d_.DefineCustomChar(action.index, action.bitmap.data()); break;
        case K::Marquee:
            ok = d_.StartMarquee(action.row, action.shift, action.ms, action.text.data(),
                                 static_cast<int>(action.text.size()));
            break;
        case K::Unmarquee: ok = d_.StopMarquee(); break;
        case K::Gpo: ok = d_.SetOutput(action.index, action.on ? 1 : 0); break;
        case K::Wait: ok = Keep(action.ms, false); break;
        case K::Input:
            if (!d_.StartInput()) return display_.Fail(1, "input: " + std::string(d_.GetLastError()));
            ok = Keep(action.ms, true);
            d_.StopInput();
            break;
        case K::Info: PrintInfo(); break;
        case K::Serve: break;  // the display server runs the display, not this list
        }
        if (stop_.Requested()) return stop_.InterruptedStatus();  // a wait cut short
        return ok ? 0 : display_.Fail(1, "action '" + action.word + "': " + d_.GetLastError());
    }

private:
    // Keeps the display running for ms milliseconds, or until a person asks
    // the program to stop: the marquee moves, input arrives, and with
    // printEvents each event is printed as it comes. True: a wait that the
    // port's failure or a stop request ended is no failure of its own.
    bool Keep(int ms, bool printEvents)
    {
        const int64_t end = DisplayDevice::MonotonicMs() + ms;
        for (;;) {
            display_.Tick();
            if (d_.GetPortFailure() != nullptr) return true;
            char event[256];
            while (NextEvent(event, sizeof event))
                if (printEvents) std::fprintf(out_, "event \"%s\"\n", Printable(event).c_str());
            std::fflush(out_);
            display_.Refresh();
            const int64_t left = end - DisplayDevice::MonotonicMs();
            if (left <= 0 || !d_.IsOpen() || stop_.Requested()) return true;
            WaitMs(static_cast<int>(left < kLoopStepMs ? left : kLoopStepMs));
        }
    }

    void PrintInfo()
    {
        auto yesNo = [](int v) { return v ? "yes" : "no"; };
        std::fprintf(out_, "driver: %s\n", display_.DriverPath().c_str());
        std::fprintf(out_, "display: %d columns x %d rows\n", d_.GetWidth(), d_.GetHeight());
        if (*d_.GetPortName() == '\0')
            std::fprintf(out_, "port: none\n");
        else if (d_.GetPortType() == DisplayPortParallel)
            std::fprintf(out_, "port: %s (parallel)\n", d_.GetPortName());
        else
            std::fprintf(out_, "port: %s at %d bit/s\n", d_.GetPortName(), d_.GetBaudRate());
        if (d_.GetPortType() == DisplayPortParallel) {
            // Parallel ports are written through DlPortIO, which a person
            // switches on for real hardware.
            char writes[256] = {};
            DlPortDescribeHardware(writes, sizeof writes);
            std::fprintf(out_, "port writes: %s\n", writes);
        }
        std::fprintf(out_, "size can be set: %s\n", yesNo(d_.HasSetSize()));
        std::fprintf(out_, "contrast: %s\n",
                     d_.HasContrast() ? std::to_string(d_.GetContrast()).append("%").c_str() : "no");
        std::fprintf(out_, "brightness: %s\n",
                     d_.HasBrightness() ? std::to_string(d_.GetBrightness()).append("%").c_str() : "no");
        std::fprintf(out_, "backlight: %s\n", yesNo(d_.HasBacklight()));
        std::fprintf(out_, "keypad: %s\n", yesNo(d_.HasKeypad()));
        std::fprintf(out_, "outputs: %d\n", d_.GetOutputCount());
        char where[512] = {};
        DescribeSettingsLocation(where, sizeof where);
        std::fprintf(out_, "settings: %s\n", where);
        std::fflush(out_);
    }

    Display& display_;
    DisplayDevice& d_;
    const server::StopRequests& stop_;
    std::FILE* out_;
};

}  // namespace

int CheckActions(Display& display, const std::vector<Action>& actions)
{
    DisplayDevice& d = display.Device();
    const int width = d.GetWidth();
    const int height = d.GetHeight();
    for (const Action& action : actions) {
        const std::string where = "action '" + action.word + "': ";
        const bool hasRow = action.kind == Action::Kind::Write || action.kind == Action::Kind::Marquee;
        if (hasRow && action.row >= height)
            return display.Fail(2, where + "row " + std::to_string(action.row) + " is past the last row of a " +
                                       display.Geometry() + " display");
        if (action.kind == Action::Kind::Write && action.column >= width)
            return display.Fail(2, where + "column " + std::to_string(action.column) +
                                       " is past the last column of a " + display.Geometry() + " display");
        if (action.kind == Action::Kind::Gpo) {
            const int outputs = d.GetOutputCount();
            if (action.index > outputs)
                return display.Fail(2, where + "this display has " + std::to_string(outputs) +
                                           " general-purpose output" + (outputs == 1 ? "" : "s"));
        }
    }
    return 0;
}

int RunActions(Display& display, const std::vector<Action>& actions, const server::StopRequests& stop, std::FILE* out)
{
    Runner runner(display, stop, out);
    for (const Action& action : actions) {
        // A person's stop ends the list; one that comes before the server
        // started stops the server, as it would have once it serves.
        if (stop.Requested()) return action.kind == Action::Kind::Serve ? 0 : stop.InterruptedStatus();
        // A display window is served between actions too; once its user
        // has closed it, nothing more is shown.
        WaitMs(0);
        if (!display.Device().IsOpen()) break;
        int status = runner.Perform(action);
        if (status == 0) status = display.CheckPort();
        if (status != 0) return status;
        display.Refresh();
    }
    return 0;
}

}  // namespace lumora::app
