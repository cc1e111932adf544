// lumora serve end to end: the program serving LCDproc clients (Debian's
// lcdproc client, and the test's own over a socket) on a display that the test
// plays on a pty or that the program emulates, stopped as a person stops it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "CrystalfontzEmulator.h"
#include "MatrixOrbitalEmulator.h"
#include "TerminalView.h"
#include "support/ExampleScreens.h"
#include "support/PosixSupport.h"

namespace lumora::test {
namespace {

const std::string kBar = "\xE2\x94\x82";  // the sides of a drawn display
const std::string kClosingHeron = "FE 58 FE 46";
const char* const kLcdproc = "/usr/bin/lcdproc";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line still being written
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The rows of the last whole display drawn among lines (a terminal view's
// frames), without their sides.
std::vector<std::string> LastRows(const std::vector<std::string>& lines)
{
    std::vector<std::string> rows;
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i].rfind("\xE2\x94\x94", 0) != 0) continue;  // the bottom corner
        size_t top = i;
        while (top > 0 && lines[top - 1].rfind(kBar, 0) == 0) --top;
        for (size_t r = top; r < i; ++r)
            rows.push_back(lines[r].substr(kBar.size(), lines[r].size() - 2 * kBar.size()));
        return rows;
    }
    return rows;
}

// Whether a row shows a custom character: the circled digits heron's
// emulator draws them as, or the shades of the others.
bool ShowsCustomCharacter(const std::string& row)
{
    for (const char* glyph :
         {"\xE2\x93\xAA", "\xE2\x91\xA0", "\xE2\x91\xA1", "\xE2\x91\xA2", "\xE2\x91\xA3", "\xE2\x91\xA4",
          "\xE2\x91\xA5", "\xE2\x91\xA6", "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x96\x88"})
        if (row.find(glyph) != std::string::npos) return true;
    return false;
}

// A display served by the program, as the test sees it: an emulator fed
// with what reached the pty, or the program's own drawing of its emulated
// display (--port sim) on its standard output.
struct ServedDisplay {
    std::vector<std::string> options;  // "PTY" stands for the pty's name
    std::function<std::unique_ptr<sim::Emulator>()> emulator;
    std::string closing;  // what the driver sends last, in hex
};

const ServedDisplay kHeron = {{"--driver", "heron", "--model", "LK204", "--port", "PTY"},
                              [] { return std::make_unique<sim::MatrixOrbitalEmulator>("LK204", 20, 4); },
                              kClosingHeron};
// kestrel's closing sends nothing: the port is let go.
const ServedDisplay kKestrel = {{"--driver", "kestrel", "--model", "634SG", "--port", "PTY"},
                                [] { return std::make_unique<sim::CrystalfontzEmulator>("634SG", 20, 4); },
                                ""};
const ServedDisplay kWren = {{"--driver", "wren", "--size", "20x4", "--port", "sim", "--profile", "wren-serve",
                              "--setting", "ParallelStrobeDelay=0", "--setting", "ParallelCommandDelay=0"},
                             nullptr,
                             ""};

// The program's arguments for a served display, and what it shows as time goes.
class DisplayWatch {
public:
    DisplayWatch(const ServedDisplay& display, Pty& pty)
    {
        args_ = display.options;
        for (std::string& word : args_)
            if (word == "PTY") word = pty.Name();
        onPty_ = display.emulator != nullptr;
        if (onPty_) emulator_ = display.emulator();
    }
    std::vector<std::string> Args(const std::vector<std::string>& serve) const
    {
        std::vector<std::string> args = args_;
        args.insert(args.end(), serve.begin(), serve.end());
        return args;
    }
    bool OnPty() const { return onPty_; }

    // The rows the display shows now.
    std::vector<std::string> Rows(BackgroundProgram& program)
    {
        if (!onPty_) return LastRows(Lines(program.SoFar().out));
        const Bytes& wire = program.Collected().wire;
        emulator_->Receive(wire.data() + fed_, wire.size() - fed_);
        fed_ = wire.size();
        return LastRows(sim::DrawFrame(*emulator_, ""));
    }

    // The rows when they are a picture other than the last one looked at,
    // which is then kept in History() for a failure's message; else nothing.
    std::optional<std::vector<std::string>> NewRows(BackgroundProgram& program)
    {
        std::vector<std::string> rows = Rows(program);
        if (rows.size() != 4 || rows == last_) return std::nullopt;
        last_ = rows;
        if (history_.size() < 20000)
            for (const std::string& row : rows) history_ += row + "\n";
        return rows;
    }
    const std::string& History() const { return history_; }

private:
    std::vector<std::string> last_;
    std::string history_;
    std::vector<std::string> args_;
    bool onPty_ = false;
    std::unique_ptr<sim::Emulator> emulator_;
    size_t fed_ = 0;
};

