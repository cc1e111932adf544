// The screens file: row templates laid out on displays of several sizes with
// given readings, the values each row asks for, the example file read whole,
// and bad files answered with one line that points at the fault.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "screens/ScreensFile.h"
#include "support/ExampleScreens.h"
#include "screens/Template.h"

namespace lumora::server::screens {

// gtest calls this to print a Piece in failure messages. It prints only the fields that each kind
// uses.
void PrintTo(const Piece& piece, std::ostream* out)
{
    switch (piece.kind) {
    case Piece::Kind::Text: *out << "Text(" << piece.column << ", \"" << piece.text << "\")"; break;
    case Piece::Kind::Bar: *out << "Bar(" << piece.column << ", " << piece.cells << ", " << piece.pixels << ")"; break;
    case Piece::Kind::Title: *out << "Title(\"" << piece.text << "\")"; break;
    case Piece::Kind::Digit: *out << "Digit(" << piece.column << ", " << piece.digit << ")"; break;
    }
}

namespace {

using sources::Reading;
using sources::Request;

Reading Number(const char* text, double percent = -1) { return {true, true, percent, text}; }
Reading Text(const char* text) { return {true, false, -1, text}; }
const Reading kUnknown{};

// Kind is left at its default, which for these pieces must be Text, as the printer's Text case
// assumes.
Piece TextAt(int column, std::string text)
{
    Piece piece;
    piece.column = column;
    piece.text = std::move(text);
    return piece;
}

Piece BarAt(int column, int cells, int pixels)
{
    Piece piece;
    piece.kind = Piece::Kind::Bar;
    piece.column = column;
    piece.cells = cells;
    piece.pixels = pixels;
    return piece;
}

Piece TitleOf(std::string text)
{
    Piece piece;
    piece.kind = Piece::Kind::Title;
    piece.text = std::move(text);
    return piece;
}

Piece DigitAt(int column, int digit)
{
    Piece piece;
    piece.kind = Piece::Kind::Digit;
    piece.column = column;
    piece.digit = digit;
    return piece;
}

// Expected digit pieces: ':' becomes digit 10, and each piece advances by its width. With the
// defaults, "12:34" from column 3 puts the digits at 3, 6, 9, 10 and 13, spanning 13 cells.
std::vector<Piece> Digits(int column, const char* text, int colonCells = 1, int digitCells = 3)
{
    std::vector<Piece> pieces;
    for (const char* c = text; *c; ++c) {
        const int digit = *c == ':' ? 10 : *c - '0';
        pieces.push_back(DigitAt(column, digit));
        column += digit == 10 ? colonCells : digitCells;
    }
    return pieces;
}

// size_t cast because std::string's count constructor takes a size_t.
std::string Dashes(int count) { return std::string(static_cast<size_t>(count), '-'); }

Template Parsed(const std::string& row)
{
    Template parsed;
    std::string error;
    size_t offset = 0;
    // offset tells where the parse failed, printed alongside the error.
    EXPECT_TRUE(Template::Parse(row, parsed, error, offset)) << row << ": " << error << " at " << offset;
    return parsed;
}

// ---- Layout --------------------------------------------------------------------

TEST(ScreensTemplate, LaysOutRowsOnEachDisplay)
{
    // Each case gives a row, a display size, the readings in placeholder order, and the pieces
    // expected from Layout.
    const struct {
        const char* row;
        int width;
        int height;
        std::vector<Reading> readings;
        std::vector<Piece> pieces;
    } cases[] = {
        // Widths: numbers right-aligned, text left-aligned, cut to the width;
        // without a width the value's own length.
        {"{host:11} {time %H:%M:%S}", 20, 4, {Text("myhost"), Text("12:34:56")}, {TextAt(0, "myhost      12:34:56")}},
        {"{host:11} {time %H:%M:%S}", 16, 2, {Text("myhost"), Text("12:34:56")}, {TextAt(0, "myhost      12:3")}},
        {"CPU {cpu:3}%", 20, 4, {Number("7", 7)}, {TextAt(0, "CPU   7%")}},
        {"{host:3}|{load:3}|", 20, 1, {Text("myhost"), Number("0.52")}, {TextAt(0, "myh|0.5|")}},
        {"Load {load} Up {uptime}", 40, 4, {Number("0.52"), Text("3d 04:12")}, {TextAt(0, "Load 0.52 Up 3d 04:12")}},
        // Unknown values: dashes in their width, two without one; a reading
        // that is missing counts as unknown.
        {"{cpu:3}% {host}.", 20, 4, {kUnknown, kUnknown}, {TextAt(0, "---% --.")}},
        {"{cpu} {mem}", 20, 4, {Number("5")}, {TextAt(0, "5 --")}},
        // The bar fills what the text leaves free, drawn to the pixel:
        // round(percent x cells x 5 / 100), the text after it at the right end.
        {"CPU {cpu:3}% {bar cpu}",
         20,
         4,
         {Number("45", 45), Number("45", 45)},
         {TextAt(0, "CPU  45% "), BarAt(9, 11, 25)}},
        {"Mem {mem:3}% {bar mem}",
         40,
         4,
         {Number("62", 62), Number("62", 62)},
         {TextAt(0, "Mem  62% "), BarAt(9, 31, 96)}},
        {"[{bar mem}] {mem}%",
         16,
         2,
         {Number("62", 62), Number("62", 62)},
         {TextAt(0, "["), BarAt(1, 10, 31), TextAt(11, "] 62%")}},
        {"{bar cpu}", 20, 1, {Number("50", 50)}, {BarAt(0, 20, 50)}},
        {"{bar cpu}", 16, 2, {Number("10", 10)}, {BarAt(0, 16, 8)}},    // 8.0
        {"{bar cpu}", 20, 4, {Number("4.5", 4.5)}, {BarAt(0, 20, 5)}},  // 4.5 rounds up
        {"{bar cpu}", 20, 4, {Number("0", 0)}, {BarAt(0, 20, 0)}},
        {"{bar cpu}", 20, 4, {Number("100", 100)}, {BarAt(0, 20, 100)}},
        {"{bar cpu}", 20, 4, {Number("250", 250)}, {BarAt(0, 20, 100)}},
        // A bar of a value with no percent, or unknown, shows dashes.
        {"CPU {bar cpu} !", 20, 4, {kUnknown}, {TextAt(0, "CPU " + Dashes(14) + " !")}},
        {"{bar host}", 16, 2, {Text("myhost")}, {TextAt(0, Dashes(16))}},
        // No room for the bar: the row is cut at the display's width.
        {"{host} {bar cpu} up", 16, 2, {Text("a-very-long-hostname"), Number("5", 5)}, {TextAt(0, "a-very-long-host")}},
        {"{host:14}{bar cpu}up", 16, 2, {Text("h"), Number("5", 5)}, {TextAt(0, "h             up")}},
        // Display bytes: literal braces, Latin-1 from UTF-8, '?' beyond it,
        // control characters; a value's text already in Latin-1 stays.
        {"{{cpu}} {cpu}", 20, 4, {Number("9")}, {TextAt(0, "{cpu} 9")}},
        {"45°C ☃ tab\there",
         20,
         4,
         {},
         {TextAt(0,
                 "45\xB0"
                 "C ? tab here")}},
        {"{host}|{exec x}", 20, 4, {Text("caf\xC3\xA9"), Text("caf\xE9\n")}, {TextAt(0, "caf\xE9|caf\xE9?")}},
        // Titles.
        {"{title Network}", 20, 4, {}, {TitleOf("Network")}},
        {"  {title My \"box {1}\"}  ", 16, 2, {}, {TitleOf("My box {1}")}},
        // Big digits, centred: 3 cells a digit and 1 a colon on 4 and 2
        // rows, a cell each on one row; other characters leave a digit's gap;
        // a digit that would not fit whole is left out.
        {"{big time %H:%M}", 20, 4, {Text("12:34")}, Digits(3, "12:34")},
        {"{big time %H:%M}", 16, 2, {Text("12:34")}, Digits(1, "12:34")},
        {"{big time %H:%M}", 40, 4, {Text("12:34")}, Digits(13, "12:34")},
        {"{big time %H:%M}", 20, 1, {Text("12:34")}, Digits(7, "12:34", 1, 1)},
        {"{big time \"%H %M\"}",
         20,
         4,
         {Text("12 34")},
         {DigitAt(2, 1), DigitAt(5, 2), DigitAt(11, 3), DigitAt(14, 4)}},
        {"{big time %T}", 16, 2, {Text("12:34:56")}, Digits(0, "12:34:")},
        {"{big time}", 20, 4, {kUnknown}, {TextAt(9, "--")}},
    };
    for (const auto& c : cases) {
        const Template parsed = Parsed(c.row);
        EXPECT_EQ(parsed.Layout(c.width, c.height, c.readings), c.pieces)
            << c.row << " on " << c.width << "x" << c.height;
    }
}

// ---- What a row asks for -------------------------------------------------------

std::string Described(const std::vector<Request>& requests)
{
    std::string text;
    for (const Request& request : requests) {
        text += (text.empty() ? "" : "; ") + request.name;
        if (!request.arg.empty()) text += "(" + request.arg + ")";
        if (request.every != 0) text += " every " + std::to_string(request.every);
    }
    return text;
}

TEST(ScreensTemplate, ReadsTheValuesOfEachPlaceholder)
{
    const struct {
        const char* row;
        const char* requests;
    } cases[] = {
        {"plain text", ""},
        {"{host:11} {time %H:%M:%S}", "host; time(%H:%M:%S)"},
        // The width is a colon and digits at the very end, outside quotes.
        {"Disk / {disk /:3}% used", "disk(/)"},
        {"{time \"%H:00\"} {time %H:00:59:5}", "time(%H:00); time(%H:00:59)"},
        {"{disk \"/mnt/my disk\":3}", "disk(/mnt/my disk)"},
        {"{exec \"df -h /\" every 30}", "exec(df -h /) every 30"},
        {"{exec \"say \\\"hi\\\" \\\\ ok\"}", "exec(say \"hi\" \\ ok)"},
        {"{exec \"every\" every 5}", "exec(every) every 5"},
        {"{ net.rx\teth0 } {temp}", "net.rx(eth0); temp"},
        {"CPU {cpu:3}% {bar cpu}", "cpu; cpu"},
        {"{big time %H:%M}", "time(%H:%M)"},
        {"{title Network}", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Described(Parsed(c.row).Requests()), c.requests) << c.row;
}

// ---- The example file ----------------------------------------------------------

struct ScreenSummary {
    std::string name;
    int durationSeconds;
    std::string priority;
    bool heartbeat;
    std::vector<std::string> rows;  // the requests of each row

    bool operator==(const ScreenSummary&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ScreenSummary& s)
    {
        out << s.name << " " << s.durationSeconds << "s " << s.priority << (s.heartbeat ? " heartbeat" : "") << ":";
        for (const std::string& row : s.rows) out << " [" << row << "]";
        return out;
    }
};

std::vector<ScreenSummary> Summary(const ScreensFile& file)
{
    std::vector<ScreenSummary> screens;
    for (const ScreenSpec& screen : file.screens) {
        // rows starts empty and is filled with each row's described requests below.
        ScreenSummary summary{screen.name, screen.durationSeconds, screen.priority, screen.heartbeat, {}};
        for (const Template& row : screen.rows) summary.rows.push_back(Described(row.Requests()));
        screens.push_back(summary);
    }
    return screens;
}

TEST(ScreensFileReading, ReadsTheExampleAsWritten)
{
    ScreensFile file;
    std::string error;
    ASSERT_TRUE(ParseScreensText(test::kExampleScreens, "screens.toml", file, error)) << error;
    const std::vector<ScreenSummary> expected = {
        {"System", 4, "info", false, {"host; time(%H:%M:%S)", "cpu; cpu", "mem; mem", "load; uptime"}},
        {"Network", 4, "info", false, {"", "net.rx", "net.tx", "disk(/)"}},
        {"Clock", 4, "info", false, {"time(%H:%M)"}},
    };
    EXPECT_EQ(Summary(file), expected);
    EXPECT_TRUE(file.commands.empty());
    ASSERT_EQ(file.screens.size(), 3u);
    EXPECT_TRUE(file.screens[1].rows[0].IsTitle());
    EXPECT_TRUE(file.screens[2].rows[0].IsBig());
    const Reading disk = Number("37", 37);
    // {&disk, 1} passes a single reading for the row's one placeholder; 37 is right-aligned in 3
    // cells, giving "Disk /  37% used".
    EXPECT_EQ(file.screens[1].rows[3].Layout(20, 4, {&disk, 1}), std::vector<Piece>{TextAt(0, "Disk /  37% used")});
}

TEST(ScreensFileReading, ReadsEveryKey)
{
    ScreensFile file;
    std::string error;
    // The keys come in any order, with comments and non-ASCII characters inside strings and
    // comments. The two [[command]] tables sit on either side of a screen and are still kept in
    // file order.
    ASSERT_TRUE(ParseScreensText(R"(# Écrans et commandes
[[command]]
name = "Redémarrer"
exec = "systemctl reboot"

[[screen]]
rows = ['{exec "uptime -p" every 60}']  # « en marche »
heartbeat = true
priority = "alert"
duration = 3600
name = "Up"

[[command]]
name = "Sleep"
exec = 'systemctl suspend'
)",
                                 "screens.toml", file, error))
        << error;
    const std::vector<ScreenSummary> expected = {{"Up", 3600, "alert", true, {"exec(uptime -p) every 60"}}};
    EXPECT_EQ(Summary(file), expected);
    ASSERT_EQ(file.commands.size(), 2u);
    // The UTF-8 é of the name is stored as Latin-1 0xE9, the byte the display shows; exec stays as
    // written.
    EXPECT_EQ(file.commands[0].name, "Red\xE9marrer");  // shown on the display
    EXPECT_EQ(file.commands[0].exec, "systemctl reboot");
    EXPECT_EQ(file.commands[1].name, "Sleep");
    EXPECT_EQ(file.commands[1].exec, "systemctl suspend");
}

// ---- Bad files -----------------------------------------------------------------

// A file of one screen whose rows are `rows`: the rows' array opens at line 3,
// column 8, so the first row's text starts at column 10.
std::string OneScreen(const std::string& rows) { return "[[screen]]\nname = \"A\"\nrows = [" + rows + "]\n"; }

TEST(ScreensFileReading, AnswersABadFileWithTheFaultsPlace)
{
    // One byte over the 256 a screen name may hold.
    const std::string longName(257, 'n');
    const struct {
        std::string text;
        std::string expected;          // the line, or its place when the reason is Check's
        // When check is set, the expected error is the place followed by sources::Check's own
        // reason, so these tests do not copy that wording.
        std::optional<Request> check;  // the request whose reason Check gives
    } cases[] = {
        // Values and widgets, pointed at where the row was written.
        {OneScreen(R"("CPU {cpux}")"), "screens.toml:3:15: ", Request{"cpux", ""}},
        {OneScreen(R"("{bars cpu}")"), "screens.toml:3:11: unknown widget \"bars\"", {}},
        {OneScreen(R"("{time %Q}")"), "screens.toml:3:16: ", Request{"time", "%Q"}},
        {OneScreen(R"("{disk:3}")"), "screens.toml:3:11: ", Request{"disk", ""}},
        {OneScreen(R"("{cpu x}")"), "screens.toml:3:15: ", Request{"cpu", "x"}},
        {OneScreen(R"('{exec "ls" every 90000}')"), "screens.toml:3:21: ", Request{"exec", "ls", 90000}},
        {OneScreen(R"("{exec \"ls\" every 0}")"),
         "screens.toml:3:23: every needs a whole number of seconds, 1 or more",
         {}},
        {OneScreen(R"("{time %d %b}")"),
         "screens.toml:3:19: too many words: an argument that holds spaces goes in double quotes",
         {}},
        {OneScreen(R"("{cpu:0}")"), "screens.toml:3:14: bad width \"0\": 1 to 256 cells", {}},
        {OneScreen(R"("{cpu:257}")"), "screens.toml:3:14: bad width \"257\": 1 to 256 cells", {}},
        {OneScreen(R"("{bar cpu:5}")"), "screens.toml:3:18: bar takes no width", {}},
        {OneScreen(R"("{bar}")"), "screens.toml:3:10: bar needs a value", {}},
        {OneScreen(R"("{title}")"), "screens.toml:3:10: title needs text", {}},
        {OneScreen(R"("a { } b")"), "screens.toml:3:12: empty placeholder", {}},
        // Braces and quotes.
        {OneScreen(R"("CPU {cpu")"), "screens.toml:3:14: unterminated placeholder", {}},
        {OneScreen(R"("{cpu {mem}")"), "screens.toml:3:10: unterminated placeholder", {}},
        {OneScreen(R"('{exec "ls}')"), "screens.toml:3:16: unterminated quote", {}},
        {OneScreen(R"('{exec "a\q"}')"), "screens.toml:3:18: bad escape in quotes: only \\\" and \\\\", {}},
        {OneScreen(R"("a } b")"), "screens.toml:3:12: a lone \"}\": write \"}}\" for a brace", {}},
        // The place counts code points and follows escapes and line breaks.
        {OneScreen(R"("°C {cpux}")"), "screens.toml:3:14: ", Request{"cpux", ""}},
        {OneScreen(R"("\u00B0C\t{cpux}")"), "screens.toml:3:20: ", Request{"cpux", ""}},
        {OneScreen("\"\"\"\nCPU {cpux}\"\"\""), "screens.toml:4:6: ", Request{"cpux", ""}},
        {OneScreen("\"\"\"\\\n   CPU \\\n {cpux}\"\"\""), "screens.toml:5:3: ", Request{"cpux", ""}},
        // A row's shape.
        {OneScreen(R"("x", "{title T}")"), "screens.toml:3:15: a title goes on the first row", {}},
        {OneScreen(R"("{title T} x")"), "screens.toml:3:20: a title stands alone on its row", {}},
        {OneScreen(R"("{big time}", "x")"),
         "screens.toml:3:10: big digits fill the screen: they must be its only row",
         {}},
        {OneScreen(R"("{big time} {cpu}")"), "screens.toml:3:21: big digits stand alone on their row", {}},
        {OneScreen(R"("{bar cpu}{bar mem}")"), "screens.toml:3:19: one bar a row", {}},
        // Keys: missing, wrongly typed, out of range, unknown.
        {"[[screen]]\nrows = [\"x\"]\n", "screens.toml:1:1: missing \"name\" in [[screen]]", {}},
        {"[[screen]]\nname = \"A\"\n", "screens.toml:1:1: missing \"rows\" in [[screen]]", {}},
        {"[[screen]]\nname = 5\nrows = [\"x\"]\n", "screens.toml:2:8: \"name\" must be a string", {}},
        {"[[screen]]\nname = \"\"\nrows = [\"x\"]\n", "screens.toml:2:8: \"name\" is empty", {}},
        {"[[screen]]\nname = \"" + longName + "\"\nrows = [\"x\"]\n",
         "screens.toml:2:8: \"name\" is longer than 256 bytes",
         {}},
        {"[[screen]]\nname = \"A\"\nrows = \"x\"\n", "screens.toml:3:8: \"rows\" must be an array of strings", {}},
        {"[[screen]]\nname = \"A\"\nrows = []\n", "screens.toml:3:8: \"rows\" is empty", {}},
        {"[[screen]]\nname = \"A\"\nrows = [\"x\", 2]\n",
         "screens.toml:3:14: \"rows\" must be an array of strings",
         {}},
        {OneScreen("\"x\"") + "duration = \"4\"\n",
         "screens.toml:4:12: \"duration\" must be a whole number of seconds",
         {}},
        {OneScreen("\"x\"") + "duration = 2.5\n",
         "screens.toml:4:12: \"duration\" must be a whole number of seconds",
         {}},
        {OneScreen("\"x\"") + "duration = 0\n", "screens.toml:4:12: \"duration\" must be 1 to 3600 seconds", {}},
        {OneScreen("\"x\"") + "duration = 3601\n", "screens.toml:4:12: \"duration\" must be 1 to 3600 seconds", {}},
        {OneScreen("\"x\"") + "priority = \"high\"\n",
         "screens.toml:4:12: unknown priority \"high\": background, info, foreground or alert",
         {}},
        {OneScreen("\"x\"") + "heartbeat = \"yes\"\n", "screens.toml:4:13: \"heartbeat\" must be true or false", {}},
        {OneScreen("\"x\"") + "rowz = [\"y\"]\n", "screens.toml:4:1: unknown key \"rowz\" in [[screen]]", {}},
        {"[[screens]]\nname = \"A\"\n", "screens.toml:1:3: unknown key \"screens\"", {}},
        {"[screen]\nname = \"A\"\n", "screens.toml:1:2: \"screen\" must be tables: write [[screen]]", {}},
        {"[[command]]\nname = \"Halt\"\n", "screens.toml:1:1: missing \"exec\" in [[command]]", {}},
        {"[[command]]\nname = \"Halt\"\nexec = \"halt\"\nrun = 1\n",
         "screens.toml:4:1: unknown key \"run\" in [[command]]",
         {}},
        // The first fault in the file is the one told, whatever the keys' order.
        {"[[screen]]\nrows = [\"{cpux}\"]\nname = 5\n", "screens.toml:2:11: ", Request{"cpux", ""}},
        // Characters toml++ cannot meet safely, refused before it sees them.
        {"[[screen]]\nname = Grüße\n",
         "screens.toml:2:10: a character beyond ASCII outside quotes (only strings and comments may hold one)",
         {}},
        {OneScreen("\"x\"") + "duration = 4{\"é\"}\n",  // toml++ reads a number on over quotes
         "screens.toml:4:15: a character beyond ASCII outside quotes (only strings and comments may hold one)",
         {}},
        {OneScreen("\"\"\"x\\\n  é\"\"\""),
         "screens.toml:4:3: a character beyond ASCII just after a backslash: write it as \\uXXXX",
         {}},
        // Nothing in it; not TOML.
        {"# nothing\n", "screens.toml:1:1: no screens and no commands", {}},
        {"[[screen]]\nname = \"A\"\nrows = [\"x\"\n",
         "screens.toml:3:13: Error while parsing array: encountered end-of-file",
         {}},
    };
    for (const auto& c : cases) {
        ScreensFile file;
        // A command put in beforehand must still be there after a failed parse: a bad file leaves
        // the output untouched.
        file.commands.push_back({"kept", "kept"});
        std::string error;
        EXPECT_FALSE(ParseScreensText(c.text, "screens.toml", file, error)) << c.text;
        EXPECT_EQ(error, c.expected + (c.check ? sources::Check(*c.check) : "")) << c.text;
        EXPECT_EQ(file.commands.size(), 1u) << "a bad file changes nothing";
    }
}

// ---- The file on disk ----------------------------------------------------------

class ScreensFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries gtest's random seed, so runs with different seeds use different
        // folders.
        directory_ = std::filesystem::temp_directory_path() /
                     ("lumora-screens-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override
    {
        // error_code keeps a failed removal from throwing during teardown.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = directory_ / name;
        // Binary mode writes the bytes exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path directory_;
};

TEST_F(ScreensFileOnDisk, ReadsAFileAndTellsWhyOneCannotBeRead)
{
    ScreensFile file;
    std::string error;
    ASSERT_TRUE(ReadScreensFile(Write("screens.toml", test::kExampleScreens), file, error)) << error;
    EXPECT_EQ(file.screens.size(), 3u);

    const std::string missing = (directory_ / "missing.toml").string();
    EXPECT_FALSE(ReadScreensFile(missing, file, error));
    EXPECT_EQ(error, missing + ": cannot read: " + std::strerror(ENOENT));

    // Past 1 MiB it is no screens file (a device or a log named by mistake).
    const std::string large = Write("large.toml", OneScreen("\"x\"") + std::string(1 << 20, '#'));
    EXPECT_FALSE(ReadScreensFile(large, file, error));
    EXPECT_EQ(error, large + ": cannot read: larger than 1 MiB, which no screens file is");
    // The screens from the earlier successful read are still there, so a failed read left the
    // ScreensFile unchanged.
    EXPECT_EQ(file.screens.size(), 3u);
}

}  // namespace
}  // namespace lumora::server::screens
