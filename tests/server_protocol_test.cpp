// The display server's state machine as clients see it: how lines split into
// words, what each command answers and changes, which screen is shown frame
// by frame, where keys go, and what is left when a client leaves.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Limits.h"
#include "Server.h"
#include "support/Allocations.h"
#include "support/ServerSession.h"
#include "protocol/Tokens.h"

namespace lumora::server {
namespace {

using Lines = std::vector<std::string>;

// ---- Splitting lines -----------------------------------------------------------

TEST(ServerProtocolTokens, SplitIntoWords)
{
    // Each case pairs a raw line with the words Split must give. Quotes and braces group a word
    // and may be empty. Inside braces a quote is literal, and inside quotes a brace is literal.
    // Within either, a backslash takes the next character, with n, t and r becoming newline, tab
    // and carriage return. Only one trailing \r is dropped, so "a\r\r" keeps one \r on its word.
    const struct {
        const char* line;
        Lines words;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"\r", {}},
        {"noop", {"noop"}},
        {"noop\r", {"noop"}},
        {"noop \r", {"noop"}},
        {"a\r\r", {"a\r"}},
        {"  a   b\tc\t", {"a", "b", "c"}},
        {"widget_set C title {CPU LOAD}", {"widget_set", "C", "title", "CPU LOAD"}},
        {"\"a b\" c", {"a b", "c"}},
        {"{} \"\"", {"", ""}},
        {"{a \"b\" c}", {"a \"b\" c"}},
        {"\"a {b} c\"", {"a {b} c"}},
        {"{a {b}", {"a {b"}},
        {"\"a\\\"b\"", {"a\"b"}},
        {"{a\\}b}", {"a}b"}},
        {"\"x\\ny\"", {"x\ny"}},
        {"{\\t\\r\\\\}", {"\t\r\\"}},
        {"\"\\q\\{\"", {"q{"}},
        // Outside quotes a backslash, a quote or a brace inside a word is itself.
        {"a\\nb", {"a\\nb"}},
        {"5\" a{b} c}", {"5\"", "a{b}", "c}"}},
        {"{M 1}\t{2}", {"M 1", "2"}},
    };
    // A fresh Tokens for each case keeps words from one case out of the next. ASSERT stops the
    // case at a refused split and prints Error() so the reason shows.
    for (const auto& c : cases) {
        Tokens tokens;
        ASSERT_TRUE(tokens.Split(c.line)) << c.line << ": " << tokens.Error();
        // Words() is copied into Lines so EXPECT_EQ can compare it by value with the expected
        // vector and print both on a mismatch.
        const Lines words(tokens.Words().begin(), tokens.Words().end());
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(ServerProtocolTokens, UnclosedOrRunOnQuotesAreRefused)
{
    // Refused here: an unclosed quote or brace, one whose closing mark is escaped and so stays
    // open, and a closing mark followed at once by more characters ("{a}b", "\"a\"b"). A quote in
    // the middle of a bare word, as in "5\"" above, is accepted because it is literal there.
    for (const char* line : {"\"abc", "{abc", "\"abc\\\"", "{abc\\}", "{a} b {c", "\"a\"b", "{a}b", "a \"b\"\"c\""}) {
        Tokens tokens;
        EXPECT_FALSE(tokens.Split(line)) << line;
        // A refused split must give a non-empty reason and leave no words at all, so a caller can
        // never act on half of a line.
        EXPECT_STRNE(tokens.Error(), "") << line;
        EXPECT_TRUE(tokens.Words().empty()) << line;
    }
}

// One Tokens is reused across lines. The words of an earlier, longer line must not survive into a
// later one, and a refused split between two good ones must not disturb the next.
TEST(ServerProtocolTokens, ALineGivesOnlyItsOwnWords)
{
    Tokens tokens;
    ASSERT_TRUE(tokens.Split("widget_set s w 1 1 {a long piece of text that needs memory of its own}"));
    ASSERT_TRUE(tokens.Split("noop"));
    EXPECT_EQ(Lines(tokens.Words().begin(), tokens.Words().end()), Lines{"noop"});
    ASSERT_FALSE(tokens.Split("a b \"c"));
    // After the refused "a b \"c", "x {}" must give exactly two words, the second empty, so
    // nothing of the refused line remains.
    ASSERT_TRUE(tokens.Split("x {}"));
    EXPECT_EQ(Lines(tokens.Words().begin(), tokens.Words().end()), (Lines{"x", ""}));
}

// ---- A server and its clients ------------------------------------------------

DisplayInfo Display(int width = 20, int height = 4, int outputs = 4)
{
    // The description carries the size so the info test can check it. By default the display has 4
    // outputs, which the output cases rely on: "output on" gives 15 there.
    DisplayInfo display;
    display.width = width;
    display.height = height;
    display.description = "lumora 1.0.0, test display, " + std::to_string(width) + "x" + std::to_string(height);
    display.outputs = outputs;
    return display;
}

// A server with a recording sink, and the talk of its clients.
struct Session : test::ServerSession {
    // Join, Say, Build, server and sink are not defined here and are used through the
    // test::ServerSession base; this struct adds frame ticking and the shown id.
    explicit Session(const DisplayInfo& display = Display()) : ServerSession(display) {}

    void Tick(int frames = 1)
    {
        // Tick(n) is n separate server ticks, because the scheduler tests count frames one by one
        // and each tick is one frame.
        for (int i = 0; i < frames; ++i) server.Tick();
    }
    // The id is "_server_" whenever the server shows its own screen, as the scheduler tests expect
    // before any tick or when no client screen may show.
    const std::string& ShownId() const { return server.Shown().id; }
};

std::string Describe(const Widget& w)
{
    // Every widget field is printed, with type and icon cast to int, so a Snapshot taken before
    // and after a command differs if any field changed.
    std::ostringstream out;
    out << w.id << " type " << static_cast<int>(w.type) << " in '" << w.frame << "' set " << w.set << " at " << w.x
        << "," << w.y << " rect " << w.left << "," << w.top << "-" << w.right << "," << w.bottom << " length "
        << w.length << " promille " << w.promille << " area " << w.areaWidth << "x" << w.areaHeight << " dir "
        << w.direction << " speed " << w.speed << " digit " << w.digit << " icon " << static_cast<int>(w.icon) << " '"
        << w.text << "' '" << w.beginLabel << "' '" << w.endLabel << "'";
    return out.str();
}

// The attributes screen_set changes.
std::string DescribeAttributes(const Screen& s)
{
    // The enums are printed as numbers. The ScreenAttributes expectations rely on these numbers,
    // for example priority 2 and duration 32 for a screen just added.
    std::ostringstream out;
    out << "name '" << s.name << "' " << s.width << "x" << s.height << " priority " << static_cast<int>(s.priority)
        << " duration " << s.duration << " timeout " << s.timeout << " heartbeat " << static_cast<int>(s.heartbeat)
        << " backlight " << static_cast<int>(s.backlight) << " cursor " << static_cast<int>(s.cursor) << " at "
        << s.cursorX << "," << s.cursorY;
    return out.str();
}

// Everything a command could change that clients and the renderer can see.
std::string Snapshot(const Session& session)
{
    // Snapshot covers the server-wide state (client and screen counts, outputs, backlight,
    // heartbeat) and the shown screen in full: its attributes, shown frame count, keys and every
    // widget.
    const Server& server = session.server;
    const Screen& s = server.Shown();
    std::ostringstream out;
    // Outputs() reads -1 until an output command succeeds, and heartbeat comes from the server's
    // resolved state, not from a screen field.
    out << "clients " << server.ClientCount() << " screens " << server.ScreenCount() << " outputs " << server.Outputs()
        << " backlight " << server.Backlight() << " heart " << server.State().heartbeat << "\nshown " << s.id << " "
        << DescribeAttributes(s) << " frames " << s.shownFrames << "\nkeys";
    for (const std::string& key : s.keys) out << " " << key;
    for (const Widget& w : s.widgets) out << "\n" << Describe(w);
    return out.str();
}

// ---- The session -------------------------------------------------------------

TEST(ServerProtocolSession, HelloTellsTheDisplaysSize)
{
    // Each size gets a fresh server. The connect reply must carry that width and height, while the
    // cell size stays at 5x8 in every case.
    for (const auto& [width, height] : {std::pair{20, 4}, std::pair{16, 2}, std::pair{40, 1}}) {
        Session s(Display(width, height));
        // Connect hands out a positive id. The memory test treats an id of 0 as a connection that
        // was not made.
        const int client = s.server.Connect();
        EXPECT_GT(client, 0);
        EXPECT_EQ(s.Say(client, "hello"), Lines{"connect LCDproc 0.5.9 protocol 0.4 lcd wid " + std::to_string(width) +
                                                " hgt " + std::to_string(height) + " cellwid 5 cellhgt 8"});
        // A second hello on the same connection is refused with a huh? line, not answered with a
        // new connect line.
        EXPECT_EQ(s.Say(client, "hello"), Lines{"huh? hello was said already"});
    }
}

TEST(ServerProtocolSession, BeforeHelloEveryCommandIsRefusedAndDoesNothing)
{
    Session s;
    const int client = s.server.Connect();
    // The lines include valid commands, "bye", an unknown word and an unclosed quote. Before hello
    // each must draw exactly one reply starting "huh? ", whether or not it parses.
    for (const char* line : {"noop", "screen_add a", "client_add_key -exclusively Up", "output on", "backlight off",
                             "bye", "hello there", "bogus", "\"open"}) {
        const Lines replies = s.Say(client, line);
        ASSERT_EQ(replies.size(), 1u) << line;
        EXPECT_EQ(replies[0].rfind("huh? ", 0), 0u) << line << ": " << replies[0];
    }
    // None of the refused commands took effect: bye hung nobody up, screen_add made no screen,
    // output stayed at -1 (never set), and backlight off did not darken the display.
    EXPECT_TRUE(s.sink.hangups.empty());
    EXPECT_EQ(s.server.ScreenCount(), 0u);
    EXPECT_EQ(s.server.Outputs(), -1);
    EXPECT_TRUE(s.server.Backlight());
    // The refusals do not spoil the session: hello still works, and after it commands are answered
    // "success".
    EXPECT_EQ(s.Say(client, "hello").size(), 1u);
    EXPECT_EQ(s.Say(client, "noop"), Lines{"success"});
}

TEST(ServerProtocolSession, EmptyLinesAreNotAnswered)
{
    Session s;
    const int client = s.Join();
    // Blank lines, including a lone carriage return and a line of only spaces and tabs, get no
    // reply at all. A trailing \r after a command is stripped.
    for (const char* line : {"", "\r", "  \t  "}) EXPECT_TRUE(s.Say(client, line).empty()) << "'" << line << "'";
    EXPECT_EQ(s.Say(client, "noop\r"), Lines{"success"});
}

TEST(ServerProtocolSession, InfoDescribesTheDisplayInOneLine)
{
    Session s;
    const int client = s.Join();
    EXPECT_EQ(s.Say(client, "info"), Lines{"lumora 1.0.0, test display, 20x4"});

    DisplayInfo display = Display();
    display.description = "two\nlines";
    Session odd(display);
    // A description holding a newline goes out on one line, with the newline turned into a space,
    // so one reply never becomes two protocol lines.
    EXPECT_EQ(odd.Say(odd.Join(), "info"), Lines{"two lines"});
}

// What the lcdproc client sends at start: every line is accepted.
TEST(ServerProtocolSession, TheLcdprocClientsOpeningIsAccepted)
{
    // Connect is used instead of Join so that hello is the first line of the session below, and
    // its connect reply is what the loop sees first.
    Session s;
    const int client = s.server.Connect();
    const char* session[] = {
        "hello",
        "client_set -name {LCDproc vm}",
        "menu_add_item {} C checkbox {CPU} -value on",
        "screen_add C",
        "screen_set C -name {CPU Use: vm}",
        "widget_add C title title",
        "widget_set C title {CPU LOAD}",
        "widget_add C one string",
        "widget_set C one 1 2 {Usr       Nice      }",
        "widget_add C bar hbar",
        "widget_set C bar 3 4 0",
        "screen_add I",
        "screen_set I name {Load}",
        "screen_add A",
        "widget_add A text scroller",
        "widget_set A text 1 2 20 2 h 8 {LCDproc was brought to you by:}",
        "widget_add A f frame",
        "widget_add A c1 string -in f",
        "widget_set A f 1 3 20 4 20 65 v 8",
        "widget_set A c1 1 1 {Selene Scriven}",
        "screen_add K",
        "screen_set K -name {Big Clock Screen} -heartbeat off",
        "widget_add K d0 num",
        "widget_set K d0 1 1",
        "widget_add K colon num",
        "widget_set K colon 8 10",
        "backlight on",
        "client_add_key \"Up\"",
    };
    for (const char* line : session) {
        const Lines replies = s.Say(client, line);
        ASSERT_EQ(replies.size(), 1u) << line;
        // The reply to hello is the connect line, checked by HelloTellsTheDisplaysSize, so only
        // the other lines must answer "success".
        if (std::string_view(line) != "hello") {
            EXPECT_EQ(replies[0], "success") << line;
        }
    }
    // C, I, A and K make four screens. After one tick C, the first added, is shown. Its widgets
    // keep their order of adding (title, one, bar), so widgets[1] is "one", with its padding
    // spaces kept.
    EXPECT_EQ(s.server.ScreenCount(), 4u);
    s.Tick();
    EXPECT_EQ(s.ShownId(), "C");
    EXPECT_EQ(s.server.Shown().name, "CPU Use: vm");
    ASSERT_EQ(s.server.Shown().widgets.size(), 3u);
    EXPECT_EQ(s.server.Shown().widgets[1].text, "Usr       Nice      ");
}

TEST(ServerProtocolSession, ByeTakesEverythingOfTheClientAndHangsUp)
{
    Session s;
    const int leaving = s.Join();
    const int staying = s.Join();
    s.Build(leaving, {"screen_add a", "client_add_key -exclusively Up"});
    s.Build(staying, {"screen_add b"});
    // After one tick the first screen added, a, is shown. Take clears the listen notice so the
    // checks below see only what bye causes.
    s.Tick();
    ASSERT_EQ(s.ShownId(), "a");
    s.sink.Take(leaving);

    // bye itself gets no reply. The server records a hangup for that client straight away.
    EXPECT_TRUE(s.Say(leaving, "bye").empty());
    EXPECT_EQ(s.sink.hangups, std::vector<int>{leaving});
    EXPECT_EQ(s.server.ClientCount(), 1u);
    EXPECT_EQ(s.server.ScreenCount(), 1u);
    // The reason in the message is the check: b shows before any further Tick.
    EXPECT_EQ(s.ShownId(), "b") << "the next screen shows at once";
    // The staying client hears "listen b" as soon as the leaving client's screen is gone, without
    // waiting for a tick.
    EXPECT_EQ(s.sink.Take(staying), Lines{"listen b"});
    // Up was held exclusively by the leaving client. The staying client can now take it
    // exclusively, so bye released it.
    EXPECT_EQ(s.Say(staying, "client_add_key -exclusively Up"), Lines{"success"}) << "the key was released";
    EXPECT_TRUE(s.Say(leaving, "noop").empty()) << "a client that has gone is not answered";
}

TEST(ServerProtocolSession, ADisconnectedClientLeavesNothingBehind)
{
    Session s;
    const int a = s.Join();
    const int b = s.Join();
    // Client a holds two screens (a2 raised to alert), a widget, a screen key, an exclusive key
    // and a shared key. All of these must go when a disconnects.
    s.Build(a, {"screen_add a1", "screen_add a2", "widget_add a1 w string", "key_add a1 Enter",
                "client_add_key -exclusively Down", "client_add_key Up", "screen_set a2 -priority alert"});
    s.Build(b, {"screen_add b1"});
    s.Tick();
    // a2 is shown after one tick because its alert class outranks the info class of a1 and b1.
    ASSERT_EQ(s.ShownId(), "a2");
    s.sink.Take(a);
    s.server.Line(a, "screen_add half");  // the loop may cut a client off after any line
    // Unlike bye, Disconnect comes from the connection loop. The check at the end expects no
    // hangup to be recorded for it.
    s.server.Disconnect(a);

    EXPECT_EQ(s.server.ClientCount(), 1u);
    EXPECT_EQ(s.server.ScreenCount(), 1u);
    EXPECT_EQ(s.ShownId(), "b1");
    // "half" may or may not have been added before the cut. Either way a hears at most one reply
    // and nothing from the disconnect itself.
    EXPECT_TRUE(s.sink.Take(a).size() <= 1u);  // at most the reply to its last line
    EXPECT_EQ(s.sink.Take(b), Lines{"listen b1"});
    // b can reserve Down, Up and Enter exclusively, so a's exclusive key, shared key and screen
    // key all went with it. client_add_key answers once per key.
    EXPECT_EQ(s.Say(b, "client_add_key -exclusively Down Up Enter"), (Lines{"success", "success", "success"}));
    s.server.Key("Down");
    EXPECT_EQ(s.sink.Take(b), Lines{"key Down"});
    s.server.Disconnect(a);  // twice, or an unknown id: nothing happens
    s.server.Disconnect(12345);
    // A line from an id the server never handed out is not answered and adds no client.
    s.server.Line(12345, "hello");
    EXPECT_TRUE(s.sink.Empty());
    EXPECT_TRUE(s.sink.hangups.empty());
}

// ---- Commands ----------------------------------------------------------------

// A client with one screen "s", shown, holding a widget of every type with
// its parameters set, a frame with a string in it, and a key.
struct Built : Session {
    // The widgets are added in a fixed order: str, ttl, hb, vb, pb, ic, sc, fr, in, nm. Other
    // tests index into that order, for example widgets[4] is pb and widgets[5] is ic.
    Built() : Session(Display())
    {
        client = Join();
        Build(client, {"client_set -name me",
                       "screen_add s",
                       "widget_add s str string",
                       "widget_set s str 1 2 text",
                       "widget_add s ttl title",
                       "widget_set s ttl Title",
                       "widget_add s hb hbar",
                       "widget_set s hb 1 3 10",
                       "widget_add s vb vbar",
                       "widget_set s vb 2 4 8",
                       "widget_add s pb pbar",
                       "widget_set s pb 1 4 10 500 b e",
                       "widget_add s ic icon",
                       "widget_set s ic 20 1 HEART_OPEN",
                       "widget_add s sc scroller",
                       "widget_set s sc 1 2 20 2 h 4 news",
                       "widget_add s fr frame",
                       "widget_set s fr 1 2 20 4 20 10 v 8",
                       "widget_add s in string -in fr",
                       "widget_set s in 1 1 inside",
                       "widget_add s nm num",
                       "widget_set s nm 5 7",
                       "key_add s Enter"});
        // One tick puts s on display. Take then clears its listen notice, so every test built on
        // this starts with an empty sink for the client.
        Tick();
        EXPECT_EQ(ShownId(), "s");
        sink.Take(client);
    }
    // Set by Join in the constructor; every test using Built sends its lines under this id.
    int client = 0;
};

TEST(ServerProtocolCommands, RefusedCommandsSayWhyAndChangeNothing)
{
    // An id and a name each one character past their limits from protocol/Limits.h.
    // LimitsAreRefusedAtTheirEdge shows the length at the limit is accepted.
    const std::string longId(kMaxIdLength + 1, 'x');
    const std::string longName(kMaxNameLength + 1, 'n');
    // Each line is refused for one reason, grouped by command. Wrong word counts, wrong case
    // ("SCREEN_ADD", "Alert", "String", "heart_open"), numbers out of range or not plain decimal,
    // duplicate ids, ids with spaces, empty ids, newlines, unknown screens or widgets, and a -in
    // that names no frame. A command with one good and one bad option ("-name changed -wid 0")
    // must be refused whole, so the good option is not applied.
    const std::vector<std::string> lines = {
        // the line and the command
        "widget_set s str 1 1 \"unterminated",
        "bogus",
        "SCREEN_ADD t",
        "hello",
        "noop extra",
        "sleep",
        "sleep x",
        "sleep -1",
        "sleep 1 2",
        "info extra",
        "backlight",
        "backlight dim",
        "backlight on off",
        "output",
        "output maybe",
        "output 99999999999",
        "output 1.5",
        "output on off",
        "client_set",
        "client_set -name",
        "client_set -color red",
        "client_set -heartbeat maybe",
        "client_set -name " + longName,
        "client_set \"-name\\n\"",
        // screens
        "screen_add",
        "screen_add s",
        "screen_add a b",
        "screen_add {}",
        "screen_add {a b}",
        "screen_add \"a\\nb\"",
        "screen_add " + longId,
        "screen_del",
        "screen_del nope",
        "screen_del s extra",
        "screen_set",
        "screen_set s",
        "screen_set nope -name x",
        "screen_set s -name",
        "screen_set s -name " + longName,
        "screen_set s -wid 0",
        "screen_set s -wid 257",
        "screen_set s -hgt x",
        "screen_set s -priority 0",
        "screen_set s -priority -5",
        "screen_set s -priority urgent",
        "screen_set s -priority Alert",
        "screen_set s -duration 0",
        "screen_set s -duration 9999999999",
        "screen_set s -timeout x",
        "screen_set s -heartbeat maybe",
        "screen_set s -backlight dim",
        "screen_set s -cursor left",
        "screen_set s -cursor_x 100001",
        "screen_set s -cursor_y -100001",
        "screen_set s -bogus 1",
        "screen_set s -name changed -wid 0",
        "screen_set s -priority alert -duration",
        "screen_set s \"-name\nx\"",
        "screen_set s {-wid\r}",
        // widgets
        "widget_add s",
        "widget_add s w",
        "widget_add nope w string",
        "widget_add s str string",
        "widget_add s w bogus",
        "widget_add s w String",
        "widget_add s w string -in",
        "widget_add s w string -in nope",
        "widget_add s w string -in str",
        "widget_add s w string -out fr",
        "widget_add s w string -in fr extra",
        "widget_add s {} string",
        "widget_add s " + longId + " string",
        "widget_del s",
        "widget_del s nope",
        "widget_del nope str",
        "widget_del s str extra",
        "widget_set s",
        "widget_set s nope 1 1 x",
        "widget_set nope str 1 1 x",
        "widget_set s str 1 1",
        "widget_set s str 1 1 a b",
        "widget_set s str x 1 a",
        "widget_set s str 1.5 1 a",
        "widget_set s str 0x10 1 a",
        "widget_set s str 1 2147483648 a",
        "widget_set s str 100001 1 a",
        "widget_set s str -100001 1 a",
        "widget_set s ttl",
        "widget_set s ttl a b",
        "widget_set s hb 1 1",
        "widget_set s hb 1 1 x",
        "widget_set s vb 1 1 99999999999999999999",
        "widget_set s pb 1 1 10",
        "widget_set s pb 1 1 10 500 a b c",
        "widget_set s pb 1 1 10 half",
        "widget_set s ic 1 1 SMILEY",
        "widget_set s ic 1 1 heart_open",
        "widget_set s ic 1 1",
        "widget_set s sc 1 1 20 1 x 1 text",
        "widget_set s sc 1 1 20 1 hv 1 text",
        "widget_set s sc 1 1 20 1 h fast text",
        "widget_set s sc 1 1 20 1 h 1",
        "widget_set s fr 1 1 20 4 20 10 m 1",
        "widget_set s fr 1 1 20 4 0 10 v 1",
        "widget_set s fr 1 1 20 4 20 257 v 1",
        "widget_set s fr 1 1 20 4 20 10 v",
        "widget_set s nm 1 11",
        "widget_set s nm 1 -1",
        "widget_set s nm 1",
        "widget_set s nm x 1",
        // keys
        "key_add s",
        "key_add nope Up",
        "key_add s Up {Page Up}",
        "key_add s Up \"\"",
        "key_del s",
        "key_del nope Enter",
        "key_del s Up",
        "client_add_key",
        "client_add_key -exclusively",
        "client_add_key {Page Up}",
        "client_del_key",
    };
    // Each line runs on a fresh Built, so every refusal is judged against the same starting state
    // and no earlier line can have changed it.
    for (const std::string& line : lines) {
        Built b;
        const std::string before = Snapshot(b);
        const Lines replies = b.Say(b.client, line);
        ASSERT_EQ(replies.size(), 1u) << line;
        // "huh? " is five characters, so a size above 6 means at least two characters of reason
        // follow. The reply must also stay on one line, leave the snapshot unchanged and send no
        // notice to anyone.
        EXPECT_EQ(replies[0].rfind("huh? ", 0), 0u) << line << " -> " << replies[0];
        EXPECT_GT(replies[0].size(), 6u) << line << ": a refusal says why";
        EXPECT_EQ(replies[0].find_first_of("\r\n"), std::string::npos) << line << ": in one line";
        EXPECT_EQ(Snapshot(b), before) << line;
        EXPECT_TRUE(b.sink.Empty()) << line << ": nobody else hears of it";
    }
}

TEST(ServerProtocolCommands, WidgetsTakeTheParametersOfTheirType)
{
    // The cases show how values are stored. A leading + is taken, positions outside the display
    // are kept as given (-5,100000), negative lengths clamp to 0, and promille clamps into 0..1000
    // (1200 gives 1000, -1 gives 0). Missing pbar labels are empty. The scroller takes direction
    // m, which a frame refuses. PLAYR is icon 16, its place in the icon list. A num widget stores
    // x and a digit from 0 to 10.
    const struct {
        const char* line;
        const char* widget;  // its id
        const char* expected;
    } cases[] = {
        {"widget_set s str 3 2 {Hello world}", "str", "at 3,2 text 'Hello world'"},
        {"widget_set s str -5 100000 x", "str", "at -5,100000 text 'x'"},
        {"widget_set s str +7 1 {}", "str", "at 7,1 text ''"},
        {"widget_set s ttl {CPU LOAD}", "ttl", "text 'CPU LOAD'"},
        {"widget_set s hb 1 4 37", "hb", "at 1,4 length 37"},
        {"widget_set s hb 1 4 -3", "hb", "at 1,4 length 0"},
        {"widget_set s vb 2 4 16", "vb", "at 2,4 length 16"},
        {"widget_set s pb 1 3 10 250", "pb", "at 1,3 length 10 promille 250 labels '' ''"},
        {"widget_set s pb 1 3 10 250 {CPU} %", "pb", "at 1,3 length 10 promille 250 labels 'CPU' '%'"},
        {"widget_set s pb 1 3 10 1200 a", "pb", "at 1,3 length 10 promille 1000 labels 'a' ''"},
        {"widget_set s pb 1 3 -2 -1", "pb", "at 1,3 length 0 promille 0 labels '' ''"},
        {"widget_set s ic 19 1 PLAYR", "ic", "at 19,1 icon 16"},
        {"widget_set s sc 1 2 20 2 m -2 {news}", "sc", "rect 1,2-20,2 dir m speed -2 text 'news'"},
        {"widget_set s sc 1 1 1 4 v 0 {a b c}", "sc", "rect 1,1-1,4 dir v speed 0 text 'a b c'"},
        {"widget_set s fr 1 2 20 4 20 65 v 8", "fr", "rect 1,2-20,4 area 20x65 dir v speed 8"},
        {"widget_set s fr 1 1 10 1 256 1 h -1", "fr", "rect 1,1-10,1 area 256x1 dir h speed -1"},
        {"widget_set s nm 5 10", "nm", "at 5 digit 10"},
        {"widget_set s nm 1 0", "nm", "at 1 digit 0"},
    };
    // Each case runs on a fresh Built. The widget is found by id on the shown screen, since its
    // place in the list is fixed but not named here.
    for (const auto& c : cases) {
        Built b;
        EXPECT_EQ(b.Say(b.client, c.line), Lines{"success"}) << c.line;
        const Widget* widget = nullptr;
        for (const Widget& w : b.server.Shown().widgets) {
            if (w.id == c.widget) widget = &w;
        }
        ASSERT_NE(widget, nullptr) << c.line;
        const Widget& w = *widget;
        std::ostringstream out;
        // Only the fields each type takes are printed, so the expected string shows exactly what a
        // widget_set of that type stores.
        switch (w.type) {
        case WidgetType::String: out << "at " << w.x << "," << w.y << " text '" << w.text << "'"; break;
        case WidgetType::Title: out << "text '" << w.text << "'"; break;
        case WidgetType::HBar:
        case WidgetType::VBar: out << "at " << w.x << "," << w.y << " length " << w.length; break;
        case WidgetType::PBar:
            out << "at " << w.x << "," << w.y << " length " << w.length << " promille " << w.promille << " labels '"
                << w.beginLabel << "' '" << w.endLabel << "'";
            break;
        case WidgetType::Icon: out << "at " << w.x << "," << w.y << " icon " << static_cast<int>(w.icon); break;
        case WidgetType::Scroller:
            out << "rect " << w.left << "," << w.top << "-" << w.right << "," << w.bottom << " dir " << w.direction
                << " speed " << w.speed << " text '" << w.text << "'";
            break;
        case WidgetType::Frame:
            out << "rect " << w.left << "," << w.top << "-" << w.right << "," << w.bottom << " area " << w.areaWidth
                << "x" << w.areaHeight << " dir " << w.direction << " speed " << w.speed;
            break;
        case WidgetType::Num: out << "at " << w.x << " digit " << w.digit; break;
        }
        EXPECT_EQ(out.str(), c.expected) << c.line;
    }
}

TEST(ServerProtocolCommands, EveryIconNameNamesItsIcon)
{
    // The names must be listed in the order of the Icon enum, because the loop checks that the
    // i-th name sets icon number i.
    const char* names[] = {"BLOCK_FILLED",
                           "HEART_OPEN",
                           "HEART_FILLED",
                           "ARROW_UP",
                           "ARROW_DOWN",
                           "ARROW_LEFT",
                           "ARROW_RIGHT",
                           "CHECKBOX_OFF",
                           "CHECKBOX_ON",
                           "CHECKBOX_GRAY",
                           "SELECTOR_AT_LEFT",
                           "SELECTOR_AT_RIGHT",
                           "ELLIPSIS",
                           "STOP",
                           "PAUSE",
                           "PLAY",
                           "PLAYR",
                           "FF",
                           "FR",
                           "NEXT",
                           "PREV",
                           "REC"};
    // Record is taken as the last enumerator, so the list must have one name per icon. An icon
    // added to the enum then fails this assertion until it is named here.
    static_assert(std::size(names) == static_cast<size_t>(Icon::Record) + 1);
    Built b;
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(b.Say(b.client, std::string("widget_set s ic 1 1 ") + names[i]), Lines{"success"}) << names[i];
        // widgets[5] is ic in Built's order of adding. The same widget is reset by each name, so
        // only its icon number changes.
        EXPECT_EQ(static_cast<size_t>(b.server.Shown().widgets[5].icon), i) << names[i];
    }
}

TEST(ServerProtocolCommands, AWidgetAddedButNotSetDrawsNothingUntilSet)
{
    Built b;
    b.Build(b.client, {"widget_add s later string"});
    // widget_add appends to the end of the screen's widget list, and the widget stays unset until
    // its first widget_set.
    const Widget& added = b.server.Shown().widgets.back();
    EXPECT_EQ(added.id, "later");
    EXPECT_FALSE(added.set);
    b.Build(b.client, {"widget_set s later 1 1 now"});
    EXPECT_TRUE(b.server.Shown().widgets.back().set);
    // A new widget_set of a pbar without labels drops the old ones.
    b.Build(b.client, {"widget_set s pb 1 1 5 5"});
    EXPECT_EQ(b.server.Shown().widgets[4].beginLabel, "");
    EXPECT_EQ(b.server.Shown().widgets[4].endLabel, "");
}

TEST(ServerProtocolCommands, ScreenAttributes)
{
    // Defaults: name empty, the display's 20x4, priority 2, duration 32, no timeout (-1), and
    // heartbeat, backlight and cursor 0 at 1,1. Priority numbers 1..64 count as foreground (3),
    // 65..192 as info (2) and above 192 as background (1). A timeout of 0 or below means none. A
    // repeated option keeps its last value. Toggle flips the screen's current value, and from open
    // it starts from the client's on.
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"screen_set s -name {CPU Use}",
         "name 'CPU Use' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s name Load",
         "name 'Load' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -name a -name b",
         "name 'b' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -wid 16 hgt 2",
         "name '' 16x2 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority foreground",
         "name '' 20x4 priority 3 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority background",
         "name '' 20x4 priority 1 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority input",
         "name '' 20x4 priority 5 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority 1",
         "name '' 20x4 priority 3 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority 64",
         "name '' 20x4 priority 3 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority 65",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority 192",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority 193",
         "name '' 20x4 priority 1 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -priority 2147483647",
         "name '' 20x4 priority 1 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -duration 8 -timeout 100",
         "name '' 20x4 priority 2 duration 8 timeout 100 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -timeout 0",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -timeout -8",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -heartbeat on",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 1 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -heartbeat off",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 2 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -heartbeat off -heartbeat open",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -backlight off",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 2 cursor 0 at 1,1"},
        {"screen_set s -backlight blink",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 1 cursor 0 at 1,1"},
        {"screen_set s -backlight flash",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 1 cursor 0 at 1,1"},
        // toggle flips what the screen has now: open takes the client's (on)
        {"screen_set s -backlight toggle",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 2 cursor 0 at 1,1"},
        {"screen_set s -backlight toggle -backlight toggle",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 1 cursor 0 at 1,1"},
        {"screen_set s -backlight on -backlight open",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
        {"screen_set s -cursor on -cursor_x 5 -cursor_y 2",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 1 at 5,2"},
        {"screen_set s -cursor block",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 1 at 1,1"},
        {"screen_set s -cursor under -cursor_x -3",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 2 at -3,1"},
        {"screen_set s -cursor under -cursor off",
         "name '' 20x4 priority 2 duration 32 timeout -1 heartbeat 0 backlight 0 cursor 0 at 1,1"},
    };
    // Each case gets a fresh session. The tick makes s the shown screen so Shown() reports its
    // attributes.
    for (const auto& c : cases) {
        Session s(Display());
        const int client = s.Join();
        s.Build(client, {"screen_add s", c.line});
        s.Tick();
        ASSERT_EQ(s.ShownId(), "s") << c.line;
        EXPECT_EQ(DescribeAttributes(s.server.Shown()), c.expected) << c.line;
    }
}

TEST(ServerProtocolCommands, AScreenTakesTheDisplaysSize)
{
    // With no -wid or -hgt, a new screen takes the display's size, here 16x2, not the 20x4 of the
    // default display.
    Session s(Display(16, 2));
    const int client = s.Join();
    s.Build(client, {"screen_add s"});
    s.Tick();
    EXPECT_EQ(s.server.Shown().width, 16);
    EXPECT_EQ(s.server.Shown().height, 2);
}

TEST(ServerProtocolCommands, DeletingAFrameDeletesWhatIsInIt)
{
    // fr already holds in. inner goes into fr and deep into inner, two levels down. after, other
    // and kept lie outside fr, so deleting fr must take in, inner and deep and leave the rest in
    // their order.
    Built b;
    b.Build(b.client,
            {"widget_add s inner frame -in fr", "widget_add s deep string -in inner", "widget_add s after string",
             "widget_add s other frame", "widget_add s kept string -in other", "widget_del s fr"});
    Lines ids;
    for (const Widget& w : b.server.Shown().widgets) ids.push_back(w.id);
    EXPECT_EQ(ids, (Lines{"str", "ttl", "hb", "vb", "pb", "ic", "sc", "nm", "after", "other", "kept"}));
    // The frame id no longer exists, so a later -in fr is refused like any unknown frame.
    EXPECT_EQ(b.Say(b.client, "widget_add s x string -in fr").at(0).rfind("huh? ", 0), 0u) << "the frame is gone";
    // Deleting the first widget leaves the others in order, with ttl now first.
    b.Build(b.client, {"widget_del s str"});
    EXPECT_EQ(b.server.Shown().widgets.front().id, "ttl");
}

TEST(ServerProtocolCommands, IdsAreCaseSensitiveAndPerScreenOrClient)
{
    Session s;
    const int a = s.Join();
    const int b = s.Join();
    // s and S are two screens, and w and W two widgets. The id w is used on two screens, and
    // screen id s by two clients. That makes three screens in all, and b cannot reach a's S by
    // name.
    s.Build(
        a, {"screen_add s", "screen_add S", "widget_add s w string", "widget_add S w string", "widget_add s W string"});
    s.Build(b, {"screen_add s", "widget_add s w string"});
    EXPECT_EQ(s.server.ScreenCount(), 3u);
    EXPECT_EQ(s.Say(b, "screen_del S").at(0).rfind("huh? ", 0), 0u) << "another client's screen";
}

TEST(ServerProtocolCommands, LimitsAreRefusedAtTheirEdge)
{
    Session s;
    const int client = s.Join();
    // The client fills its screen allowance exactly, the next screen is refused, and deleting one
    // makes room for exactly one more.
    for (size_t i = 0; i < kMaxScreensPerClient; ++i) {
        ASSERT_EQ(s.Say(client, std::string("screen_add s").append(std::to_string(i))), Lines{"success"}) << i;
    }
    EXPECT_EQ(s.Say(client, "screen_add one_more").at(0).rfind("huh? ", 0), 0u);
    EXPECT_EQ(s.server.ScreenCount(), kMaxScreensPerClient);
    s.Build(client, {"screen_del s0"});
    EXPECT_EQ(s.Say(client, "screen_add one_more"), Lines{"success"});

    // Screen s1 is filled to the per-screen widget limit, and one more widget there is refused.
    for (size_t i = 0; i < kMaxWidgetsPerScreen; ++i) {
        ASSERT_EQ(s.Say(client, "widget_add s1 w" + std::to_string(i) + " string"), Lines{"success"}) << i;
    }
    EXPECT_EQ(s.Say(client, "widget_add s1 one_more string").at(0).rfind("huh? ", 0), 0u);

    // Values at their limits are accepted: an id of exactly kMaxIdLength characters and a text of
    // exactly kMaxTextLength.
    const std::string longest(kMaxIdLength, 'i');
    EXPECT_EQ(s.Say(client, "widget_add s2 " + longest + " string"), Lines{"success"});
    EXPECT_EQ(s.Say(client, "widget_set s2 " + longest + " 1 1 {" + std::string(kMaxTextLength, 't') + "}"),
              Lines{"success"});
    // The largest values the refusal list refuses one step beyond: width and height 256, cursor
    // positions of plus or minus 100000, and a duration of 2147483647, the largest int.
    s.Build(client, {"screen_set s2 -wid 256 -hgt 256 -cursor_x 100000 -cursor_y -100000 -duration 2147483647"});
}

TEST(ServerProtocolCommands, ClientSetTakesANameAndAHeartbeat)
{
    Session s;
    const int client = s.Join();
    // The first two lines set the name: with the dash, and without it ("name other"). Heartbeat
    // goes off, then to open, and the screen added last is the one shown.
    s.Build(client, {"client_set -name {my client}", "client_set name other -heartbeat off",
                     "client_set -heartbeat open", "screen_add s"});
    s.Tick();
    // With client and screen both at open, the shown screen beats: the resolved heartbeat is read
    // from State() after a tick.
    EXPECT_TRUE(s.server.State().heartbeat) << "open is the default, on";
}

TEST(ServerProtocolCommands, SleepAndNoopAnswerAtOnce)
{
    Session s;
    const int client = s.Join();
    // sleep is answered like noop, at once, even for 30; the server does not wait before replying.
    s.Build(client, {"noop", "sleep 0", "sleep 30"});
}

// ---- What the display is asked to do -----------------------------------------

TEST(ServerProtocolDisplay, OutputsAreABitPatternMaskedToTheDisplay)
{
    // The stored value is the requested bits masked to the display's outputs, at most 31 of them.
    // With 4 outputs the mask is 15: "on" and -1 give 15, 255 & 15 gives 15, and 5 stays 5. From
    // 31 outputs up the mask is INT_MAX, and 30 outputs give INT_MAX >> 1. A display without
    // outputs refuses the command and stays at -1.
    const struct {
        int outputs;  // the display has
        const char* line;
        const char* reply;
        int result;
    } cases[] = {
        {4, "output on", "success", 15},       {4, "output off", "success", 0},
        {4, "output 5", "success", 5},         {4, "output 255", "success", 15},
        {4, "output -1", "success", 15},       {1, "output on", "success", 1},
        {40, "output on", "success", INT_MAX}, {40, "output 2147483647", "success", INT_MAX},
        {31, "output on", "success", INT_MAX}, {30, "output on", "success", INT_MAX >> 1},
        {32, "output on", "success", INT_MAX}, {32, "output -1", "success", INT_MAX},
        {0, "output on", "huh?", -1},          {0, "output 1", "huh?", -1},
    };
    // Outputs() is -1 before any output command, so an accepted command always changes it. The
    // reply is compared by prefix only, because refusals carry a reason after "huh?".
    for (const auto& c : cases) {
        Session s(Display(20, 4, c.outputs));
        const int client = s.Join();
        EXPECT_EQ(s.server.Outputs(), -1);
        const Lines replies = s.Say(client, c.line);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].substr(0, std::string(c.reply).size()), c.reply) << c.outputs << " " << c.line;
        EXPECT_EQ(s.server.Outputs(), c.result) << c.outputs << " " << c.line;
    }
}

TEST(ServerProtocolDisplay, TheBacklightIsTheShownScreensWish)
{
    // The shown screen's -backlight wins unless it is open, in which case the client's setting
    // counts. blink and flash both count as lit. A screen toggle flips the client's off to lit,
    // and two client toggles cancel out.
    const struct {
        std::vector<const char*> client;  // backlight commands
        const char* screen;               // -backlight of the screen
        bool lit;
    } cases[] = {
        {{}, "open", true},
        {{"backlight off"}, "open", false},
        {{"backlight off"}, "on", true},
        {{"backlight on"}, "off", false},
        {{"backlight toggle"}, "open", false},
        {{"backlight toggle", "backlight toggle"}, "open", true},
        {{"backlight off", "backlight blink"}, "open", true},
        {{"backlight off", "backlight flash"}, "open", true},
        {{"backlight off"}, "toggle", true},
        {{"backlight off"}, "blink", true},
    };
    for (const auto& c : cases) {
        Session s;
        const int client = s.Join();
        // Each backlight line is built on its own, so a refusal of any single one is caught by
        // Build at that line.
        for (const char* line : c.client) s.Build(client, {line});
        s.Build(client, {"screen_add s"});
        s.Build(client, {("screen_set s -backlight " + std::string(c.screen)).c_str()});
        // Before the tick the server's own screen is shown, and it is lit even if the client
        // turned its backlight off.
        EXPECT_TRUE(s.server.Backlight()) << "the server's own screen is lit";
        s.Tick();
        ASSERT_EQ(s.ShownId(), "s");
        EXPECT_EQ(s.server.Backlight(), c.lit) << c.screen;
    }
}

TEST(ServerProtocolDisplay, TheHeartbeatIsResolvedForTheShownScreen)
{
    // As with the backlight, the screen's heartbeat wins unless it is open, and then the client's
    // setting counts; with both open it beats.
    const struct {
        const char* client;  // client_set -heartbeat
        const char* screen;  // screen_set -heartbeat
        bool beats;
    } cases[] = {
        {"on", "open", true}, {"off", "open", false}, {"off", "on", true}, {"on", "off", false}, {"open", "open", true},
    };
    for (const auto& c : cases) {
        Session s;
        const int client = s.Join();
        s.Build(client, {("client_set -heartbeat " + std::string(c.client)).c_str(), "screen_add s",
                         ("screen_set s -heartbeat " + std::string(c.screen)).c_str()});
        // Before the tick the server's own screen is shown, and its heartbeat is off whatever the
        // client set.
        EXPECT_FALSE(s.server.State().heartbeat) << "the server's own screen has none";
        s.Tick();
        EXPECT_EQ(s.server.State().heartbeat, c.beats) << c.client << " " << c.screen;
    }
}

// ---- Which screen is shown ---------------------------------------------------

// The ids shown after each of frames ticks, joined with spaces.
std::string Timeline(Session& s, int frames)
{
    // Each frame ticks first and then records, so the first id is the screen shown after one
    // frame, not the one before.
    std::string shown;
    for (int i = 0; i < frames; ++i) {
        s.Tick();
        if (!shown.empty()) shown += ' ';
        shown += s.ShownId();
    }
    return shown;
}

TEST(ServerProtocolScheduler, ScreensTakeTurnsForTheirDuration)
{
    Session s;
    const int a = s.Join();
    const int b = s.Join();
    // a1 lasts 2 frames, a2 3 and b1 1, so one round is 6 frames in order of adding across
    // clients: a1 a1 a2 a2 a2 b1. The 13 frames are two rounds and the start of a third.
    s.Build(a, {"screen_add a1", "screen_set a1 -duration 2", "screen_add a2", "screen_set a2 -duration 3"});
    s.Build(b, {"screen_add b1", "screen_set b1 -duration 1"});
    EXPECT_EQ(s.ShownId(), "_server_") << "a new screen shows from the next frame";
    EXPECT_EQ(Timeline(s, 13), "a1 a1 a2 a2 a2 b1 a1 a1 a2 a2 a2 b1 a1");
}

TEST(ServerProtocolScheduler, ClientsHearWhenTheirScreensComeAndGo)
{
    Session s;
    const int a = s.Join();
    const int b = s.Join();
    // Both screens last 2 frames. The first tick shows a1, so only a hears listen; b hears nothing
    // until its screen comes up.
    s.Build(a, {"screen_add a1", "screen_set a1 -duration 2"});
    s.Build(b, {"screen_add b1", "screen_set b1 -duration 2"});
    s.Tick();
    EXPECT_EQ(s.sink.Take(a), Lines{"listen a1"});
    EXPECT_TRUE(s.sink.Take(b).empty());
    s.Tick();
    EXPECT_TRUE(s.sink.Empty());
    s.Tick();
    // At the third tick a1's turn ends. a hears ignore and b hears listen in the same tick.
    EXPECT_EQ(s.sink.Take(a), Lines{"ignore a1"});
    EXPECT_EQ(s.sink.Take(b), Lines{"listen b1"});
    // A screen that is the only one of its class starts a new turn, unannounced.
    EXPECT_EQ(s.Say(b, "screen_del b1"), (Lines{"success", "ignore b1"}));
    EXPECT_EQ(s.sink.Take(a), Lines{"listen a1"});
    // With a1 the only screen in its class, its turn ends and restarts every 2 frames, yet 10
    // frames bring no ignore or listen notices.
    s.Tick(10);
    EXPECT_TRUE(s.sink.Empty());
}

TEST(ServerProtocolScheduler, OnlyTheHighestClassPresentIsShown)
{
    // The highest class present shows and its screens take turns; lower classes never show. Input
    // outranks alert. Of two alerts, the one added later is shown every frame. Hidden screens
    // never show, so a client with only a hidden screen leaves the server's screen up. The numbers
    // map by range: 12 is foreground and 200 background.
    const struct {
        const char* screens;  // id:priority ...
        const char* timeline;
    } cases[] = {
        {"b:background i:info j:info", "i j i j i j"},
        {"b:background c:background", "b c b c b c"},
        {"i:info f:foreground g:foreground", "f g f g f g"},
        {"f:foreground a:alert", "a a a a a a"},
        {"a:alert b:alert", "b b b b b b"},
        {"n:input a:alert", "n n n n n n"},
        {"h:hidden", "_server_ _server_ _server_ _server_ _server_ _server_"},
        {"h:hidden b:background", "b b b b b b"},
        {"i:info f:12 k:200", "f f f f f f"},
    };
    for (const auto& c : cases) {
        Session s;
        const int client = s.Join();
        // The screens are written as id:priority pairs. Each gets duration 1, so screens sharing a
        // class alternate every frame.
        std::istringstream screens(c.screens);
        std::string screen;
        while (screens >> screen) {
            const size_t colon = screen.find(':');
            const std::string id = screen.substr(0, colon);
            s.Build(client, {("screen_add " + id).c_str(),
                             ("screen_set " + id + " -duration 1 -priority " + screen.substr(colon + 1)).c_str()});
        }
        EXPECT_EQ(Timeline(s, 6), c.timeline) << c.screens;
    }
}

TEST(ServerProtocolScheduler, AnAlertStaysUntilItGoesThenTheTurnsGoOn)
{
    Session s;
    const int client = s.Join();
    // i and j take turns of 2 frames each, so three frames show i i j.
    s.Build(client, {"screen_add i", "screen_set i -duration 2", "screen_add j", "screen_set j -duration 2"});
    EXPECT_EQ(Timeline(s, 3), "i i j");
    s.Build(client, {"screen_add alarm", "screen_set alarm -priority alert -duration 1"});
    // An alert with duration 1 still shows every frame, because no other screen is in its class.
    EXPECT_EQ(Timeline(s, 4), "alarm alarm alarm alarm");
    s.Build(client, {"screen_set alarm -priority info"});
    // Lowered to info, alarm rejoins the turns at its place in adding order, after j. The turns
    // resume after it, with i, so five frames show i i j j alarm.
    EXPECT_EQ(Timeline(s, 5), "i i j j alarm") << "the turns go on from the alarm's place, after j";
}

TEST(ServerProtocolScheduler, ATimedOutScreenIsDeletedAfterItsFrames)
{
    Session s;
    const int client = s.Join();
    // t is foreground with a timeout of 3; u is info and cannot show while t exists. After t's
    // three frames t is deleted, u shows from the next frame, and the client hears listen t,
    // ignore t and listen u.
    s.Build(client, {"screen_add t", "screen_set t -timeout 3 -priority foreground", "screen_add u"});
    EXPECT_EQ(Timeline(s, 5), "t t t u u");
    EXPECT_EQ(s.sink.Take(client), (Lines{"listen t", "ignore t", "listen u"}));
    EXPECT_EQ(s.server.ScreenCount(), 1u);
    // The timed-out screen is really gone: the client's own screen_del of it is refused as for an
    // unknown id.
    EXPECT_EQ(s.Say(client, "screen_del t").at(0).rfind("huh? ", 0), 0u);
}

TEST(ServerProtocolScheduler, OnlyShownFramesCountTowardsATimeout)
{
    Session s;
    const int client = s.Join();
    // t has timeout 4 and duration 2. It shows in frames 1-2, u in 3-5 and t again in 6-7, which
    // makes four shown frames. t is then deleted and u shows alone, so frames u shows do not count
    // toward t's timeout.
    s.Build(client,
            {"screen_add t", "screen_set t -timeout 4 -duration 2", "screen_add u", "screen_set u -duration 3"});
    EXPECT_EQ(Timeline(s, 11), "t t u u u t t u u u u");
    EXPECT_EQ(s.server.ScreenCount(), 1u);
}

TEST(ServerProtocolScheduler, DeletingTheShownScreenMovesOnAtOnce)
{
    Session s;
    const int a = s.Join();
    const int b = s.Join();
    s.Build(a, {"screen_add a1", "screen_add a2"});
    s.Build(b, {"screen_add b1"});
    s.Tick();
    s.sink.Take(a);
    // Deleting the shown a1 makes a2 shown at once. The client hears ignore a1 and listen a2 right
    // after its success.
    EXPECT_EQ(s.Say(a, "screen_del a1"), (Lines{"success", "ignore a1", "listen a2"}));
    EXPECT_EQ(s.ShownId(), "a2");
    // Deleting a2 then moves the display to b1, a's ignore comes in its replies and b's listen
    // comes as a notice.
    EXPECT_EQ(s.Say(a, "screen_del a2"), (Lines{"success", "ignore a2"}));
    EXPECT_EQ(s.ShownId(), "b1");
    EXPECT_EQ(s.sink.Take(b), Lines{"listen b1"});
    // With the last client screen gone through a disconnect, the server's screen shows and nobody
    // is sent anything.
    s.server.Disconnect(b);
    EXPECT_EQ(s.ShownId(), "_server_");
    EXPECT_TRUE(s.sink.Empty());
}

TEST(ServerProtocolScheduler, LeftAndRightStepThroughTheScreens)
{
    Session s;
    const int a = s.Join();
    const int b = s.Join();
    // With no client screens, an unreserved Right leaves the server's screen up.
    s.server.Key("Right");  // nothing to step through yet
    EXPECT_EQ(s.ShownId(), "_server_");
    s.Build(a, {"screen_add a1", "screen_add a2", "screen_set a2 -duration 3"});
    s.Build(b, {"screen_add b1", "screen_set b1 -priority background"});
    s.Tick();
    s.sink.Take(a);
    // Nobody reserved Right, so it steps from a1 to a2 in the same turn class. The change is
    // announced at once, as ignore a1 followed by listen a2.
    s.server.Key("Right");
    EXPECT_EQ(s.ShownId(), "a2");
    EXPECT_EQ(s.sink.Take(a), (Lines{"ignore a1", "listen a2"}));
    EXPECT_EQ(Timeline(s, 4), "a2 a2 a1 a1") << "a step starts a new turn; the background screen never shows";
    // Left steps backwards through the same turn list. From a1, the first, it wraps around to a2,
    // the last.
    s.server.Key("Left");
    EXPECT_EQ(s.ShownId(), "a2");
    s.server.Key("Left");
    EXPECT_EQ(s.ShownId(), "a1");
    s.server.Key("Left");
    EXPECT_EQ(s.ShownId(), "a2") << "from the first back to the last";
    s.server.Key("Enter");  // unreserved and not a step: ignored
    EXPECT_EQ(s.ShownId(), "a2");
    // Screens that do not take turns are not stepped away from.
    s.Build(b, {"screen_set b1 -priority alert"});
    s.Tick();
    s.server.Key("Right");
    EXPECT_EQ(s.ShownId(), "b1");
}

TEST(ServerProtocolScheduler, TheTurnsGoOnFromWhereAHiddenOrDeletedScreenWas)
{
    Session s;
    const int client = s.Join();
    s.Build(client, {"screen_add a", "screen_add b", "screen_add c", "screen_add d"});
    s.Tick();
    // After one tick a is shown, and Right steps to b.
    s.server.Key("Right");
    ASSERT_EQ(s.ShownId(), "b");
    // Hiding the shown b moves on, at the next tick, to c, which comes after b's place.
    s.Build(client, {"screen_set b -priority hidden"});
    s.Tick();
    EXPECT_EQ(s.ShownId(), "c");
    s.server.Key("Left");
    EXPECT_EQ(s.ShownId(), "a") << "the hidden screen is passed over";
    s.server.Key("Right");
    ASSERT_EQ(s.ShownId(), "c");
    s.sink.Take(client);
    // Deleting the shown c moves on at once to d. Deleting d then wraps around to a, the first in
    // order.
    EXPECT_EQ(s.Say(client, "screen_del c"), (Lines{"success", "ignore c", "listen d"}));
    EXPECT_EQ(s.Say(client, "screen_del d"), (Lines{"success", "ignore d", "listen a"}))
        << "from the end round to the start";
}

TEST(ServerProtocolScheduler, TheServersScreenFitsTheDisplay)
{
    // The layout depends on the height. From 3 rows the title takes one line and each count its
    // own. At 2 rows the counts share a line and are shortened as the width shrinks. At 1 row all
    // goes on one line, and at width 8 the title is dropped. Two clients and one hidden screen
    // give the counts 2 and 1, so the hidden screen still counts.
    const struct {
        int width;
        int height;
        Lines texts;  // of its widgets, title first
    } cases[] = {
        {20, 4, {"lumora", "Clients: 2", "Screens: 1"}},
        {40, 4, {"lumora", "Clients: 2", "Screens: 1"}},
        {16, 3, {"lumora", "Clients: 2", "Screens: 1"}},
        {40, 2, {"lumora", "Clients: 2  Screens: 1"}},
        {20, 2, {"lumora", "Clients:2 Screens:1"}},
        {16, 2, {"lumora", "Cli:2 Scr:1"}},
        {40, 1, {"lumora  Clients:2 Screens:1"}},
        {20, 1, {"lumora Cli:2 Scr:1"}},
        {16, 1, {"lumora C:2 S:1"}},
        {8, 1, {"C:2 S:1"}},
    };
    for (const auto& c : cases) {
        Session s(Display(c.width, c.height));
        const int a = s.Join();
        s.Join();
        s.Build(a, {"screen_add h", "screen_set h -priority hidden"});
        s.Tick();
        const Screen& shown = s.server.Shown();
        ASSERT_EQ(shown.id, "_server_");
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.height);
        Lines texts;
        // Each string widget must fit the display: its last column x - 1 + length must not pass
        // the width, and its row must not pass the height. On 20x2, "Clients:2 Screens:1" is 19
        // characters at x = 1, so it ends at column 19.
        for (const Widget& w : shown.widgets) {
            texts.push_back(w.text);
            EXPECT_TRUE(w.set);
            if (w.type == WidgetType::String) {
                EXPECT_LE(w.x - 1 + static_cast<int>(w.text.size()), c.width) << w.text;
                EXPECT_LE(w.y, c.height) << w.text;
            }
        }
        EXPECT_EQ(texts, c.texts) << c.width << "x" << c.height;
        // While the server's screen shows, no heartbeat is drawn and the backlight is lit.
        EXPECT_FALSE(s.server.State().heartbeat);
        EXPECT_TRUE(s.server.Backlight());
    }
}

TEST(ServerProtocolScheduler, TheServersScreenFollowsTheCounts)
{
    // With no tick at all, the server's screen updates on connect, on screen_add and on
    // disconnect. On the default 20x4 display, widget 1 holds the client count and widget 2 the
    // screen count.
    Session s;
    EXPECT_EQ(s.server.Shown().widgets.at(1).text, "Clients: 0");
    const int a = s.server.Connect();
    // Connect alone counts the client, before it has said hello.
    EXPECT_EQ(s.server.Shown().widgets.at(1).text, "Clients: 1");
    s.server.Line(a, "hello");
    s.server.Line(a, "screen_add x");
    // The screen is hidden so the server's screen stays shown, yet the hidden screen is still
    // counted.
    s.server.Line(a, "screen_set x -priority hidden");
    EXPECT_EQ(s.server.Shown().widgets.at(2).text, "Screens: 1");
    s.server.Disconnect(a);
    EXPECT_EQ(s.server.Shown().widgets.at(1).text, "Clients: 0");
    EXPECT_EQ(s.server.Shown().widgets.at(2).text, "Screens: 0");
}

TEST(ServerProtocolScheduler, TheFrameCounterAdvancesWithEachTick)
{
    Session s;
    // The frame counter in State() starts at 0 and goes up by one per tick, with or without
    // clients.
    EXPECT_EQ(s.server.State().frame, 0);
    s.Tick(5);
    EXPECT_EQ(s.server.State().frame, 5);
}

// ---- Keys --------------------------------------------------------------------

TEST(ServerProtocolKeys, AKeyGoesToWhoeverReservedItFirstInLine)
{
    // a's screen a1 reserves Enter and is shown; b holds Enter and Down
    // exclusively and Up shared; a holds Up shared too.
    const struct {
        // Order of claim: a key of the shown screen first, then an exclusive client reservation,
        // then a shared one, which goes to the shown screen's client. A key nobody reserved goes
        // nowhere.
        const char* key;
        bool bShown;     // b's screen shown instead of a's
        const char* to;  // "a", "b" or "" (nobody)
    } cases[] = {
        {"Enter", false, "a"},  // the shown screen's key wins over an exclusive one
        {"Enter", true, "b"},   // a's screen key only while a's screen is shown
        {"Down", false, "b"},   // exclusive: always
        {"Up", false, "a"},     // shared: to the shown screen's client
        {"Up", true, "b"},     {"Menu", false, ""}, {"Home", true, ""},
    };
    for (const auto& c : cases) {
        Session s;
        const int a = s.Join();
        const int b = s.Join();
        // a has a screen key Enter and shares Up. b holds Enter and Down exclusively and shares
        // Up, so Enter is claimed twice in different ways.
        s.Build(a, {"screen_add a1", "key_add a1 Enter", "client_add_key Up"});
        s.Build(b, {"screen_add b1", "client_add_key -exclusively Enter", "client_add_key -exclusively Down",
                    "client_add_key -shared Up"});
        s.Tick();
        // Right is reserved by nobody in any case, so it steps from a1 to b1.
        if (c.bShown) s.server.Key("Right");
        ASSERT_EQ(s.ShownId(), c.bShown ? "b1" : "a1");
        // Both sinks are emptied of listen and ignore notices, so each then holds only what the
        // key sends.
        s.sink.Take(a);
        s.sink.Take(b);
        s.server.Key(c.key);
        const std::string to = c.to;
        EXPECT_EQ(s.sink.Take(a), to == "a" ? Lines{"key " + std::string(c.key)} : Lines{}) << c.key;
        EXPECT_EQ(s.sink.Take(b), to == "b" ? Lines{"key " + std::string(c.key)} : Lines{}) << c.key;
        EXPECT_EQ(s.ShownId(), c.bShown ? "b1" : "a1") << "a reserved key does not step";
    }
}

TEST(ServerProtocolKeys, ReservedLeftAndRightDoNotStep)
{
    Session s;
    const int client = s.Join();
    // Left is reserved by the client and Right by the shown screen a. Both are delivered as key
    // notices, and neither steps.
    s.Build(client, {"screen_add a", "screen_add b", "client_add_key Left", "key_add a Right"});
    s.Tick();
    s.sink.Take(client);
    s.server.Key("Left");
    s.server.Key("Right");
    EXPECT_EQ(s.ShownId(), "a");
    EXPECT_EQ(s.sink.Take(client), (Lines{"key Left", "key Right"}));
}

TEST(ServerProtocolKeys, ClientReservationsConflictOnlyWithExclusiveOnes)
{
    // A shared reservation conflicts only with an exclusive one held by another client, while two
    // shared ones coexist. client_add_key answers per key, in order. Option words switch the mode
    // for the keys after them. Empty key names and names holding a tab are refused one by one. The
    // Q case also shows that a's reply to deleting a key it never held is success.
    const struct {
        const char* first;   // client a's command
        const char* second;  // then client b's
        Lines replies;       // to b
    } cases[] = {
        {"client_add_key -exclusively X", "client_add_key -shared X", {"huh?"}},
        {"client_add_key -exclusively X", "client_add_key -exclusively X", {"huh?"}},
        {"client_add_key X", "client_add_key X", {"success"}},
        {"client_add_key -shared X", "client_add_key -exclusively X", {"huh?"}},
        {"client_add_key -exclusively X Y",
         "client_add_key Z -exclusively X Y W",
         {"success", "huh?", "huh?", "success"}},
        {"client_add_key -exclusively X", "client_add_key -exclusively Y -shared X Z", {"success", "huh?", "success"}},
        {"client_add_key -exclusively Y", "client_add_key {} X \"a\\tb\"", {"huh?", "success", "huh?"}},
        // a's own changes: exclusive to shared frees the key for sharing
        {"client_add_key -exclusively X\nclient_add_key -shared X", "client_add_key X", {"success"}},
        {"client_add_key X\nclient_add_key -exclusively X", "client_add_key X", {"huh?"}},
        {"client_add_key -exclusively X\nclient_del_key X Q", "client_add_key -exclusively X", {"success"}},
        // screen keys are no reservation of the client
        {"screen_add s\nkey_add s X", "client_add_key -exclusively X", {"success"}},
    };
    for (const auto& c : cases) {
        Session s;
        const int a = s.Join();
        const int b = s.Join();
        std::istringstream first(c.first);
        // a's case lines are split on newlines and sent one by one, and each of their replies must
        // be success.
        for (std::string line; std::getline(first, line);) {
            for (const std::string& reply : s.Say(a, line)) EXPECT_EQ(reply, "success") << line;
        }
        const Lines replies = s.Say(b, c.second);
        ASSERT_EQ(replies.size(), c.replies.size()) << c.first << " / " << c.second;
        // b's replies are compared by prefix only, since a refusal carries a reason after "huh?".
        for (size_t i = 0; i < replies.size(); ++i)
            EXPECT_EQ(replies[i].substr(0, c.replies[i].size()), c.replies[i]) << c.first << " / " << c.second;
    }
}

TEST(ServerProtocolKeys, ScreenKeysAnswerOnceToAddAndPerKeyToDelete)
{
    Built b;
    // key_add answers once however many keys it names. Duplicates are dropped, and new keys are
    // added after Enter in order of first mention, so the keys are Enter, Up, Down.
    EXPECT_EQ(b.Say(b.client, "key_add s Up Down Up Enter"), Lines{"success"});
    EXPECT_EQ(b.server.Shown().keys, (Lines{"Enter", "Up", "Down"}));
    // key_del answers once per key. Left, which the screen never held, is refused without stopping
    // the deletion of Enter after it.
    const Lines replies = b.Say(b.client, "key_del s Up Left Enter");
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0], "success");
    EXPECT_EQ(replies[1].rfind("huh? ", 0), 0u);
    EXPECT_EQ(replies[2], "success");
    EXPECT_EQ(b.server.Shown().keys, Lines{"Down"});
}

TEST(ServerProtocolKeys, KeyLimits)
{
    Session s;
    const int client = s.Join();
    s.Build(client, {"screen_add s"});
    std::string screenKeys = "key_add s";
    std::string clientKeys = "client_add_key";
    // Each line names exactly the per-screen or per-client key limit, k0 through k(n-1).
    for (size_t i = 0; i < kMaxKeysPerScreen; ++i) screenKeys += " k" + std::to_string(i);
    for (size_t i = 0; i < kMaxKeysPerClient; ++i) clientKeys += " k" + std::to_string(i);
    EXPECT_EQ(s.Say(client, screenKeys), Lines{"success"});
    // Naming keys already held adds nothing, so the full list plus k0 again is still within the
    // limit.
    EXPECT_EQ(s.Say(client, screenKeys + " k0"), Lines{"success"}) << "keys held already are no more";
    EXPECT_EQ(s.Say(client, "key_add s one_more").at(0).rfind("huh? ", 0), 0u);
    // client_add_key answers per key, so n keys give n replies, all expected to be success at the
    // limit.
    EXPECT_EQ(s.Say(client, clientKeys).size(), kMaxKeysPerClient);
    const Lines replies = s.Say(client, "client_add_key -exclusively k0 one_more");
    ASSERT_EQ(replies.size(), 2u);
    // At the limit, k0 may still change from shared to exclusive, since that adds no key, while
    // the new key after it is refused.
    EXPECT_EQ(replies[0], "success") << "a key held may change how it is held";
    EXPECT_EQ(replies[1].rfind("huh? ", 0), 0u);
    // Deleting one client key makes room for exactly one new one.
    s.Build(client, {"client_del_key k1"});
    EXPECT_EQ(s.Say(client, "client_add_key one_more"), Lines{"success"});
}

TEST(ServerProtocolKeys, KeyNamesThatAreNotOneWordGoNowhere)
{
    Session s;
    const int client = s.Join();
    s.Build(client, {"screen_add s", "client_add_key -exclusively Up"});
    s.Tick();
    s.sink.Take(client);
    // Up is reserved exclusively, yet a name that is empty, two words, Up followed by a newline,
    // or a control character reaches nobody. A name must be one whole word before it can match a
    // reservation.
    for (const char* name : {"", "Up Down", "Up\n", "\x01"}) s.server.Key(name);
    EXPECT_TRUE(s.sink.Empty());
}

// ---- What a client may hold ----------------------------------------------------

bool Refused(const Lines& replies) { return replies.size() == 1 && replies[0].rfind("huh? ", 0) == 0; }

TEST(ServerProtocolLimits, EveryTextIsBoundedInLength)
{
    // Each text a widget takes is checked: string text, title, scroller text, and the begin and
    // end labels of a pbar. The T in each line is replaced by the text under test.
    const char* lines[] = {
        "widget_set s str 1 1 {T}",         "widget_set s ttl {T}",
        "widget_set s sc 1 1 20 1 h 1 {T}", "widget_set s pb 1 1 5 500 {T}",
        "widget_set s pb 1 1 5 500 b {T}",
    };
    for (const char* line : lines) {
        // Each field is tried at kMaxTextLength, which must succeed, and at one more, which must
        // be refused and leave the snapshot unchanged.
        for (const size_t length : {kMaxTextLength, kMaxTextLength + 1}) {
            Built b;
            std::string said = line;
            said.replace(said.find('T'), 1, std::string(length, 't'));
            const std::string before = Snapshot(b);
            const Lines replies = b.Say(b.client, said);
            if (length <= kMaxTextLength) {
                EXPECT_EQ(replies, Lines{"success"}) << line << " " << length;
            } else {
                EXPECT_TRUE(Refused(replies)) << line << " " << length;
                EXPECT_EQ(Snapshot(b), before) << line;
            }
        }
    }
}

// The largest n for which say(n) is answered success, from 0 to most; say(n)
// must replace what say did before (a widget's text, a name), so that only
// the last success counts.
template <typename Say>
size_t Largest(size_t most, Say say)
{
    // A binary search over 0..most. mid rounds up, so low = mid always moves forward and the loop
    // ends with low == high. If most is 10 and say works up to 6: mid 5 works, then 8 fails (high
    // 7), 6 works, 7 fails (high 6), and the answer is 6.
    size_t low = 0;
    size_t high = most;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (say(mid)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    // The search may end on a failed try. Saying low again makes the largest success the state
    // that stays, and it checks that say(0) at least succeeds.
    EXPECT_TRUE(say(low));
    return low;
}

// A client that has built all it may: screens of widgets with the longest
// text, and the last bytes in a text or in its name.
struct Full : Session {
    Full()
    {
        // Screens are filled with widgets of full-length text until something is refused. Only
        // full-text widgets count in widgets.
        client = Join();
        const std::string text(kMaxTextLength, 't');
        auto ok = [&](const std::string& line) { return Say(client, line) == Lines{"success"}; };
        for (size_t screen = 0; screen < kMaxScreensPerClient; ++screen) {
            const std::string id = "s" + std::to_string(screen);
            if (!ok("screen_add " + id)) break;
            last = id;
            for (size_t i = 0; i < kMaxWidgetsPerScreen; ++i) {
                const std::string widget = id + " w" + std::to_string(i);
                if (!ok("widget_add " + widget + " string")) break;
                // When a full-length text is first refused, that widget gets the longest text the
                // budget still allows, and the constructor stops with the budget used up.
                if (!ok("widget_set " + widget + " 1 1 {" + text + "}")) {
                    Largest(kMaxTextLength - 1, [&](size_t n) {
                        return ok("widget_set " + widget + " 1 1 {" + std::string(n, 't') + "}");
                    });
                    return;
                }
                ++widgets;
            }
        }
        // If every screen and widget fit, the client's name takes the longest length the budget
        // still allows.
        Largest(kMaxNameLength, [&](size_t n) { return ok("client_set -name {" + std::string(n, 'n') + "}"); });
    }
    int client = 0;
    size_t widgets = 0;  // with the longest text
    std::string last;    // the last screen, where they stopped
};

// A client's state has a budget of bytes: past it every addition is refused
// and changes nothing; what it deletes it may build again; other clients have
// budgets of their own.
TEST(ServerProtocolLimits, AClientHoldsNoMoreThanItsBudget)
{
    Full full;
    // The budget must run out after s1 is full, because the test deletes and rebuilds s1. It must
    // also run out before the last screen is full, so a widget_add there is refused by the budget
    // and not by the widget limit.
    ASSERT_GT(full.widgets, kMaxWidgetsPerScreen) << "the test deletes and builds again the second screen";
    ASSERT_NE(full.widgets % kMaxWidgetsPerScreen, 0u) << "the last screen has room for widgets";
    // The budget, not the count of widgets, stopped the client. Their texts also used more than
    // half of kMaxClientBytes, so texts dominate what is counted.
    EXPECT_LT(full.widgets * kMaxTextLength, kMaxClientBytes) << "the budget stops the client";
    EXPECT_GT(full.widgets * kMaxTextLength, kMaxClientBytes / 2) << "and its texts took most of it";
    // Each addition needs more bytes: a new screen, a widget, a screen key, a client key, a menu
    // item, and a name for s0, which has none yet.
    const std::string additions[] = {
        "screen_add more",
        "widget_add " + full.last + " more string",
        "key_add s0 Up",
        "client_add_key Up",
        "menu_add_item {} a action A",
        "screen_set s0 -name {a name}",
    };
    // refusedAll also checks that the number of screens did not change, since a refused screen_add
    // must not leave a screen behind.
    auto refusedAll = [&] {
        const size_t screens = full.server.ScreenCount();
        for (const std::string& line : additions) EXPECT_TRUE(Refused(full.Say(full.client, line))) << line;
        EXPECT_EQ(full.server.ScreenCount(), screens);
    };
    refusedAll();

    // A second client can still store a full-length text, so the first client's full budget does
    // not limit others.
    const int other = full.Join();
    full.Build(other, {"screen_add s", "widget_add s w string",
                       "widget_set s w 1 1 {" + std::string(kMaxTextLength, 'o') + "}"});

    // A screen deleted gives back all it held, and it can be built again.
    full.Build(full.client, {"screen_del s1", "screen_add s1"});
    for (size_t i = 0; i < kMaxWidgetsPerScreen; ++i) {
        const std::string widget = "s1 w" + std::to_string(i);
        full.Build(full.client, {"widget_add " + widget + " string",
                                 "widget_set " + widget + " 1 1 {" + std::string(kMaxTextLength, 't') + "}"});
    }
    refusedAll();
    // With s1 gone, enough bytes come back that each addition succeeds.
    full.Build(full.client, {"screen_del s1"});
    for (const std::string& line : additions) EXPECT_EQ(full.Say(full.client, line), Lines{"success"}) << line;
}

// A widget in more frames than are drawn is refused; a frame as deep as is
// drawn is drawn, empty.
TEST(ServerProtocolLimits, WidgetsNestNoDeeperThanTheyAreDrawn)
{
    // The frame at this depth: f0 on the screen, f1 in it, and so on.
    auto frame = [](int depth) { return std::string("f").append(std::to_string(depth)); };
    Session s;
    const int client = s.Join();
    // The frames run from f0 down to f(kMaxFrameDepth), one nested in the one before.
    s.Build(client, {"screen_add s", "widget_add s f0 frame"});
    for (int depth = 1; depth <= kMaxFrameDepth; ++depth)
        s.Build(client, {"widget_add s " + frame(depth) + " frame -in " + frame(depth - 1)});
    // A string in f(kMaxFrameDepth - 1) sits at depth kMaxFrameDepth and is accepted.
    s.Build(client, {"widget_add s w string -in " + frame(kMaxFrameDepth - 1)});
    // A string or frame put in f(kMaxFrameDepth) would be one level deeper than is drawn, so both
    // are refused. That deepest frame stays empty.
    EXPECT_TRUE(Refused(s.Say(client, "widget_add s x string -in " + frame(kMaxFrameDepth))));
    EXPECT_TRUE(Refused(s.Say(client, "widget_add s y frame -in " + frame(kMaxFrameDepth))));
}

// ---- Running out of memory -----------------------------------------------------

// A connection that runs out of memory is either a client or nothing at all,
// and the server's screen shows which.
TEST(ServerProtocolMemory, AConnectionIsMadeWholeOrNotAtAll)
{
    for (const DisplayInfo& display : {Display(), Display(20, 2), Display(16, 1)}) {
        // allowed is the number of allocations that succeed before the next one is refused. It
        // rises from 0 until a Connect completes without any refusal, so every allocation inside
        // Connect fails once.
        for (long allowed = 0;; ++allowed) {
            Session s(display);
            // One client joins before allocations start to fail, so a failed Connect leaves one
            // client and a completed one leaves two.
            s.Join();
            test::FailAfter(allowed);
            const int id = s.server.Connect();
            const bool failed = test::AllocationRefused();
            test::StopFailing();
            // An id of 0 means no client was added. Otherwise the new client is whole and answers
            // hello with one line.
            EXPECT_EQ(s.server.ClientCount(), id == 0 ? 1u : 2u) << allowed;
            if (id != 0) {
                EXPECT_EQ(s.Say(id, "hello").size(), 1u) << allowed;
            }
            // The server's own screen counts the clients there are, from the next frame on.
            s.Tick();
            std::string texts;
            for (const Widget& w : s.server.Shown().widgets) texts += w.text + "|";
            const std::string count = std::to_string(s.server.ClientCount());
            // Only displays of at least two rows are checked, because the one-row layout
            // abbreviates the count. The two forms cover "Clients: n" on its own line and
            // "Clients:n " before the screen count.
            if (display.height >= 2) {
                EXPECT_TRUE(texts.find("Clients: " + count + "|") != std::string::npos ||
                            texts.find("Clients:" + count + " ") != std::string::npos)
                    << texts << " failing after " << allowed;
            }
            // When no allocation was refused, Connect had all the memory it needed, so larger
            // values of allowed would test the same path again.
            if (!failed) break;
        }
    }
}

// Each command, with each of its allocations failing in turn: it is refused
// and has changed nothing, or it has done all it does (a notice of the
// server's may be lost); said again, it does what it does with memory to
// spare. A client that cannot be answered is dropped.
TEST(ServerProtocolMemory, ACommandIsDoneWholeOrNotAtAll)
{
    // longer makes each text longer than a std::string can hold without its own allocation, so
    // copying it allocates and can fail.
    const std::string longer = " {a text longer than fits in a string object}";
    const std::string lines[] = {
        "client_set -name" + longer,
        "screen_add t",
        "screen_set s -priority alert -name" + longer,
        "screen_del s",
        "widget_add s w2 string -in fr",
        "widget_set s str 1 1" + longer,
        "widget_set s pb 1 1 5 500" + longer + longer,
        "widget_del s fr",
        "key_add s Up Down {AKeyNameLongerThanFitsInAString}",
        "key_del s Enter",
        "client_add_key -exclusively Up {AKeyNameLongerThanFitsInAString}",
        "client_del_key Up",
        "backlight off",
        "menu_add_item {} a action" + longer,
    };
    for (const std::string& line : lines) {
        // A run on a reference Built, with memory to spare, gives the replies and snapshot that
        // each failing run is judged against.
        Built reference;
        const Lines expected = reference.Say(reference.client, line);
        const std::string after = Snapshot(reference);
        // As in the connection test, allowed rises until the command runs with no refused
        // allocation. Each run uses a fresh Built, so each starts from the same state.
        for (long allowed = 0;; ++allowed) {
            Built b;
            const std::string before = Snapshot(b);
            test::FailAfter(allowed);
            b.server.Line(b.client, line);
            const bool failed = test::AllocationRefused();
            test::StopFailing();
            const Lines replies = b.sink.Take(b.client);
            // With no refused allocation the command ran as in the reference, so its replies must
            // match and the search ends.
            if (!failed) {
                EXPECT_EQ(replies, expected) << line;
                break;
            }
            // A client that could not be answered is dropped entirely, and no client is left.
            if (!b.sink.hangups.empty()) {
                EXPECT_EQ(b.server.ClientCount(), 0u) << line << " failing after " << allowed;
                continue;
            }
            // Its answer went out; only a notice of the server's may be lost.
            if (!replies.empty() && replies[0] == expected[0]) {
                EXPECT_EQ(Snapshot(b), after) << line << " failing after " << allowed;
                continue;
            }
            // Otherwise the command must be refused with exactly "huh? out of memory" and change
            // nothing. Said again with memory to spare, it must give the reference replies and
            // state.
            EXPECT_EQ(replies, Lines{"huh? out of memory"}) << line << " failing after " << allowed;
            EXPECT_EQ(Snapshot(b), before) << line << " failing after " << allowed;
            EXPECT_EQ(b.Say(b.client, line), expected) << line << " again after failing after " << allowed;
            EXPECT_EQ(Snapshot(b), after) << line << " again after failing after " << allowed;
        }
    }
}

}  // namespace
}  // namespace lumora::server