// Debian's lcdproc client with the screens given, on a configuration of its own.
class LcdprocClient {
public:
    LcdprocClient(int port, const std::vector<std::string>& screens, const std::vector<std::string>& letters)
    {
        char directory[] = "/tmp/lumora-lcdproc-XXXXXX";
        EXPECT_NE(mkdtemp(directory), nullptr);
        directory_ = directory;
        WriteLcdprocConfig(directory_ + "/lcdproc.conf", screens);
        std::vector<std::string> args = {"-f",        "-c", directory_ + "/lcdproc.conf", "-s",
                                         "127.0.0.1", "-p", std::to_string(port)};
        args.insert(args.end(), letters.begin(), letters.end());
        program_ = std::make_unique<BackgroundProgram>(args, nullptr, "", kLcdproc);
    }
    ~LcdprocClient()
    {
        program_.reset();
        std::filesystem::remove_all(directory_);
    }

private:
    std::string directory_;
    std::unique_ptr<BackgroundProgram> program_;
};

// Keeps a core busy while it lives, so that the CPU screen's bar has
// something to show on a machine that is otherwise idle.
class BusyCore {
public:
    BusyCore()
        : thread_([this] {
              volatile unsigned long spins = 0;
              while (!stop_) spins = spins + 1;
          })
    {
    }
    ~BusyCore()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---- Real clients ----------------------------------------------------------------

// lcdproc's CPU, memory and uptime screens: each is shown with its labels in
// turn, the CPU screen's bar is drawn with custom characters and moves, and
// SIGTERM ends the server in order.
void ExpectLcdprocScreensInTurn(const ServedDisplay& display)
{
    if (access(kLcdproc, X_OK) != 0) GTEST_SKIP() << kLcdproc << " is not installed (make deps-clients)";
    // What each screen shows: its title, and labels on the rows below.
    const std::map<std::string, std::vector<std::string>> kScreens = {
        {"CPU", {"Usr", "Nice", "Sys", "Idle"}},
        {"MEM", {"Totl", "Free"}},
        {"UPTIME", {"days", "Linux"}},
    };
    Pty pty;
    DisplayWatch watch(display, pty);
    ServingProgram program(watch.Args({"serve", "--listen", "127.0.0.1:0"}), watch.OnPty() ? &pty : nullptr);
    ASSERT_NE(program.Port(), 0) << program.SoFar().err;
    LcdprocClient client(program.Port(), {"CPU", "Memory", "Uptime"}, {"C", "M", "U"});
    std::optional<BusyCore> busy;
    busy.emplace();

    std::set<std::string> seen;     // the screens seen with their labels
    std::set<std::string> cpuBars;  // the CPU bar's row, each way it was drawn
    program.WaitFor([&] {
        const std::optional<std::vector<std::string>> shown = watch.NewRows(program);
        if (!shown) return false;
        const std::vector<std::string>& rows = *shown;
        for (const auto& [title, labels] : kScreens) {
            if (rows[0].find(title) == std::string::npos) continue;
            bool labelled = true;
            for (const std::string& label : labels)
                labelled = labelled && (rows[1] + rows[2] + rows[3]).find(label) != std::string::npos;
            if (labelled) seen.insert(title);
            // The bar between "0%" and "100%" on the last row.
            if (title == "CPU" && ShowsCustomCharacter(rows[3].substr(0, rows[3].rfind("100%"))))
                cpuBars.insert(rows[3]);
        }
        if (cpuBars.size() >= 2) busy.reset();
        return seen.size() == kScreens.size() && cpuBars.size() >= 2;
    });
    // One screen at a time: all three seen means they took turns.
    EXPECT_EQ(seen.size(), kScreens.size()) << watch.History();
    EXPECT_GE(cpuBars.size(), 2u) << "the CPU bar was not drawn, or never moved\n" << watch.History();

    const ProgramRun run = program.Stop(SIGTERM);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    if (watch.OnPty()) {
        const std::string wire = Hex(run.wire);
        EXPECT_EQ(wire.substr(wire.size() - display.closing.size()), display.closing);
    }
}

// One test a display, so that they can run side by side.
TEST(ServeLcdproc, ShowsTheClientsScreensInTurnOnAMatrixOrbital) { ExpectLcdprocScreensInTurn(kHeron); }
TEST(ServeLcdproc, ShowsTheClientsScreensInTurnOnACrystalfontz) { ExpectLcdprocScreensInTurn(kKestrel); }
TEST(ServeLcdproc, ShowsTheClientsScreensInTurnOnAnHD44780) { ExpectLcdprocScreensInTurn(kWren); }

// ---- The test's own clients ----------------------------------------------------

// The next line for the client, the program's line drained meanwhile.
std::optional<std::string> NextLine(BackgroundProgram& program, ClientSocket& client)
{
    std::optional<std::string> line;
    program.WaitFor([&] {
        if (!(line = client.NextLine())) client.Receive();
        return line.has_value() || client.Closed();
    });
    return line ? line : client.NextLine();
}

// Sends the commands and reads until the line expected has come and every
// reply has been read (the info line, asked last, is the last reply),
// expecting nothing but success besides.
void SayUntil(BackgroundProgram& program, ClientSocket& client, const std::string& commands, const std::string& until)
{
    client.Send(commands);
    bool came = false;
    for (;;) {
        const std::optional<std::string> line = NextLine(program, client);
        ASSERT_TRUE(line) << "no '" << until << "'";
        if (line->rfind("lumora ", 0) == 0) return;  // the info line
        if (*line == until) {
            ASSERT_FALSE(came) << *line;
            came = true;
            client.Send("info\n");
            continue;
        }
        ASSERT_TRUE(*line == "success" || line->rfind("connect LCDproc", 0) == 0) << *line;
    }
}

// The keypad's bytes (the test plays a heron LK204) reach the client that
// reserved their keys, by the key map and the --key bindings; Left and Right,
// when nobody reserved them, step through the screens.
TEST(ServeKeys, ReachTheClientThatReservedThemOrStepThroughTheScreens)
{
    Pty pty;
    ServingProgram program({"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "serve", "--listen",
                            "127.0.0.1:0", "--key", "A=Select", "--key", "0x47=Up"},
                           &pty);
    ASSERT_NE(program.Port(), 0) << program.SoFar().err;
    ClientSocket client(program.Port());
    ASSERT_TRUE(client.Connected());
    // Two screens that stay until a key moves them on.
    SayUntil(program, client,
             "hello\nscreen_add one\nscreen_set one -duration 100000\nscreen_add two\n"
             "screen_set two -duration 100000\nclient_add_key Select Up Down\nkey_add one Enter\n",
             "listen one");
    const struct {
        unsigned char byte;
        std::vector<std::string> lines;  // what the client hears, in order
    } presses[] = {
        {'A', {"key Select"}},                // bound with --key A=Select
        {'G', {"key Up"}},                    // bound with --key 0x47=Up
        {'B', {"key Down"}},                  // B is Down unless bound otherwise
        {'E', {"key Enter"}},                 // the shown screen's own key
        {'D', {"ignore one", "listen two"}},  // Right, reserved by nobody
        {'E', {}},                            // Enter is screen one's: nothing now
        {'F', {"ignore two"}},                // Escape: the server's menu covers the screen
        {'F', {"listen two"}},                // and Escape again closes it
        {'C', {"ignore two", "listen one"}},  // Left, back again
        {'E', {"key Enter"}},
    };
    for (const auto& press : presses) {
        pty.Send({press.byte});
        for (const std::string& expected : press.lines) {
            const std::optional<std::string> line = NextLine(program, client);
            ASSERT_TRUE(line) << "pressed " << press.byte << ", expected " << expected;
            EXPECT_EQ(*line, expected) << "pressed " << press.byte;
        }
    }
    EXPECT_EQ(program.Stop(SIGTERM).status, 0);
}

// A display slower than the frames (wren waiting 10 ms after each transfer,
// a marquee moving every cell of a row each frame): clients are still served.
TEST(ServeSlowDisplay, ClientsAreAnsweredWhileEachFrameTakesLongerThanItsTurn)
{
    ServingProgram program({"--driver", "wren", "--size", "20x4", "--port", "sim", "--profile", "wren-slow",
                            "--setting", "ParallelCommandDelay=10", "serve", "--listen", "127.0.0.1:0"});
    ASSERT_NE(program.Port(), 0) << program.SoFar().err;
    ClientSocket client(program.Port());
    SayUntil(program, client,
             "hello\nscreen_add s\nwidget_add s w scroller\n"
             "widget_set s w 1 1 20 1 m 1 {The quick brown fox jumps over the lazy dog}\n",
             "listen s");
    for (int i = 0; i < 3; ++i) {
        client.Send("noop\n");
        EXPECT_EQ(NextLine(program, client).value_or("(none)"), "success");
    }
    EXPECT_EQ(program.Stop(SIGTERM).status, 0);
}

// ---- Stopping --------------------------------------------------------------------

std::string ProfilePath(const std::string& profile)
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/lumora/" + profile + ".conf";
}

