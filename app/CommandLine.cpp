/*
 * Turns argv into an Options value: the leading words that start with "--" are options, and the
 * words after them are actions, each taking a fixed number of argument words. Values are checked
 * for syntax and range only, never against a display. Words is a cursor that ParseOption and
 * ParseAction share, so each one takes the words it needs and the next parser starts at the first
 * word not yet taken. ParseNumber reads every number here, for actions, settings, key bindings and
 * ports. ParseCommandLine then checks the line as a whole: a driver, at least one action, serve
 * last, and serve's options only with serve.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lumora/Host.h"

namespace lumora::app {

namespace {

// A whole command line is read from a cursor over its words.
class Words {
public:
    // next_ starts at 1, so argv[0], the program's name, is never read as an option or action.
    Words(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
    bool Done() const { return next_ >= argc_; }
    // Peek and Take do not check Done; every caller checks it first.
    std::string Peek() const { return argv_[next_]; }
    std::string Take() { return argv_[next_++]; }
    // The error names the option, such as "--port needs a value" when --port is the last word.
    bool TakeValue(const std::string& what, std::string& value, std::string& error)
    {
        if (Done()) {
            error = what + " needs a value";
            return false;
        }
        value = Take();
        return true;
    }

private:
    int argc_;
    const char* const* argv_;
    int next_ = 1;
};

// Wraps ParseNumber with a message that names the field and its range, such as "write ROW must be
// a whole number from 0 to 3, not '5'". value is left as it was on failure. The narrowing to int
// keeps the value, because every range passed in here fits an int.
bool Number(const std::string& text, long min, long max, const std::string& what, int& value, std::string& error)
{
    long v = 0;
    if (!ParseNumber(text, min, max, v)) {
        error = what + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                ", not '" + text + "'";
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Splits at the first x or X, so "20x4" and "20X4" both give 20 columns and 4 rows, while "20x4x1"
// fails on rows "4x1". Columns are checked first, so their error is the one reported.
bool ParseSize(const std::string& text, std::pair<int, int>& size, std::string& error)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        error = "--size takes COLSxROWS, for example 20x4, not '" + text + "'";
        return false;
    }
    return Number(text.substr(0, x), 1, kMaxColumns, "--size columns", size.first, error) &&
           Number(text.substr(x + 1), 1, kMaxRows, "--size rows", size.second, error);
}

// Only the first '=' splits, so "A=b=c" gives the name A and the value "b=c". "=5" is refused
// because its name is empty, while "A=" is kept with an empty text value.
bool ParseSetting(const std::string& text, Setting& setting, std::string& error)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--setting takes NAME=VALUE, not '" + text + "'";
        return false;
    }
    setting.name = text.substr(0, eq);
    const std::string value = text.substr(eq + 1);
    long number = 0;
    // The bounds are the 32-bit int range, so the cast keeps the number. A value such as
    // 3000000000 is outside them and is stored as text.
    if (ParseNumber(value, -2147483648L, 2147483647L, number))
        setting.value = static_cast<int>(number);
    else
        setting.value = value;
    return true;
}

// A key binding, BYTE=NAME: the byte as the character itself ("A") or as a
// number (65, 0x41); the name one word.
bool ParseKeyBinding(const std::string& text, KeyBinding& binding, std::string& error)
{
    // The search starts at index 1 so that '=' itself can be the byte: in "==Enter" eq is 1, the
    // byte is "=" and the name is "Enter".
    const size_t eq = text.find('=', 1);
    const std::string byte = eq == std::string::npos ? text : text.substr(0, eq);
    const std::string name = eq == std::string::npos ? "" : text.substr(eq + 1);
    long number = 0;
    // A single character is always taken literally: "7=Up" binds byte 55, the character '7', while
    // "07" or "0x07" binds 7.
    if (byte.size() == 1)
        number = static_cast<unsigned char>(byte[0]);
    else if (!ParseNumber(byte, 0, 255, number))
        number = -1;
    // The name must be 1 to 64 printable ASCII characters with no space. Bytes above 0x7F fail
    // whether char is signed or not.
    const bool nameIsAWord = !name.empty() && name.size() <= 64 &&
                             std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F; });
    if (eq == std::string::npos || number < 0 || !nameIsAWord) {
        error = "--key takes BYTE=NAME (a character or a number 0-255, and a key name such as Up), not '" + text + "'";
        return false;
    }
    binding.byte = static_cast<unsigned char>(number);
    binding.name = name;
    return true;
}

// The words each action takes after its own name.
int ArgumentCount(const std::string& word)
{
    // char takes 9 words: its index and the eight bitmap rows. A word not in the table gives -1.
    static const struct {
        const char* word;
        int arguments;
    } kActions[] = {{"clear", 0}, {"write", 3}, {"char", 9},  {"marquee", 4}, {"unmarquee", 0},
                    {"gpo", 2},   {"wait", 1},  {"input", 1}, {"info", 0},    {"serve", 0}};
    for (const auto& action : kActions)
        if (word == action.word) return action.arguments;
    return -1;
}

// The words after the action's name are taken as its arguments whatever they look like, so in
// "write 0 0 --x" the text is "--x".
bool ParseAction(Words& words, Action& action, std::string& error)
{
    action.word = words.Take();
    const int count = ArgumentCount(action.word);
    if (count < 0) {
        error = "unknown action '" + action.word + "' (see --help)";
        return false;
    }
    std::vector<std::string> args;
    // All arguments are collected before any is checked, so "write 0 0" at the end reports "needs
    // 3 arguments" instead of a bad value.
    for (int i = 0; i < count; ++i) {
        if (words.Done()) {
            error = "action '" + action.word + "' needs " + std::to_string(count) + " arguments (see --help)";
            return false;
        }
        args.push_back(words.Take());
    }
    const std::string& w = action.word;
    using K = Action::Kind;
    if (w == "clear") {
        action.kind = K::Clear;
    } else if (w == "unmarquee") {
        action.kind = K::Unmarquee;
    } else if (w == "info") {
        action.kind = K::Info;
    } else if (w == "serve") {
        action.kind = K::Serve;
    } else if (w == "write") {
        action.kind = K::Write;
        // The ranges are the largest geometry supported; CheckActions later compares them with the
        // opened display's real size. && stops at the first bad argument, which is the one
        // reported.
        return Number(args[0], 0, kMaxRows - 1, "write ROW", action.row, error) &&
               Number(args[1], 0, kMaxColumns - 1, "write COL", action.column, error) &&
               UnescapeText(args[2], action.text, error);
    } else if (w == "char") {
        action.kind = K::Char;
        if (!Number(args[0], 0, 7, "char INDEX", action.index, error)) return false;
        for (int i = 0; i < 8; ++i) {
            int b = 0;
            // The message names the row at fault, such as "char B3".
            if (!Number(args[1 + i], 0, 255, "char B" + std::to_string(i), b, error)) return false;
            action.bitmap[i] = static_cast<unsigned char>(b);
        }
    } else if (w == "marquee") {
        action.kind = K::Marquee;
        // SHIFT is 1 to 255 positions, and DELAY is 1 to 60000 ms between steps.
        return Number(args[0], 0, kMaxRows - 1, "marquee ROW", action.row, error) &&
               Number(args[1], 1, 255, "marquee SHIFT", action.shift, error) &&
               Number(args[2], 1, 60000, "marquee DELAY", action.ms, error) &&
               UnescapeText(args[3], action.text, error);
    } else if (w == "gpo") {
        action.kind = K::Gpo;
        // Outputs are numbered from 1, as the help text says.
        if (!Number(args[0], 1, 255, "gpo N", action.index, error)) return false;
        // Only the exact lower-case words are accepted.
        if (args[1] != "on" && args[1] != "off") {
            error = "gpo takes on or off, not '" + args[1] + "'";
            return false;
        }
        action.on = args[1] == "on";
    } else if (w == "wait" || w == "input") {
        action.kind = w == "wait" ? K::Wait : K::Input;
        // 86400000 ms is 24 hours. The message names the action, as in "wait MS" or "input MS".
        return Number(args[0], 0, 86400000, w + " MS", action.ms, error);
    }
    // Actions without arguments reach here with only their kind set, and char and gpo reach it
    // after their own checks.
    return true;
}

}  // namespace

// Refuses a leading '+' and leading whitespace, which strtoll would otherwise accept. value is
// written only on success.
bool ParseNumber(const std::string& text, long min, long max, long& value)
{
    if (text.empty() || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    // The 0x prefix needs at least one character after it. "0x" alone and "-0x10" are read in base
    // 10, stop at the x and fail.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
    // end must reach the terminator, so "12ab" fails. errno catches values beyond long long, and
    // the range check catches the rest, so "-5" fails when min is 0.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < min || v > max) return false;
    value = static_cast<long>(v);
    return true;
}

// As an example, a\x41\\b becomes the four bytes a, A, a backslash and b. \x00 gives a NUL byte,
// which the string holds like any other byte.
bool UnescapeText(const std::string& text, std::string& bytes, std::string& error)
{
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == 'x') {
            // i + 1 < size means i + 2 is at most size, so substr is in range. With fewer than two
            // characters left, digits is short and the escape is refused.
            const std::string digits = text.substr(i + 2, 2);
            if (digits.size() == 2 && std::isxdigit(static_cast<unsigned char>(digits[0])) &&
                std::isxdigit(static_cast<unsigned char>(digits[1]))) {
                bytes += static_cast<char>(std::strtol(digits.c_str(), nullptr, 16));
                // Together with the loop's ++i, this skips the x and both digits.
                i += 3;
                continue;
            }
            error = "the escape \\x in '" + text + "' needs two hexadecimal digits";
            return false;
        }
        // This is reached for any other character after a backslash, or for a backslash at the
        // very end.
        error = "unknown escape in '" + text + "': use \\xHH for a byte and \\\\ for a backslash";
        return false;
    }
    return true;
}

// One option and its value, from the cursor. False with the reason in error.
bool ParseOption(Words& words, Options& options, std::string& error)
{
    std::string option = words.Take();
    std::string value;
    // "--size=20x4" is split into the option "--size" and the value "20x4". An inline value may be
    // empty.
    const size_t eq = option.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
        value = option.substr(eq + 1);
        option.erase(eq);
    }
    // An inline value wins even when it is empty, so "--driver=" leaves the driver empty, and
    // ParseCommandLine then reports that no driver was given.
    auto needValue = [&]() { return inlineValue || words.TakeValue(option, value, error); };
    if (option == "--help") {
        options.help = true;
    } else if (option == "--version") {
        options.version = true;
    } else if (option == "--driver") {
        if (!needValue()) return false;
        options.driver = value;
    } else if (option == "--model") {
        if (!needValue()) return false;
        // An empty model (--model= from a service's settings) is the driver's default.
        if (value.empty())
            options.model.reset();
        else
            options.model = value;
    } else if (option == "--port") {
        if (!needValue()) return false;
        options.port = value;
    } else if (option == "--size") {
        std::pair<int, int> size;
        // size is stored only after both of its parts have parsed.
        if (!needValue() || !ParseSize(value, size, error)) return false;
        options.size = size;
    } else if (option == "--contrast" || option == "--brightness") {
        int percent = 0;
        // The message names the option as typed, such as "--contrast must be a whole number from 0
        // to 100".
        if (!needValue() || !Number(value, 0, 100, option, percent, error)) return false;
        (option == "--contrast" ? options.contrast : options.brightness) = percent;
    } else if (option == "--serial-option") {
        int n = 0;
        // Any value from 0 to the int maximum is accepted; its meaning is left to the driver.
        if (!needValue() || !Number(value, 0, 2147483647L, option, n, error)) return false;
        options.serialOption = n;
    } else if (option == "--profile") {
        if (!needValue()) return false;
        options.profile = value;
    } else if (option == "--setting") {
        Setting setting;
        if (!needValue() || !ParseSetting(value, setting, error)) return false;
        // Repeated --setting options add up, in command-line order.
        options.settings.push_back(setting);
    } else if (option == "--listen") {
        ListenAddress address;
        if (!needValue() || !ParseListenAddress(value, address, error)) return false;
        // Each --listen starts from a fresh ListenAddress, so the default host applies when only a
        // port is given, and a later --listen replaces an earlier one.
        options.listen = address;
    } else if (option == "--screens") {
        if (!needValue()) return false;
        // An empty one (--screens= from a service's settings) is no screens
        // file, as if none were given.
        if (value.empty())
            options.screens.reset();
        else
            options.screens = value;
    } else if (option == "--key") {
        KeyBinding binding;
        if (!needValue() || !ParseKeyBinding(value, binding, error)) return false;
        // Repeated --key options add up, in order.
        options.keys.push_back(binding);
    } else {
        // An inline value has already been cut off, so "--foo=1" is reported as '--foo'.
        error = "unknown option '" + option + "' (see --help)";
        return false;
    }
    return true;
}

bool ParseCommandLine(int argc, const char* const* argv, Options& options, std::string& error)
{
    Words words(argc, argv);
    // Options are only the leading "--" words; the first other word starts the actions.
    while (!words.Done() && words.Peek().rfind("--", 0) == 0) {
        if (!ParseOption(words, options, error)) return false;
        // --help and --version end parsing at once, so nothing after them is checked, not even the
        // driver.
        if (options.help || options.version) return true;
    }
    if (options.driver.empty()) {
        error = "no driver given: use --driver NAME (see --help)";
        return false;
    }
    while (!words.Done()) {
        // served is worked out again for each word, so it is true only while serve is the last
        // action taken.
        const bool served = !options.actions.empty() && options.actions.back().kind == Action::Kind::Serve;
        // serve's own options may follow it: serve --listen 0.0.0.0:13666
        const std::string& next = words.Peek();
        // A prefix match, so the inline forms such as "--listen=8080" count too. Any other option
        // after serve is read by ParseAction and fails as an unknown action.
        if (served &&
            (next.rfind("--listen", 0) == 0 || next.rfind("--key", 0) == 0 || next.rfind("--screens", 0) == 0)) {
            if (!ParseOption(words, options, error)) return false;
            continue;
        }
        Action action;
        if (!ParseAction(words, action, error)) return false;
        // The server runs until it is stopped: nothing can come after it.
        if (served) {
            error = "'serve' must be the last action";
            return false;
        }
        options.actions.push_back(action);
    }
    const bool serves = !options.actions.empty() && options.actions.back().kind == Action::Kind::Serve;
    // These options may also come before the actions, but they still need serve as the last
    // action. The message names --listen first, then --screens, then --key.
    if (!serves && (options.listen || !options.keys.empty() || options.screens)) {
        error = std::string(options.listen    ? "--listen"
                            : options.screens ? "--screens"
                                              : "--key") +
                " is for the action 'serve'";
        return false;
    }
    // With no socket and no screens file, serve would have nothing to show.
    if (options.listen && options.listen->off && !options.screens) {
        error = "--listen off leaves serve nothing to show: give it --screens FILE";
        return false;
    }
    // Without an action there is nothing to do: the display is not opened
    // (on its default port) just to be closed again.
    if (options.actions.empty()) {
        error = "no action given: name at least one (see --help)";
        return false;
    }
    return true;
}

bool ParseListenAddress(const std::string& text, ListenAddress& address, std::string& error)
{
    if (text == "off") {
        address.off = true;
        return true;
    }
    std::string host = address.host;
    std::string port = text;
    // "[::1]:13666" finds "]:" at 4, which gives the host "::1" and the port "13666". Without "]:"
    // the host is empty, and the check below refuses it.
    if (!text.empty() && text[0] == '[') {  // [IPv6]:PORT
        const size_t close = text.find("]:");
        if (close == std::string::npos) port.clear();
        host = text.substr(1, close == std::string::npos ? 0 : close - 1);
        port = close == std::string::npos ? "" : text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    long number = 0;
    // The digits-only check refuses "0x50" and "-1", which ParseNumber alone would take for a
    // port.
    if (host.empty() || host.find(' ') != std::string::npos || !ParseNumber(port, 0, 65535, number) ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        error = "--listen takes [HOST:]PORT (a port 0-65535; 0 for any free one) or off, not '" + text + "'";
        return false;
    }
    // address is changed only on success.
    address.host = host;
    address.port = static_cast<int>(number);
    return true;
}

// The text printed for --help, kept as one string literal.
const char* Usage()
{
    return "usage: lumora --driver NAME|PATH [--model NAME] [--port NAME] [--size COLSxROWS]\n"
           "              [--contrast PCT] [--brightness PCT] [--serial-option N] [--profile NAME]\n"
           "              [--setting NAME=VALUE]... [--listen [HOST:]PORT|off] [--key BYTE=NAME]...\n"
           "              [--screens FILE|default]\n"
           "              ACTION...\n"
           "       lumora --help | --version\n"
           "\n"
           "Loads a display driver, opens the display, runs the actions in order, closes\n"
           "the display and saves the driver's settings.\n"
           "\n"
           "actions:\n"
           "  clear                       blank the display\n"
           "  write ROW COL TEXT          show TEXT at ROW, COL (counted from 0), clipped to the row\n"
           "  char INDEX B0 ... B7        define custom character INDEX (0-7), one byte a pixel\n"
           "                              row, top first, pixels in bits 4 (left) to 0; TEXT\n"
           "                              shows it as \\x00 to \\x07\n"
           "  marquee ROW SHIFT DELAY TEXT  scroll TEXT through ROW, SHIFT at a time, every DELAY ms\n"
           "  unmarquee                   stop the marquee\n"
           "  gpo N on|off                switch general-purpose output N (from 1)\n"
           "  wait MS                     keep the display running (marquee, input) for MS ms\n"
           "  input MS                    print the display's input events for MS ms\n"
           "  info                        print the geometry and the capabilities\n"
           "  serve                       the last action: serve LCDproc clients (lcdproc, lcdexec,\n"
           "                              lcdvc, ...) and the screens of --screens FILE until\n"
           "                              Ctrl+C, SIGTERM or the window closes\n"
           "\n"
           "TEXT takes \\xHH for any byte and \\\\ for a backslash. Numbers are decimal or 0x-hex.\n"
           "\n"
           "options:\n"
           "  --driver NAME|PATH   plover (Futaba VFD), heron (Matrix Orbital), kestrel\n"
           "                       (Crystalfontz), wren (HD44780 on a parallel port), finch\n"
           "                       (LCDriver), mirage (a window, Windows only), or a driver\n"
           "                       library's path\n"
           "  --model NAME         the display model, for drivers that have several\n"
           "  --port NAME          COM1..., or on Linux a device under /dev (ttyUSB0, pts/3);\n"
           "                       'sim' drives an emulated display drawn in the terminal\n"
           "  --size COLSxROWS     geometry, for drivers whose size can be set (1-40 x 1-4)\n"
           "  --contrast PCT       0-100, for displays with a contrast control\n"
           "  --brightness PCT     0-100, for displays with a brightness or backlight control\n"
           "  --serial-option N    1 turns on RTS/CTS handshaking\n"
           "  --profile NAME       the settings profile (default: the driver's name)\n"
           "  --setting NAME=VALUE store a setting in the profile before the driver reads it\n"
           "                       (a whole number where it reads as one, else text)\n"
           "  --listen [HOST:]PORT where serve listens (default 127.0.0.1:13666, this machine\n"
           "                       only; 0.0.0.0 for every address, [::1] for IPv6; off for\n"
           "                       no clients, only the screens file's screens)\n"
           "  --screens FILE       for serve: screens with the machine's values, written in a\n"
           "                       TOML file (see docs/screens.md); they take turns with the\n"
           "                       clients' screens, and an edit of the file shows at once;\n"
           "                       'default' for the screens that come with lumora (the\n"
           "                       machine's name, clock, CPU, memory, network, disk, uptime)\n"
           "  --key BYTE=NAME      for serve: the key name of a keypad byte (A=Up B=Down C=Left\n"
           "                       D=Right E=Enter F=Escape unless changed; 0x41=Up too)\n"
           "  --help               print this help and exit\n"
           "  --version            print the program's version and exit\n";
}

// LUMORA_VERSION is joined to the literals around it, so it must expand to a string literal.
const char* VersionText() { return "lumora " LUMORA_VERSION "\n"; }

}  // namespace lumora::app