// A person stops the server at once, or while a client's screen shows (and
// the terminal it ran in may go away): the display closes with its own
// sequence and the settings are saved.
TEST(ServeStop, SigtermAndSigintCloseTheDisplayAndSaveTheSettings)
{
    const struct {
        int signal;
        bool withClient;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}};
    for (const auto& c : cases) {
        const std::string profile = "serve-stop-" + std::to_string(c.signal) + (c.withClient ? "-client" : "");
        SCOPED_TRACE(profile);
        std::filesystem::remove(ProfilePath(profile));
        Pty pty;
        ServingProgram program({"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "--profile", profile,
                                "serve", "--listen", "127.0.0.1:0"},
                               &pty);
        ASSERT_NE(program.Port(), 0) << program.SoFar().err;
        std::unique_ptr<ClientSocket> client;
        if (c.withClient) {
            client = std::make_unique<ClientSocket>(program.Port());
            SayUntil(program, *client, "hello\nscreen_add s\nwidget_add s w string\nwidget_set s w 1 2 {Going}\n",
                     "listen s");
        }
        // Right after it said it serves, or once the client's screen is up.
        const ProgramRun run = program.Stop(c.signal);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string wire = Hex(run.wire);
        EXPECT_EQ(wire.substr(wire.size() - kClosingHeron.size()), kClosingHeron) << wire;
        EXPECT_NE(ReadFile(ProfilePath(profile)).find("DebounceTime = 52"), std::string::npos);
        if (client) {
            EXPECT_EQ(client->WaitLine(), std::nullopt);
            EXPECT_TRUE(client->Closed());
        }
    }
}

// Whether process pid has path open.
bool HasOpen(pid_t pid, const std::string& path)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
    return false;
}

// A person's stop before the server serves: during kestrel's opening (it
// waits 1.5 s for its module once the port is open) the opening finishes and
// the server never starts; during the actions before it (a wait) the rest is
// skipped, with the status a shell gives a run the signal cut short. Either
// way the display is closed with its own sequence and the settings saved.
TEST(ServeStop, AStopBeforeServingClosesTheDisplayInOrder)
{
    const struct {
        std::string name;
        std::vector<std::string> args;  // "PTY" stands for the pty's name
        int signal;
        int status;
        std::string closing;  // what the display gets last
        bool saves;           // whether the driver has settings to save (heron's keypad's)
    } cases[] = {
        // The opening's last byte is its clear; kestrel sends nothing to close.
        {"kestrel opening",
         {"--driver", "kestrel", "--model", "634SG", "--port", "PTY", "serve", "--listen", "127.0.0.1:0"}, SIGINT, 0,
         "0C", false},
        {"heron waiting, Ctrl+C",
         {"--driver", "heron", "--model", "LK204", "--port", "PTY", "write", "0", "0", "Hi", "wait", "20000", "serve"},
         SIGINT, 130, kClosingHeron, true},
        {"heron waiting, SIGTERM",
         {"--driver", "heron", "--model", "LK204", "--port", "PTY", "write", "0", "0", "Hi", "wait", "20000"},
         SIGTERM, 143, kClosingHeron, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string profile = "stop-early-" + std::to_string(&c - cases);
        std::filesystem::remove(ProfilePath(profile));
        Pty pty;
        std::vector<std::string> args = {"--profile", profile};
        for (const std::string& word : c.args) args.push_back(word == "PTY" ? pty.Name() : word);
        BackgroundProgram program(args, &pty);
        if (c.status == 0)  // once the port is open, and so the opening under way
            ASSERT_TRUE(program.WaitFor([&] { return HasOpen(program.Pid(), "/dev/" + pty.Name()); }));
        else
            ASSERT_TRUE(
                program.WaitFor([&] { return Hex(program.Collected().wire).find("48 69") != std::string::npos; }));
        program.Signal(c.signal);
        const ProgramRun run = program.Finish();
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.find("serving"), std::string::npos) << run.out;
        const std::string wire = Hex(run.wire);
        EXPECT_EQ(wire.substr(wire.size() - std::min(wire.size(), c.closing.size())), c.closing) << wire;
        if (c.saves) {
            EXPECT_NE(ReadFile(ProfilePath(profile)).find("DebounceTime = 52"), std::string::npos)
                << "the settings were not saved";
        }
    }
}

// An address the server cannot have is refused before the display is opened.
TEST(ServeStop, AnAddressThatCannotBeHadIsSaidInOneLineAndNothingIsSent)
{
    // A port of this machine that another program listens on.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t size = sizeof address;
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string taken = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    const struct {
        std::string listen;
        std::string says;
    } cases[] = {
        {taken, "lumora: cannot listen on " + taken + ": Address already in use"},
        // An address of no interface here (TEST-NET-1).
        {"192.0.2.1:0", "lumora: cannot listen on 192.0.2.1:0: "},
    };
    for (const auto& c : cases) {
        Pty pty;
        const ProgramRun run = RunProgram(
            {"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "serve", "--listen", c.listen}, &pty);
        EXPECT_EQ(run.status, 1) << c.listen;
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(Hex(run.wire), "") << c.listen;
        EXPECT_EQ(run.out, "") << c.listen;
    }
    close(holder);
}

// ---- Unplugged and plugged in again ------------------------------------------------

// A display on a USB adapter, named by a link under /dev as udev makes it:
// unplugged while the server serves Debian's lcdproc client and a client of
// the test's own (the line goes, and the link with it), and plugged in again
// as another device at the same name. The server says each once, goes on
// serving both clients meanwhile, and gives the display it gets back the
// whole frame: text, the bar's custom characters, the outputs. Then the
// lcdproc client's screen shows on it: that client never noticed.
TEST(ServeReplug, TheDisplayComesBackWithTheWholeFrameAndEveryClientStillServed)
{
    if (access(kLcdproc, X_OK) != 0) GTEST_SKIP() << kLcdproc << " is not installed (make deps-clients)";
    const struct {
        const char* driver;
        const char* model;
        std::function<std::unique_ptr<sim::Emulator>()> emulator;
        // Whether the emulated display holds a pattern for custom character slot.
        std::function<bool(const sim::Emulator&, int slot)> defines;
        int firstCustom;  // the code of custom character 0 on the display
        bool outputs;     // heron's LK204 has outputs; kestrel's 634 none
    } cases[] = {
        {"heron", "LK204", [] { return std::make_unique<sim::MatrixOrbitalEmulator>("LK204", 20, 4); },
         [](const sim::Emulator& e, int slot) {
             return static_cast<const sim::MatrixOrbitalEmulator&>(e).CustomChar(slot).has_value();
         },
         0, true},
        {"kestrel", "634SG", [] { return std::make_unique<sim::CrystalfontzEmulator>("634SG", 20, 4); },
         [](const sim::Emulator& e, int slot) {
             const auto& pattern = static_cast<const sim::CrystalfontzEmulator&>(e).CustomChar(slot);
             return std::any_of(pattern.begin(), pattern.end(), [](unsigned char row) { return row != 0; });
         },
         0x80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        DevLink link(std::string("usb-replug-") + c.driver);
        if (!link.Trouble().empty()) GTEST_SKIP() << link.Trouble();
        Pty first;
        Pty second;
        link.PointAt(first);
        ServingProgram program(
            {"--driver", c.driver, "--model", c.model, "--port", link.Path(), "serve", "--listen", "127.0.0.1:0"},
            &first);
        ASSERT_NE(program.Port(), 0) << program.SoFar().err;
        LcdprocClient lcdproc(program.Port(), {"CPU"}, {"C"});
        ClientSocket client(program.Port());
        // Above lcdproc's screen: a line of text, a bar ending in a custom
        // character (52 pixels: 10 whole cells and 2 pixels), outputs 1 and 3.
        SayUntil(program, client,
                 std::string("hello\nscreen_add s\nscreen_set s -priority foreground\nwidget_add s t string\n"
                             "widget_set s t 1 1 {Before}\nwidget_add s b hbar\nwidget_set s b 1 2 52\n") +
                     (c.outputs ? "output 5\n" : ""),
                 "listen s");
        std::unique_ptr<sim::Emulator> before = c.emulator();
        size_t fed = 0;
        const auto shows = [&](sim::Emulator& emulator, const std::string& text) {
            const Bytes& wire = program.Collected().wire;
            emulator.Receive(wire.data() + fed, wire.size() - fed);
            fed = wire.size();
            const std::vector<std::string> rows = LastRows(sim::DrawFrame(emulator, ""));
            return !rows.empty() && rows[0].find(text) != std::string::npos;
        };
        ASSERT_TRUE(program.WaitFor([&] { return shows(*before, "Before"); })) << program.SoFar().err;

        first.HangUp();
        link.Remove();
        const std::string lost = "lumora: lost the display (port " + link.Path() + ": ";
        ASSERT_TRUE(program.WaitFor([&] { return program.SoFar().err.find(lost) != std::string::npos; }))
            << program.SoFar().err;
        // While the display is away the clients are answered, and what they
        // change is kept for it; its openings fail in silence meanwhile.
        client.Send("widget_set s t 1 1 {After}\nnoop\n");
        EXPECT_EQ(NextLine(program, client).value_or("(none)"), "success");
        EXPECT_EQ(NextLine(program, client).value_or("(none)"), "success");
        program.Collect(4500);

        program.UsePty(&second);
        fed = program.Collected().wire.size();
        link.PointAt(second);
        std::unique_ptr<sim::Emulator> after = c.emulator();
        ASSERT_TRUE(program.WaitFor([&] { return shows(*after, "After"); })) << program.SoFar().err;
        const int end = after->Cell(1, 10) - c.firstCustom;
        ASSERT_TRUE(end >= 0 && end < 8) << "the bar's end is not a custom character";
        EXPECT_TRUE(c.defines(*after, end)) << "the bar's custom character was not defined again";
        EXPECT_EQ(after->Cell(1, 0), after->Cell(1, 9)) << "the bar's whole cells";
        if (c.outputs) {
            const auto& outputs = static_cast<const sim::MatrixOrbitalEmulator&>(*after).Outputs();
            EXPECT_TRUE(outputs.count(1) && outputs.at(1) && outputs.count(3) && outputs.at(3));
            EXPECT_FALSE(outputs.count(2) && outputs.at(2));
        }
        // lcdproc's screen, once the test's own steps aside.
        client.Send("screen_set s -priority hidden\n");
        EXPECT_TRUE(program.WaitFor([&] { return shows(*after, "CPU"); })) << program.SoFar().err;

        const std::string err = program.SoFar().err;
        const auto count = [&](const std::string& text) {
            size_t n = 0;
            for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("lumora: lost the display ("), 1u) << err;
        EXPECT_NE(err.find("); trying again every 2 s\n"), std::string::npos) << err;
        EXPECT_EQ(count("lumora: the display is back\n"), 1u) << err;
        const ProgramRun run = program.Stop(SIGTERM);
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

// Stopped while its display is away, the server ends as a person asks, with
// status 0.
TEST(ServeReplug, AStopWhileTheDisplayIsAwayEndsWithStatus0)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        Pty pty;
        ServingProgram program(
            {"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "serve", "--listen", "127.0.0.1:0"}, &pty);
        ASSERT_NE(program.Port(), 0) << program.SoFar().err;
        ASSERT_TRUE(program.WaitFor([&] { return program.Collected().wire.size() > 40; }));
        pty.HangUp();
        ASSERT_TRUE(program.WaitFor([&] { return program.SoFar().err.find("lost the display") != std::string::npos; }));
        const ProgramRun run = program.Stop(signal);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// ---- The screens file ------------------------------------------------------------

// A folder of the test's own, removed with it.
class Folder {
public:
    Folder()
    {
        char path[] = "/tmp/lumora-screens-XXXXXX";
        EXPECT_NE(mkdtemp(path), nullptr);
        path_ = path;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    // Writes a file in it whole (by a rename, as an editor saves), and gives its path.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = path_ + "/" + name;
        std::ofstream(path + ".new") << text;
        std::filesystem::rename(path + ".new", path);
        return path;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Memory in use, % of all, as /proc/meminfo says now.
int MemoryInUse()
{
    std::ifstream meminfo("/proc/meminfo");
    std::map<std::string, double> kb;
    std::string name;
    double value = 0;
    std::string unit;
    while (meminfo >> name >> value) {
        kb[name] = value;
        std::getline(meminfo, unit);
    }
    return static_cast<int>(100 * (kb["MemTotal:"] - kb["MemAvailable:"]) / kb["MemTotal:"] + 0.5);
}

// Seconds since midnight of a clock's "HH:MM:SS", or -1.
int ClockSeconds(const std::string& text)
{
    int h = 0, m = 0, s = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d", &h, &m, &s) != 3) return -1;
    return h * 3600 + m * 60 + s;
}

// How far a clock shown may be from this machine's: 2 s, or 10 s when the
// suite runs under valgrind (LUMORA_TEST_UNDER_VALGRIND=1), where the server
// and the test share two cores with a core kept busy and every instruction
// costs tens of times more, so that the screen may show a frame some seconds
// late. What the run under valgrind looks for is memory errors.
int ClockSlackSeconds()
{
    const char* slow = std::getenv("LUMORA_TEST_UNDER_VALGRIND");
    return slow != nullptr && std::string(slow) == "1" ? 10 : 2;
}

int NowSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// The file of the README on a Matrix Orbital: the machine's name, a clock
// that keeps time, the CPU with its bar and memory as the kernel counts it;
// the Network screen takes its turn, and so does Debian's lcdproc client's
// screen; an edit of the file shows, and one that does not read well is said
// and changes nothing.
TEST(ServeScreens, TheReadmesFileShowsTheMachineAndTakesTurnsWithAClient)
{
    if (access(kLcdproc, X_OK) != 0) GTEST_SKIP() << kLcdproc << " is not installed (make deps-clients)";
    Folder folder;
    const std::string file = folder.Write("screens.toml", kExampleScreens);
    Pty pty;
    DisplayWatch watch(kHeron, pty);
    ServingProgram program(watch.Args({"serve", "--listen", "127.0.0.1:0", "--screens", file}), &pty);
    ASSERT_NE(program.Port(), 0) << program.SoFar().err;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string hostShown = std::string(host).substr(0, 11);

    std::optional<BusyCore> busy;
    busy.emplace();
    bool system = false, network = false, client = false;
    std::unique_ptr<LcdprocClient> lcdproc;
    program.WaitFor([&] {
        const std::optional<std::vector<std::string>> shown = watch.NewRows(program);
        if (!shown) return false;
        const std::vector<std::string>& rows = *shown;
        if (rows[0].rfind(hostShown, 0) == 0 && rows[1].rfind("CPU ", 0) == 0) {
            const int clock = ClockSeconds(rows[0].substr(12));
            const int cpu = std::atoi(rows[1].substr(4, 3).c_str());
            const int mem = std::atoi(rows[2].substr(4, 3).c_str());
            const bool bar = ShowsCustomCharacter(rows[1].substr(9));
            const int off = std::abs(clock - NowSeconds());
            EXPECT_LE(std::min(off, 86400 - off), ClockSlackSeconds()) << rows[0];
            EXPECT_TRUE(cpu >= 0 && cpu <= 100) << rows[1];
            EXPECT_LE(std::abs(mem - MemoryInUse()), 3) << rows[2];
            EXPECT_EQ(rows[3].rfind("Load ", 0), 0u) << rows[3];
            system = system || (bar && cpu > 0);
        }
        if (rows[0].rfind("== Network ==", 0) == 0 && rows[1].rfind("In  ", 0) == 0 && rows[3].rfind("Disk / ", 0) == 0)
            network = true;
        // Once the file's screens have been seen, the client comes.
        if (system && network && !lcdproc)
            lcdproc = std::make_unique<LcdprocClient>(program.Port(), std::vector<std::string>{"CPU"},
                                                      std::vector<std::string>{"C"});
        if (lcdproc && rows[0].find("CPU") != std::string::npos && rows[1].find("Usr") != std::string::npos)
            client = true;
        return system && network && client;
    });
    busy.reset();
    EXPECT_TRUE(system) << "the System screen never showed a CPU bar\n" << watch.History();
    EXPECT_TRUE(network) << watch.History();
    EXPECT_TRUE(client) << "lcdproc's CPU screen never took its turn\n" << watch.History();
    lcdproc.reset();

    // An edit shows; an edit that does not read well is said, and the
    // screens stay.
    folder.Write("screens.toml", "[[screen]]\nname = \"Edited\"\nrows = [\"edited {host}\"]\n");
    EXPECT_TRUE(program.WaitFor([&] { return watch.Rows(program).at(0).rfind("edited ", 0) == 0; }, 10000))
        << watch.Rows(program).at(0);
    folder.Write("screens.toml", "[[screen]]\nname = \"Bad\"\nrows = [\"{cpux}\"]\n");
    EXPECT_TRUE(program.WaitFor([&] { return program.SoFar().err.find("unknown value") != std::string::npos; }, 10000));
    EXPECT_NE(program.SoFar().err.find("lumora: " + file + ":3:"), std::string::npos) << program.SoFar().err;
    program.Collect(1500);
    EXPECT_EQ(watch.Rows(program).at(0).rfind("edited ", 0), 0u);

    const ProgramRun run = program.Stop(SIGINT);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string wire = Hex(run.wire);
    EXPECT_EQ(wire.substr(wire.size() - kClosingHeron.size()), kClosingHeron);
}

// A file that cannot be read, or does not read well, is said in one line
// with where it went wrong, and nothing reaches the display.
TEST(ServeScreens, ABadFileIsSaidInOneLineAndNothingIsSent)
{
    Folder folder;
    const struct {
        std::string file;  // empty: no such file
        std::string says;
    } cases[] = {
        {"", ": cannot read: No such file or directory"},
        {"[[screen]]\nname = \"S\"\nrows = [\"CPU {cpux}\"]\n", ":3:15: unknown value \"cpux\""},
        {"[[screen]\n", ":1:"},
    };
    for (const auto& c : cases) {
        const std::string path = c.file.empty() ? folder.Path() + "/missing.toml" : folder.Write("bad.toml", c.file);
        Pty pty;
        const ProgramRun run = RunProgram(
            {"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "serve", "--screens", path}, &pty);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.rfind("lumora: " + path + c.says, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(Hex(run.wire), "");
    }
}

// Commands that hang or flood their output stall nothing: the clock moves
// on, a client is answered at once, and once the server is stopped no
// command is left running.
TEST(ServeScreens, CommandsThatHangOrFloodStallNothingAndEndWithTheServer)
{
    Folder folder;
    const std::string pids = folder.Path() + "/pids";
    const std::string file = folder.Write("screens.toml", R"([[screen]]
name = "Commands"
rows = [
  "{time %H:%M:%S}",
  "{exec \"echo $$ >> )" + pids + R"(; sleep 30\" every 60}",
  "{exec \"echo $$ >> )" + pids + R"(; yes | head -c 100000000\" every 60}",
  "{exec \"echo hello\" every 1:5}",
]
)");
    Pty pty;
    DisplayWatch watch(kHeron, pty);
    ServingProgram program(watch.Args({"serve", "--listen", "127.0.0.1:0", "--screens", file}), &pty);
    ASSERT_NE(program.Port(), 0) << program.SoFar().err;
    // The clock moves on while both commands run.
    std::set<std::string> clocks;
    program.WaitFor(
        [&] {
            const std::vector<std::string> rows = watch.Rows(program);
            if (rows.size() == 4 && ClockSeconds(rows[0]) >= 0) clocks.insert(rows[0].substr(0, 8));
            return clocks.size() >= 3 && rows[3].rfind("hello", 0) == 0;
        },
        8000);
    EXPECT_GE(clocks.size(), 3u);
    EXPECT_EQ(watch.Rows(program).at(3).substr(0, 5), "hello");
    // A client is answered while the commands still run (they hang for 10 s).
    ClientSocket client(program.Port());
    client.Send("hello\nnoop\n");
    EXPECT_NE(client.WaitLine(3000), std::nullopt);
    EXPECT_EQ(client.WaitLine(3000).value_or("(none)"), "success");

    const ProgramRun run = program.Stop(SIGINT);
    EXPECT_EQ(run.status, 0) << run.err;
    // Every shell the commands ran in is gone, and its process group (what
    // it started) with it, once the system has taken back what was killed.
    std::ifstream started(pids);
    int pid = 0, count = 0;
    while (started >> pid) {
        ++count;
        EXPECT_NE(kill(pid, 0), 0) << "command " << pid << " still runs";
        for (int wait = 0; wait < 100 && kill(-pid, 0) == 0; ++wait) usleep(50000);
        EXPECT_NE(kill(-pid, 0), 0) << "what command " << pid << " started still runs";
    }
    EXPECT_GE(count, 2);
}

// A marquee that an action started before serve stops when serving begins:
// it would go on moving over the screens the server draws.
TEST(ServeScreens, AMarqueeStartedBeforeServeStopsWhenServingBegins)
{
    Folder folder;
    const std::string file = folder.Write("screens.toml", "[[screen]]\nname = \"A\"\nrows = [\"served\"]\n");
    Pty pty;
    DisplayWatch watch(kHeron, pty);
    BackgroundProgram program(watch.Args({"marquee", "0", "1", "50", "A marquee that runs on and on", "serve",
                                          "--listen", "off", "--screens", file}),
                              &pty);
    ASSERT_TRUE(program.WaitFor([&] {
        return watch.Rows(program).size() == 4 && watch.Rows(program)[0] == "served              ";
    })) << watch.Rows(program).at(0);
    // For some seconds after (the server wakes at least once a second) the
    // row stays the server's.
    EXPECT_FALSE(program.WaitFor([&] { return watch.Rows(program).at(0) != "served              "; }, 3000))
        << watch.Rows(program).at(0);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Finish().status, 0);
}

// With --listen off the file's screens are served with no socket at all.
TEST(ServeScreens, ListenOffServesTheFileAlone)
{
    Folder folder;
    const std::string file = folder.Write("screens.toml", "[[screen]]\nname = \"A\"\nrows = [\"only the file\"]\n");
    Pty pty;
    DisplayWatch watch(kHeron, pty);
    BackgroundProgram program(watch.Args({"serve", "--listen", "off", "--screens", file}), &pty);
    EXPECT_TRUE(program.WaitFor(
        [&] { return watch.Rows(program).size() == 4 && watch.Rows(program)[0] == "only the file       "; }));
    EXPECT_NE(program.SoFar().out.find("lumora: serving no clients (--listen off)"), std::string::npos);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Finish().status, 0);
}

}  // namespace
}  // namespace lumora::test
