// The display server's menus as a person at the keypad and a client see
// them: keys pressed in, frames drawn and menuevents sent out; the menu
// commands and their refusals; the editors of numeric, alpha and ip items.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "render/Glyphs.h"
#include "protocol/Limits.h"
#include "menu/MenuEditor.h"
#include "render/Renderer.h"
#include "support/Allocations.h"
#include "support/PictureRows.h"
#include "Server.h"
#include "support/ServerSession.h"

namespace lumora::server {
namespace {

using Lines = std::vector<std::string>;

// The rows as a person reads them, custom characters as their glyphs' signs.
Lines Rows(const Picture& picture) { return test::PictureRows(picture); }

// Builds the display the menu tests run on, 20 columns by 4 rows unless given. Two outputs and a
// contrast of 50 make the server's menu list a Contrast and an Outputs entry. Brightness is not
// set here, and with this display the menu has no Brightness entry.
// TheDisplaysSettingsAreInTheMenu sets brightness itself, and sets contrast -1 and outputs 0 to
// show those entries go.
DisplayInfo Display(int width = 20, int height = 4)
{
    DisplayInfo display;
    display.width = width;
    display.height = height;
    display.description = "menu test display";
    // Two outputs make the Outputs menu list Output 1 and Output 2, and the settings test turns on
    // output 2 of these two.
    display.outputs = 2;
    display.contrast = 50;
    return display;
}

// A server, what it draws, and the talk of its clients.
struct Session : test::ServerSession {
    // The renderer gets the same width and height as the server's display, so each Frame row is
    // exactly display.width characters and there are display.height rows, which is what every
    // expected frame in this file is written against.
    explicit Session(const DisplayInfo& display = Display())
        : ServerSession(display), renderer(display.width, display.height, DisplayTraits{})
    {
    }

    // Keys pressed one after another, named in one string ("Escape Down Enter").
    void Press(const std::string& keys)
    {
        // Names are split on whitespace and given to the server one Key call each, in order, so
        // extra spaces never make an empty key.
        std::istringstream names(keys);
        for (std::string key; names >> key;) server.Key(key);
    }
    // Draws the screen the server shows now, with its state, and reads it back as text rows. No
    // Tick happens here, so a frame reflects only the keys and lines already handed in.
    Lines Frame() { return Rows(renderer.Draw(server.Shown(), server.State())); }
    // The frame with the screen's cursor where it shows (in the first half of its blink).
    Lines FrameWithCursor()
    {
        // When the shown screen's cursor is not Off, one extra last row gives its column and row.
        // For example "cursor at 3,2" is the third column of the second row. With the cursor off,
        // the result equals Frame().
        Lines rows = Frame();
        const Screen& shown = server.Shown();
        if (shown.cursor != Cursor::Off)
            rows.push_back("cursor at " + std::to_string(shown.cursorX) + "," + std::to_string(shown.cursorY));
        return rows;
    }

    // Built after the base server from the display passed to the constructor, and kept for the
    // session's life so every Frame draws through it.
    Renderer renderer;
};

// A client with one item of every type, and a menu in its menu.
constexpr std::string_view kEveryType[] = {
    "menu_add_item {} act action {Run it}",
    "menu_add_item {} cb checkbox Check -value off -allow_gray true",
    "menu_add_item {} rg ring Ring -strings {One\tTwo\tThree} -value 1",
    "menu_add_item {} sl slider Slide -value 5 -minvalue 0 -maxvalue 10 -mintext lo -maxtext hi",
    "menu_add_item {} num numeric Number -value 42 -minvalue 0 -maxvalue 100",
    "menu_add_item {} al alpha Name -value AB -maxlength 4",
    "menu_add_item {} ip ip Addr -value 10.0.0.1",
    "menu_add_item {} sub menu More",
    "menu_add_item sub deep action Deep",
};

// A session whose one client, named Demo, holds every item of kEveryType. Each case below builds a
// fresh Demo, so keys pressed in one case never carry into the next.
struct Demo : Session {
    Demo()
    {
        // The client joins before anything is built, because Build sends its lines as this client.
        client = Join("Demo");
        // Each line is sent on its own with {} naming the client's main menu. After the loop the
        // main menu holds act, cb, rg, sl, num, al, ip and sub, and deep sits inside sub.
        for (std::string_view line : kEveryType) Build(client, {line});
    }
    // The id Join gave, used with Build, Say and sink.Take.
    int client = 0;
};

// ---- Keys, frames and events ---------------------------------------------------

TEST(ServerMenuKeys, KeySequencesDrawFramesAndTellTheOwner)
{
    // Each case is a key string pressed into a fresh Demo, the frame after its last key, and the
    // menuevent lines the client received, in order. Escape opens the server's menu with Demo's
    // entry first and selected, and Enter enters Demo.
    const struct {
        const char* keys;
        Lines frame;
        Lines events;
    } cases[] = {
        {"Escape",
         {"== Menu ============", "▸Demo              →", " Screens           →", " Contrast         50"},
         {}},
        {"Escape Escape",
         {"== lumora ==========", "Clients: 1          ", "Screens: 0          ", "                    "},
         {}},
        {"Escape Down Down Down",
         {"== Menu ============", " Screens           →", " Contrast         50", "▸Outputs           →"},
         {}},
        {"Escape Enter",
         {"== Demo ============", "▸Run it             ", " Check             ☐", " Ring            Two"},
         {}},
        // An action is selected; by default the person stays.
        {"Escape Enter Enter",
         {"== Demo ============", "▸Run it             ", " Check             ☐", " Ring            Two"},
         {"menuevent select act"}},
        // A checkbox steps through off, on and (allowed here) gray with Enter and Right, back with Left.
        {"Escape Enter Down Enter Enter",
         {"== Demo ============", " Run it             ", "▸Check             ▣", " Ring            Two"},
         {"menuevent update cb on", "menuevent update cb gray"}},
        {"Escape Enter Down Left",
         {"== Demo ============", " Run it             ", "▸Check             ▣", " Ring            Two"},
         {"menuevent update cb gray"}},
        // A ring goes round its strings.
        {"Escape Enter Down Down Right Right Left",
         {"== Demo ============", " Run it             ", " Check             ☐", "▸Ring          Three"},
         {"menuevent update rg 2", "menuevent update rg 0", "menuevent update rg 2"}},
        // A slider opens its editor: the bar between its labels, moved by any arrow.
        {"Escape Enter Down Down Down Enter",
         {"== Slide ===========", "lo████████        hi", "                    ", "                    "},
         {"menuevent enter sl"}},
        {"Escape Enter Down Down Down Enter Right Up Down Down Down",
         {"== Slide ===========", "lo██████▎         hi", "                    ", "                    "},
         {"menuevent enter sl", "menuevent plus sl 6", "menuevent plus sl 7", "menuevent minus sl 6",
          "menuevent minus sl 5", "menuevent minus sl 4"}},
        // ... and Enter or Escape goes back to the list, where the value shows.
        {"Escape Enter Down Down Down Enter Right Enter",
         {"== Demo ============", " Check             ☐", " Ring            Two", "▸Slide             6"},
         {"menuevent enter sl", "menuevent plus sl 6", "menuevent leave sl"}},
        // A slider steps in the list too.
        {"Escape Enter Down Down Down Left",
         {"== Demo ============", " Check             ☐", " Ring            Two", "▸Slide             4"},
         {"menuevent minus sl 4"}},
        // A numeric editor: a digit at a time, accepted with Enter.
        {"Escape Enter Up Up Up Up Enter Left Up Up Enter",
         {"== Demo ============", "▸Number           62", " Name             AB", " Addr       10.0.0.1"},
         {"menuevent enter num", "menuevent update num 62", "menuevent leave num"}},
        // Escape drops what was edited.
        {"Escape Enter Up Up Up Up Enter Up Up Escape",
         {"== Demo ============", "▸Number           42", " Name             AB", " Addr       10.0.0.1"},
         {"menuevent enter num", "menuevent leave num"}},
        // An alpha editor: characters stepped through, one added past the end.
        {"Escape Enter Up Up Up Enter Up Right Right Down Enter",
         {"== Demo ============", "▸Name            BBZ", " Addr       10.0.0.1", " More              →"},
         {"menuevent enter al", "menuevent update al BBZ", "menuevent leave al"}},
        // An ip editor, digit by digit, each part within 0-255.
        {"Escape Enter Up Up Enter Up Up Up Right Right Right Right Right Up Enter",
         {"== Demo ============", " Name             AB", "▸Addr      255.1.0.1", " More              →"},
         {"menuevent enter ip", "menuevent update ip 255.1.0.1", "menuevent leave ip"}},
        // A menu in the menu: entered and left.
        {"Escape Enter Up Enter",
         {"== More ============", "▸Deep               ", "                    ", "                    "},
         {"menuevent enter sub"}},
        {"Escape Enter Up Enter Enter Escape",
         {"== Demo ============", " Name             AB", " Addr       10.0.0.1", "▸More              →"},
         {"menuevent enter sub", "menuevent select deep", "menuevent leave sub"}},
    };
    // Both the frame and the events are checked per case, with the keys as the failure message.
    // For example "Escape Enter Down Left" selects Check, whose value is off, and Left steps back
    // to gray because -allow_gray is true, giving a single update event.
    for (const auto& c : cases) {
        Demo s;
        s.Press(c.keys);
        EXPECT_EQ(s.Frame(), c.frame) << c.keys;
        EXPECT_EQ(s.sink.Take(s.client), c.events) << c.keys;
    }
}

// The drawn "_" stands where the cursor is. The reported column counts from 1: "04_" with the
// cursor at 3 matches the numeric editor's Column 2 on 42 in KeysChangeTheValueWithinItsBounds.
// Three Rights in the ip editor give column 5 because the dot at the fourth place is passed over.
TEST(ServerMenuKeys, EditorsShowTheirCursor)
{
    // Each case holds the keys from a fresh Demo, then the frame rows followed by the cursor row.
    const struct {
        const char* keys;
        Lines frame;
    } cases[] = {
        {"Escape Enter Up Up Up Up Enter",
         {"== Number ==========", "04_                 ", "                    ", "                    ",
          "cursor at 3,2"}},
        {"Escape Enter Up Up Up Enter Right Right",
         {"== Name ============", "AB_                 ", "                    ", "                    ",
          "cursor at 3,2"}},
        {"Escape Enter Up Up Enter Right Right Right",
         {"== Addr ============", "010._00.000.001     ", "                    ", "                    ",
          "cursor at 5,2"}},
    };
    // A fresh Demo per case, so the editor opened starts on the item's built value.
    for (const auto& c : cases) {
        Demo s;
        s.Press(c.keys);
        EXPECT_EQ(s.FrameWithCursor(), c.frame) << c.keys;
    }
}

// What the person sees follows the display's size: a title from two rows on,
// as many entries as fit, values in at most half a row.
TEST(ServerMenuKeys, TheMenuFitsEveryDisplaySize)
{
    // Width and height are varied against one key string each. On one row there is no title and
    // only the selected entry shows. On two rows the title and that entry show. The slider's
    // labels lo and hi take 4 of 16 columns, leaving 12 for the bar.
    const struct {
        int width;
        int height;
        const char* keys;
        Lines frame;
    } cases[] = {
        {16, 1, "Escape Enter Down Down", {"▸Ring        Two"}},
        {16, 1, "Escape Enter Down Down Down Enter Right", {"lo███████▏    hi"}},
        {16, 2, "Escape Enter Down Down", {"== Demo ========", "▸Ring        Two"}},
        {16, 2, "Escape Enter Up Up Enter", {"== Addr ========", "_10.000.000.001 "}},
        {40,
         4,
         "Escape Enter",
         {"== Demo ================================", "▸Run it                                 ",
          " Check                                 ☐", " Ring                                Two"}},
        {40,
         2,
         "Escape Enter Up Up Up Up Enter",
         {"== Number ==============================", "04_                                     "}},
    };
    // The session is built by hand rather than as a Demo, because Demo always uses the default 20
    // by 4 display. The same kEveryType items are then added to it.
    for (const auto& c : cases) {
        Session sized(Display(c.width, c.height));
        const int client = sized.Join("Demo");
        for (std::string_view line : kEveryType) sized.Build(client, {line});
        sized.Press(c.keys);
        EXPECT_EQ(sized.Frame(), c.frame) << c.width << "x" << c.height << ": " << c.keys;
    }
}

// Only 15 characters of the action's text fit after the selection mark on a 16-column row.
TEST(ServerMenuKeys, ALongTextMovesOnlyWhenSelected)
{
    Session s(Display(16, 2));
    const int client = s.Join("Long");
    s.Build(client, {"menu_add_item {} a action {A very long text of an action}"});
    s.Press("Escape Enter");
    const Lines first = s.Frame();
    EXPECT_EQ(first[1], "▸A very long tex");
    // Thirty ticks pass. Only a change of the frame is asserted, not how far or which way the text
    // moved.
    for (int i = 0; i < 30; ++i) s.server.Tick();
    EXPECT_NE(s.Frame(), first) << "the selected text moves back and forth";
}

// ---- Where the person goes ---------------------------------------------------

TEST(ServerMenuPlaces, NextAndPrevLeadWhereTheyName)
{
    // Each case sets one option on go and enters sub, where go is the first entry and selected.
    // Then it presses Enter on go or Escape, and checks the title reached and the events sent
    // after entering sub.
    const struct {
        const char* options;  // of the action "go" in the submenu "sub" of the client's main menu
        const char* keys;     // from the list of sub with "go" selected
        const char* shown;    // the title shown after, or "closed"
        Lines events;
    } cases[] = {
        {"", "Enter", "Sub", {"menuevent select go"}},
        {"-next _none_", "Enter", "Sub", {"menuevent select go"}},
        {"-menu_result close", "Enter", "Top", {"menuevent select go", "menuevent leave sub"}},
        {"-next _close_", "Enter", "Top", {"menuevent select go", "menuevent leave sub"}},
        {"-menu_result quit", "Enter", "closed", {"menuevent select go", "menuevent leave sub"}},
        {"-next _quit_", "Enter", "closed", {"menuevent select go", "menuevent leave sub"}},
        {"-next num", "Enter", "Num", {"menuevent select go", "menuevent leave sub", "menuevent enter num"}},
        {"-next other", "Enter", "Other", {"menuevent select go", "menuevent leave sub", "menuevent enter other"}},
        {"", "Escape", "Top", {"menuevent leave sub"}},
        {"-prev _quit_", "Escape", "closed", {"menuevent leave sub"}},
        {"-prev _none_", "Escape", "Sub", {}},
        {"-prev other", "Escape", "Other", {"menuevent leave sub", "menuevent enter other"}},
    };
    for (const auto& c : cases) {
        Session s;
        // Top is the client's name, so "Top" as a title means the client's main menu.
        const int client = s.Join("Top");
        // The main menu holds sub, num and other, with go inside sub and x inside other. So -next
        // num leads to a numeric editor, and -next other leads to a menu outside sub.
        s.Build(client,
                {"menu_add_item {} sub menu Sub", "menu_add_item sub go action Go", "menu_add_item {} num numeric Num",
                 "menu_add_item {} other menu Other", "menu_add_item other x action X"});
        // An empty options string sets nothing, so the first case shows the defaults.
        if (*c.options != '\0') s.Build(client, {std::string("menu_set_item sub go ") + c.options});
        // Escape opens the server's menu with Top selected, Enter enters Top with sub first, and
        // Enter enters sub.
        s.Press("Escape Enter Enter");
        // Entering sub must be the only event so far; the ASSERT ends the case if the way into sub
        // has changed.
        ASSERT_EQ(s.sink.Take(client), Lines{"menuevent enter sub"});
        s.Press(c.keys);
        // The title row reads like "== Sub ======". The name is cut from the fourth character to
        // the next space, so this example gives "Sub". When the shown screen is no longer _menu_,
        // the case counts the menu as closed.
        const std::string title = s.Frame()[0];
        EXPECT_EQ(s.server.Shown().id == "_menu_" ? title.substr(3, title.find(' ', 3) - 3) : "closed", c.shown)
            << c.options << " " << c.keys;
        EXPECT_EQ(s.sink.Take(client), c.events) << c.options << " " << c.keys;
    }
}

// Accepting first follows its -next straight into second's editor. Accepting second follows -next
// _quit_ and closes the whole menu. Escape in first's editor follows -prev _quit_.
TEST(ServerMenuPlaces, AnEditorsNextAndPrev)
{
    Session s;
    const int client = s.Join("Wizard");
    s.Build(client, {"menu_add_item {} first numeric First -value 1 -maxvalue 9 -next second -prev _quit_",
                     "menu_add_item {} second alpha Second -value X -next _quit_"});
    // Escape, then Enter into Wizard, then Enter opens first's editor on 1. Up makes it 2, and
    // Enter accepts it and goes on to second.
    s.Press("Escape Enter Enter Up Enter");
    EXPECT_EQ(s.sink.Take(client), (Lines{"menuevent enter first", "menuevent update first 2", "menuevent leave first",
                                          "menuevent enter second"}));
    EXPECT_EQ(s.Frame()[0], "== Second ==========");
    s.Press("Enter");
    // Enter accepts X unchanged, and an update is still sent before leave.
    EXPECT_EQ(s.sink.Take(client), (Lines{"menuevent update second X", "menuevent leave second"}));
    EXPECT_NE(s.server.Shown().id, "_menu_");
    // The menu is closed, so Escape reopens it with Wizard first. Enter, Enter reaches first's
    // editor, and Escape drops the edit, so no update is sent.
    s.Press("Escape Enter Enter Escape");
    EXPECT_EQ(s.sink.Take(client), (Lines{"menuevent enter first", "menuevent leave first"}));
    EXPECT_NE(s.server.Shown().id, "_menu_") << "-prev _quit_ closes the menu";
}

// Two clients: a with nested menus m and n, and b with a single action.
TEST(ServerMenuPlaces, GotoAndSetMain)
{
    Session s;
    const int a = s.Join("A");
    const int b = s.Join("B");
    s.Build(a, {"menu_add_item {} m menu M", "menu_add_item m x action X", "menu_add_item m n menu N",
                "menu_add_item n y action Y"});
    s.Build(b, {"menu_add_item {} z action Z"});
    // menu_goto answers success, then sends an enter event for each menu on the way down from the
    // client's main menu: m before n.
    EXPECT_EQ(s.Say(a, "menu_goto n"), (Lines{"success", "menuevent enter m", "menuevent enter n"}));
    EXPECT_EQ(s.Frame()[0], "== N ===============");
    // Escape from n goes up through m to A's list, with a leave event for each.
    s.Press("Escape Escape");
    EXPECT_EQ(s.sink.Take(a), (Lines{"menuevent leave n", "menuevent leave m"}));
    EXPECT_EQ(s.Frame()[0], "== A ===============") << "Escape goes back through the menus that hold it";
    s.Press("Escape Escape");
    EXPECT_NE(s.server.Shown().id, "_menu_");

    // A client's menu made main opens with the menu key, and Escape there closes it.
    s.Build(a, {"menu_set_main m"});
    // With m made main, the menu key opens m itself and sends enter m. The Escape after it leaves
    // m and closes the menu, rather than going up to A.
    s.Press("Escape");
    EXPECT_EQ(s.Frame()[0], "== M ===============");
    EXPECT_EQ(s.sink.Take(a), Lines{"menuevent enter m"});
    s.Press("Escape");
    EXPECT_NE(s.server.Shown().id, "_menu_");
    EXPECT_EQ(s.sink.Take(a), Lines{"menuevent leave m"});
    // menu_set_main {} makes b's own main menu what the menu key opens, and _main_ gives the
    // server's menu back.
    s.Build(b, {"menu_set_main {}"});
    s.Press("Escape");
    EXPECT_EQ(s.Frame()[0], "== B ===============");
    s.Press("Escape");
    s.Build(b, {"menu_set_main _main_"});
    s.Press("Escape");
    EXPECT_EQ(s.Frame()[0], "== Menu ============");
    s.Press("Escape");
    // The client whose menu is main leaves: the server's is main again.
    s.Build(a, {"menu_set_main n"});
    // a made n main and then leaves, after which the menu key opens the server's Menu again.
    s.server.Disconnect(a);
    s.Press("Escape");
    EXPECT_EQ(s.Frame()[0], "== Menu ============");

    // goto with a parent moves the menu there first.
    s.Build(b, {"menu_add_item {} p menu P", "menu_add_item {} q menu Q", "menu_add_item q w action W"});
    // goto q p first moves q under p, so p is entered before q. Escape from q then leads to P, not
    // to B.
    EXPECT_EQ(s.Say(b, "menu_goto q p"), (Lines{"success", "menuevent enter p", "menuevent enter q"}));
    s.Press("Escape");
    EXPECT_EQ(s.Frame()[0], "== P ===============");
}

// ---- The menu among the screens ----------------------------------------------

TEST(ServerMenuScreens, TheMenuCoversTheScreensUntilItCloses)
{
    // The menu is opened over screen two of a client that also has menu items.
    Session s;
    const int a = s.Join("A");
    s.Build(a, {"screen_add one", "screen_add two", "menu_add_item {} x action X"});
    // A tick lets a screen be shown before Right turns to the other.
    s.server.Tick();
    s.Press("Right");
    ASSERT_EQ(s.server.Shown().id, "two");
    // Lines so far are dropped, so the check below sees only what opening the menu caused.
    s.sink.Take(a);
    // Opening the menu tells the owner that two is ignored, and the menu is shown at Input
    // priority.
    s.Press("Escape");
    EXPECT_EQ(s.server.Shown().id, "_menu_");
    EXPECT_EQ(s.server.Shown().priority, Priority::Input);
    EXPECT_EQ(s.sink.Take(a), Lines{"ignore two"});
    EXPECT_EQ(s.server.ScreenCount(), 2u) << "the menu is no client's screen";
    // Nothing rotates over it or hides it: not turns, not an alert, not a client's input screen.
    s.Build(a,
            {"screen_add alert", "screen_set alert -priority alert", "screen_add in", "screen_set in -priority input"});
    // A hundred ticks with an alert and an input screen waiting leave the menu shown and send the
    // client nothing.
    for (int i = 0; i < 100; ++i) s.server.Tick();
    EXPECT_EQ(s.server.Shown().id, "_menu_");
    EXPECT_TRUE(s.sink.Take(a).empty());
    s.Build(a, {"screen_del alert", "screen_del in"});
    // Closing the menu shows two again and tells the owner to listen.
    s.Press("Escape");
    EXPECT_EQ(s.server.Shown().id, "two") << "the screen shown before comes back";
    EXPECT_EQ(s.sink.Take(a), Lines{"listen two"});
}

// Neither client has menu items, so neither is listed, and Screens is the first entry of the
// server's menu.
TEST(ServerMenuScreens, ScreensJumpsToAScreen)
{
    Session s;
    const int a = s.Join("A");
    const int b = s.Join("B");
    s.Build(a, {"screen_add a1", "screen_set a1 -name {First screen}", "screen_add a2", "screen_add bg",
                "screen_set bg -priority background"});
    s.Build(b, {"screen_add b1", "screen_set b1 -name Clock"});
    // One tick before the menu opens.
    s.server.Tick();
    // Escape opens the server's menu and Enter opens Screens. bg, at background priority, does not
    // take turns and is not listed.
    s.Press("Escape Enter");
    EXPECT_EQ(s.Frame(),
              (Lines{"== Screens =========", "▸First screen       ", " a2                 ", " Clock              "}))
        << "the screens that take turns now, by name or id";
    s.sink.Take(a);
    // Down Down selects Clock, and Enter shows b1. Only its owner B is told to listen; A hears
    // nothing more.
    s.Press("Down Down Enter");
    EXPECT_EQ(s.server.Shown().id, "b1");
    EXPECT_EQ(s.sink.Take(b), Lines{"listen b1"});
    EXPECT_TRUE(s.sink.Take(a).empty());
}

TEST(ServerMenuScreens, TheDisplaysSettingsAreInTheMenu)
{
    DisplayInfo display = Display();
    display.brightness = 100;
    Session s(display);
    // The server starts from the display's own contrast and brightness.
    EXPECT_EQ(s.server.Contrast(), 50);
    EXPECT_EQ(s.server.Brightness(), 100);
    // The list here is Screens, Contrast, Brightness and Outputs, since brightness was set. Enter
    // on Contrast opens its editor, two Rights raise 50 to 60, and Escape goes back to the list.
    s.Press("Escape Down Enter Right Right Escape");
    EXPECT_EQ(s.server.Contrast(), 60);
    // Down to Brightness, and Left steps it in the list from 100 to 95.
    s.Press("Down Left");
    EXPECT_EQ(s.server.Brightness(), 95) << "changed in the list as well";
    // The value is -1 while the person has switched no output.
    EXPECT_EQ(s.server.Outputs(), -1);
    // Down to Outputs, Enter opens it, Down selects Output 2, and Enter turns it on. The value
    // becomes 2, the bit for output 2, just as output 31 becomes 1 << 30 in the next test.
    s.Press("Down Enter Down Enter");
    EXPECT_EQ(s.server.Outputs(), 2) << "output 2 on";
    EXPECT_EQ(s.Frame(),
              (Lines{"== Outputs =========", " Output 1          ☐", "▸Output 2          ☑", "                    "}));
    // A client's output 3 is the bits for outputs 1 and 2, so Output 1 now shows checked as well.
    const int client = s.Join("C");
    s.Build(client, {"output 3"});
    EXPECT_EQ(s.Frame()[1], " Output 1          ☑") << "the clients' outputs show";

    // A display with contrast -1 and no outputs: Contrast and Outputs drop out of the server's
    // menu.
    DisplayInfo none = Display(16, 2);
    none.contrast = -1;
    none.outputs = 0;
    Session plain(none);
    EXPECT_EQ(plain.server.Contrast(), -1);
    plain.Press("Escape");
    // Only Screens is listed, and Down stays on it.
    EXPECT_EQ(plain.Frame(), (Lines{"== Menu ========", "▸Screens       →"})) << "only what the display has";
    plain.Press("Down");
    EXPECT_EQ(plain.Frame()[1], "▸Screens       →");
}

// A display with more outputs than the server can switch (32 for 31): the
// menu offers as many as the protocol's bits reach, the last one included.
TEST(ServerMenuScreens, TheOutputsMenuStopsWhereTheServerStops)
{
    // 32 outputs, one more than the menu offers.
    DisplayInfo display = Display();
    display.outputs = 32;
    Session s(display);
    // Two Downs from Screens reach Outputs, Enter opens it, and Up from the first entry wraps to
    // the last, Output 31.
    s.Press("Escape Down Down Enter Up");
    const Lines frame = s.Frame();
    EXPECT_EQ(frame.back(), "▸Output 31         ☐") << "the last of the outputs";
    s.Press("Enter");
    // Output 31 is bit 30; 1 << 30 is 1073741824, the highest bit a positive int holds.
    EXPECT_EQ(s.server.Outputs(), 1 << 30);
    for (const std::string& row : s.Frame()) EXPECT_EQ(row.find("Output 32"), std::string::npos) << row;
}

// ---- Clients that change or leave their menus --------------------------------

// A dump of what the person can see of the client's main menu: each entry's row.
Lines MenuDump(Session& s)
{
    // Opens the client's menu, the first entry of the server's menu. The dump holds the title,
    // then one line of the three entry rows for each Down pressed. It ends when the first selected
    // row shows again, which relies on Down wrapping, and after at most 20 steps.
    s.Press("Escape Enter");
    Lines rows = {s.Frame()[0]};
    // The walk ends when this selected row comes back to the first entry row.
    const std::string first = s.Frame()[1];
    for (int i = 0; i < 20; ++i) {
        // Rows 1 to 3 are joined with "|", so a change of text, value, order or selection anywhere
        // in the list changes the dump.
        rows.push_back(s.Frame()[1] + "|" + s.Frame()[2] + "|" + s.Frame()[3]);
        s.Press("Down");
        if (s.Frame()[1] == first) break;
    }
    // Escape twice leaves the client's list and closes the server's menu, so the test can check
    // that nothing else is left open.
    s.Press("Escape Escape");
    return rows;
}

TEST(ServerMenuCommands, RefusedCommandsSayWhyAndChangeNothing)
{
    // Each line is tried alone on a fresh Demo that also holds sub2 inside sub. The -parent and
    // menu_goto cases use sub2 as a menu below the one being moved.
    const char* lines[] = {
        "menu_add_item",
        "menu_add_item {} a",
        "menu_add_item {} new button",
        "menu_add_item nope new action",
        "menu_add_item act new action",  // not a menu
        "menu_add_item {} act action",   // taken
        "menu_add_item sub act action",  // taken anywhere in the client's menus
        "menu_add_item {} {a b} action",
        "menu_add_item {} _quit_ action",
        "menu_add_item {} new action X -value 1",  // an action takes no value
        "menu_add_item {} new menu X -value 1",
        "menu_add_item {} new checkbox X -strings a",
        "menu_add_item {} new checkbox X -value maybe",
        "menu_add_item {} new checkbox X -value gray",  // without -allow_gray
        "menu_add_item {} new ring X -strings {a\tb} -value 2",
        "menu_add_item {} new ring X -value -1",
        "menu_add_item {} new slider X -minvalue 5 -maxvalue 1",
        "menu_add_item {} new slider X -value 101",
        "menu_add_item {} new slider X -stepsize 0",
        "menu_add_item {} new numeric X -value 1000000000",
        "menu_add_item {} new numeric X -value 5 -maxvalue 4",
        "menu_add_item {} new alpha X -value ABCDEFGHIJK",  // longer than -maxlength 10
        "menu_add_item {} new alpha X -minlength 3 -maxlength 2",
        "menu_add_item {} new alpha X -password_char ab",
        "menu_add_item {} new alpha X -allow_caps yes",
        "menu_add_item {} new ip X -value 10.0.0.256",
        "menu_add_item {} new ip X -value 1.2.3",
        "menu_add_item {} new ip X -value ::1",
        "menu_add_item {} new ip X -v6 true -value 1::2::3",
        "menu_add_item {} new action X -menu_result later",
        "menu_add_item {} new action X -next {}",
        "menu_add_item {} new action X -text",
        "menu_add_item {} new action X value 1",
        "menu_add_item {} new menu X -parent nope",
        "menu_add_item {} new menu X -parent act",
        "menu_del_item",
        "menu_del_item {} nope",
        "menu_del_item nope act",
        "menu_del_item {} deep",  // in sub, not in the main menu
        "menu_set_item {} nope -text X",
        "menu_set_item sub act -text X",
        "menu_set_item {} cb -value gray -allow_gray false",
        "menu_set_item {} cb -min 1",
        "menu_set_item {} sl -value 11",
        "menu_set_item {} sl -maxvalue 4",   // below the value
        "menu_set_item {} rg -strings One",  // the value 1 is then no index
        "menu_set_item {} ip -v6 true -value 10.0.0.1",
        "menu_set_item {} sub -parent sub",   // itself
        "menu_set_item {} sub -parent sub2",  // a menu inside it
        "menu_set_item {} act -parent sub",   // only a menu moves
        "menu_goto",
        "menu_goto nope",
        "menu_goto act",
        "menu_goto sub sub2",  // a cycle
        "menu_goto {} sub",
        "menu_set_main nope",
        "menu_set_main act",
        // what goes back to the client in a menuevent is one line
        "menu_add_item {} new alpha X -value {A\\nB}",
        "menu_set_item {} al -value {A\\rB}",
        "menu_set_item {} al -value {A\x01}",
        "menu_set_item {} al -allowed_extra {-\\n}",
        "menu_set_item {} al -allowed_extra {\x7f}",
    };
    for (const char* line : lines) {
        Demo s;
        // sub2 gives the cycle cases a menu nested under sub.
        s.Build(s.client, {"menu_add_item sub sub2 menu Sub2"});
        // The dump before the line is the yardstick: a refused line must leave it identical.
        const Lines before = MenuDump(s);
        // Lines from building and dumping are dropped, so the replies read next are the line's
        // alone.
        s.sink.Take(s.client);
        const Lines replies = s.Say(s.client, line);
        // Exactly one reply, starting with "huh? " and longer than 6 characters, so at least two
        // characters of reason follow.
        ASSERT_EQ(replies.size(), 1u) << line;
        EXPECT_EQ(replies[0].rfind("huh? ", 0), 0u) << line << " -> " << replies[0];
        EXPECT_GT(replies[0].size(), 6u) << line << ": a refusal says why";
        EXPECT_EQ(MenuDump(s), before) << line;
        // A refused menu_goto must not open the menu either.
        EXPECT_NE(s.server.Shown().id, "_menu_") << line;
    }
}

TEST(ServerMenuCommands, AClientBuildsAndChangesItsMenu)
{
    Session s;
    const int client = s.Join("Own");
    // Before any item is added, the client has no main menu to go to.
    EXPECT_EQ(s.Say(client, "menu_goto {}")[0].rfind("huh? ", 0), 0u) << "no main menu before its first item";
    s.Build(client, {
                        "menu_add_item {} a action First",         // text as a word
                        "menu_add_item {} b action -text Second",  // text as an option
                        "menu_add_item {} c action",               // no text: its id
                        "menu_add_item {} h action Hidden -is_hidden true",
                        "menu_add_item {} m menu Menu",
                        "menu_add_item {} v6 ip -v6 true",
                        "menu_add_item m in checkbox In -value on",
                    });
    // Hidden h is not listed. a shows its text word, b its -text, and c its id.
    s.Press("Escape Enter");
    EXPECT_EQ(s.Frame(),
              (Lines{"== Own =============", "▸First              ", " Second             ", " c                  "}));
    // Up from the first entry wraps to the last listed one, v6. Its value, given only -v6, is the
    // all-zero address, cut to fit half the row.
    s.Press("Up");
    EXPECT_EQ(s.Frame()[3], "▸v6        0:0:0:0:0") << "an ip's value from -v6 alone";
    s.Press("Escape Escape");
    // h shown again, a renamed and b deleted, so the list reads New first, c, Hidden.
    s.Build(client, {"menu_set_item {} h -is_hidden false", "menu_set_item {} a -text {New first}",
                     "menu_del_item {} b", "menu_set_item {} c -next a -prev _quit_"});
    s.Press("Escape Enter");
    EXPECT_EQ(s.Frame(),
              (Lines{"== Own =============", "▸New first          ", " c                  ", " Hidden             "}));
    s.Press("Escape Escape");
    // Deleting m takes the checkbox inside it along, so the id in can be used again by the action
    // that follows.
    s.Build(client, {"menu_del_item {} m"});  // with the checkbox in it, whose id is free again
    s.Build(client, {"menu_add_item {} in action Again"});
    // A client's name changes where its menu is listed.
    s.Build(client, {"client_set -name Renamed"});
    // client_set -name renames the client's entry in the server's menu.
    s.Press("Escape");
    EXPECT_EQ(s.Frame()[1], "▸Renamed           →");
    // A client whose items are all hidden is not listed.
    s.Press("Escape");
    s.Build(client, {"menu_set_item {} a -is_hidden true", "menu_set_item {} c -is_hidden true",
                     "menu_set_item {} h -is_hidden true", "menu_set_item {} v6 -is_hidden true",
                     "menu_set_item {} in -is_hidden true"});
    s.Press("Escape");
    EXPECT_EQ(s.Frame()[1], "▸Screens           →");
}

TEST(ServerMenuCommands, AClientHasAtMostItsShareOfItems)
{
    Session s;
    const int client = s.Join("Many");
    // The submenu m counts as one item, so m plus kMaxMenuItemsPerClient - 1 actions fill the
    // client's share exactly.
    s.Build(client, {"menu_add_item {} m menu M"});
    for (size_t i = 1; i < kMaxMenuItemsPerClient; ++i)
        ASSERT_EQ(s.Say(client, "menu_add_item m i" + std::to_string(i) + " action X"), Lines{"success"}) << i;
    // One item more, even in the main menu, is refused.
    EXPECT_EQ(s.Say(client, "menu_add_item {} one action More")[0].rfind("huh? ", 0), 0u);
    // Deleting m frees everything inside it, so the full share fits again at the top level.
    s.Build(client, {"menu_del_item {} m"});  // with all that is in it
    for (size_t i = 0; i < kMaxMenuItemsPerClient; ++i)
        ASSERT_EQ(s.Say(client, "menu_add_item {} j" + std::to_string(i) + " action X"), Lines{"success"}) << i;
}

TEST(ServerMenuCommands, WhatThePersonIsInCannotBeDeleted)
{
    Demo s;
    // Escape, Enter into Demo, Up wraps to sub, the last item, and Enter enters it.
    s.Press("Escape Enter Up Enter");  // in sub
    // The menu the person stands in cannot be deleted.
    for (const char* line : {"menu_del_item {} sub"}) {
        const Lines replies = s.Say(s.client, line);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].rfind("huh? ", 0), 0u) << line;
    }
    // An item listed in the open menu may go, and the open list then shows no entries.
    s.Build(s.client, {"menu_del_item sub deep"});  // what is listed may go
    EXPECT_EQ(s.Frame(),
              (Lines{"== More ============", "                    ", "                    ", "                    "}));
    // An item added to the open menu shows at once and is selected.
    s.Build(s.client, {"menu_add_item sub d2 action D2"});
    EXPECT_EQ(s.Frame()[1], "▸D2                 ");
    // Back in Demo with sub selected, four Downs wrap through act, cb and rg to sl, and Enter
    // opens the slider's editor.
    s.Press("Escape Down Down Down Down Enter");  // in the slider's editor
    EXPECT_EQ(s.Say(s.client, "menu_del_item {} sl")[0].rfind("huh? ", 0), 0u);
    // A value set while the person edits it shows at once.
    s.Build(s.client, {"menu_set_item {} sl -value 10"});
    // At 10, the slider's maximum, the bar fills the whole width between lo and hi.
    EXPECT_EQ(s.Frame()[1], "lo████████████████hi");
    s.Press("Escape");
    s.Build(s.client, {"menu_del_item {} sl"});
    EXPECT_EQ(s.Frame()[3], "▸Number           42") << "the next item takes the deleted one's place";
}

// The three key strings leave the person in Demo's list, inside sub, and in the ip editor.
TEST(ServerMenuCommands, AClientThatLeavesWithItsMenuOpenClosesIt)
{
    for (const char* keys : {"Escape Enter", "Escape Enter Up Enter", "Escape Enter Up Up Enter"}) {
        Demo s;
        const int other = s.Join("Other");
        s.Build(other, {"screen_add o"});
        // A tick shows o, and its listen line is dropped.
        s.server.Tick();
        s.sink.Take(other);
        s.Press(keys);
        ASSERT_EQ(s.server.Shown().id, "_menu_");
        // The client leaving closes its open menu or editor at once. Other hears the ignore sent
        // when the menu opened, then listen o.
        s.server.Disconnect(s.client);
        EXPECT_EQ(s.server.Shown().id, "o") << keys;
        EXPECT_EQ(s.sink.Take(other), (Lines{"ignore o", "listen o"})) << keys;
    }
    // Another client leaving leaves the person where they are.
    Demo s;
    const int other = s.Join("Other");
    s.Build(other, {"menu_add_item {} x action X"});
    s.Press("Escape Enter");
    s.server.Disconnect(other);
    EXPECT_EQ(s.Frame()[0], "== Demo ============");
    // In the server's main menu, the client's entry goes.
    s.Press("Escape");
    s.server.Disconnect(s.client);
    EXPECT_EQ(s.Frame(),
              (Lines{"== Menu ============", "▸Screens           →", " Contrast         50", " Outputs           →"}));
}

TEST(ServerMenuCommands, TheMenuKeysAreTheMenusWhileItIsOpen)
{
    Session s;
    const int a = s.Join("A");
    // A takes Up exclusively, shows s and has one menu item.
    s.Build(a, {"screen_add s", "client_add_key -exclusively Up", "menu_add_item {} x action X"});
    s.server.Tick();
    s.sink.Take(a);
    // With the menu closed, Up goes to A.
    s.Press("Up");
    EXPECT_EQ(s.sink.Take(a), Lines{"key Up"});
    // Once the menu is open, Up moves in it, and A hears only that s is ignored.
    s.Press("Escape Enter Up");
    EXPECT_EQ(s.sink.Take(a), Lines{"ignore s"}) << "Up moves in the menu";
    // Two Escapes after F1 close the menu from A's list.
    s.Press("F1 Escape Escape");
    // A now reserves Escape, the key that opens the menu.
    s.Build(a, {"client_add_key Escape"});
    s.sink.Take(a);
    s.Press("Escape");
    EXPECT_EQ(s.sink.Take(a), Lines{"key Escape"}) << "a reserved Escape does not open the menu";
    EXPECT_EQ(s.server.Shown().id, "s");
}

// ---- Editors -----------------------------------------------------------------

TEST(ServerMenuEditors, KeysChangeTheValueWithinItsBounds)
{
    // Makes a MenuItem of a type and lets a lambda set its fields, so each fixture names only what
    // differs from a default MenuItem.
    auto item = [](MenuItemType type, auto set) {
        MenuItem it;
        it.type = type;
        set(it);
        return it;
    };
    // Value 42 up to 100, shown as three digits, "042".
    const MenuItem numeric = item(MenuItemType::Numeric, [](MenuItem& i) {
        i.value = 42;
        i.maxValue = 100;
    });
    // From -20 to 999: a sign column before three digits, "+005".
    const MenuItem negative = item(MenuItemType::Numeric, [](MenuItem& i) {
        i.value = 5;
        i.minValue = -20;
        i.maxValue = 999;
    });
    // At most 3 characters, with "-" allowed as well. Down from A goes round to "-", the last
    // allowed character.
    const MenuItem alpha = item(MenuItemType::Alpha, [](MenuItem& i) {
        i.textValue = "AB";
        i.maxLength = 3;
        i.allowedExtra = "-";
    });
    // Only the character under the cursor is shown plainly: "X*" with the cursor on X, and "**A"
    // with it on the added A. Two characters are below -minlength 3, so the value cannot be
    // accepted.
    const MenuItem password = item(MenuItemType::Alpha, [](MenuItem& i) {
        i.textValue = "XY";
        i.passwordChar = "*";
        i.minLength = 3;
    });
    // Shown zero-padded to 15 characters, with each dot's column passed over by Left and Right.
    const MenuItem v4 = item(MenuItemType::Ip, [](MenuItem& i) { i.textValue = "192.168.0.250"; });
    // Shown as eight groups of four hex digits.
    const MenuItem v6 = item(MenuItemType::Ip, [](MenuItem& i) {
        i.v6 = true;
        i.textValue = "fe80::1";
    });
    // Each case is a fixture, the keys from the editor's start, and the text, cursor column and
    // accepted value expected after them.
    const struct {
        const MenuItem& item;
        const char* keys;  // U D L R
        const char* shown;
        int column;
        const char* value;  // "" when it cannot be accepted
    } cases[] = {
        {numeric, "", "042", 2, "42"},
        {numeric, "U", "043", 2, "43"},
        {numeric, "LU", "052", 1, "52"},
        {numeric, "LLUU", "100", 0, "100"},  // held at the top
        {numeric, "LLDDD", "000", 0, "0"},   // and the bottom
        {numeric, "RRRR", "042", 2, "42"},   // the cursor stays within the digits
        {negative, "", "+005", 3, "5"},
        {negative, "LLLU", "-005", 0, "-5"},  // the sign turns
        {negative, "LLLUD", "+005", 0, "5"},
        {negative, "DDDDDDDDDDDDDDDDDDDDDDDDDD", "-020", 3, "-20"},
        {alpha, "", "AB", 0, "AB"},
        {alpha, "U", "BB", 0, "BB"},
        {alpha, "D", "-B", 0, "-B"},        // round to the last allowed character
        {alpha, "RRU", "ABA", 2, "ABA"},    // a character added past the end
        {alpha, "RRRRU", "ABA", 2, "ABA"},  // no further than -maxlength
        {alpha, "RD", "AA", 1, "AA"},
        {alpha, "RDD", "A", 1, "A"},  // on the last character the steps pass "none": it goes
        {alpha, "RDDD", "A-", 1, "A-"},
        {alpha, "RU", "AC", 1, "AC"},
        {alpha, "RUUUUUUUUUUUUUUUUUUUUUUUUU", "A-", 1, "A-"},
        {alpha, "RUUUUUUUUUUUUUUUUUUUUUUUUUU", "A", 1, "A"},
        {password, "", "X*", 0, ""},  // shorter than -minlength
        {password, "RRU", "**A", 2, "XYA"},
        {v4, "", "192.168.000.250", 0, "192.168.0.250"},
        {v4, "U", "255.168.000.250", 0, "255.168.0.250"},
        {v4, "RRRRRRRRRRRRRRRRRRRRRRRRU", "192.168.000.251", 14, "192.168.0.251"},
        {v4, "RRRRRRRRRRRRRRRRRRRRRRRRLLU", "192.168.000.255", 12, "192.168.0.255"},
        {v4, "RRRDDD", "192.000.000.250", 4, "192.0.0.250"},
        {v6, "", "fe80:0000:0000:0000:0000:0000:0000:0001", 0, "fe80:0:0:0:0:0:0:1"},
        {v6, "D", "ee80:0000:0000:0000:0000:0000:0000:0001", 0, "ee80:0:0:0:0:0:0:1"},
        {v6, "RRRUU", "fe82:0000:0000:0000:0000:0000:0000:0001", 3, "fe82:0:0:0:0:0:0:1"},
        {v6, "RRRRD", "fe80:f000:0000:0000:0000:0000:0000:0001", 5, "fe80:f000:0:0:0:0:0:1"},
    };
    // A fresh editor per case, started on the item. Each key letter maps to an EditKey, and any
    // letter other than U, D or L counts as Right.
    for (const auto& c : cases) {
        MenuEditor editor;
        editor.Start(c.item);
        for (const char* k = c.keys; *k != '\0'; ++k) {
            const EditKey key = *k == 'U'   ? EditKey::Up
                                : *k == 'D' ? EditKey::Down
                                : *k == 'L' ? EditKey::Left
                                            : EditKey::Right;
            editor.Key(c.item, key);
        }
        // The fixtures set either textValue or value, so both go into the failure message.
        const std::string what = c.item.textValue + std::to_string(c.item.value) + " " + c.keys;
        EXPECT_EQ(editor.Shown(c.item), c.shown) << what;
        EXPECT_EQ(editor.Column(c.item), c.column) << what;
        // Value is read only when Acceptable allows it. For example, the password with two
        // characters gives "".
        EXPECT_EQ(editor.Acceptable(c.item) ? editor.Value(c.item) : "", c.value) << what;
    }
}

// ReadIp followed by IpText must give each address in short form, or ReadIp must refuse it.
// Leading zeros are read, so "010" gives 10, and v6 groups are written in lower case with ::
// spelled out.
TEST(ServerMenuEditors, AddressesAreReadAndWrittenInTheirForms)
{
    const struct {
        const char* text;
        bool v6;
        const char* written;  // "" when it is no address
    } cases[] = {
        {"10.230.2.2", false, "10.230.2.2"},
        {"0.0.0.0", false, "0.0.0.0"},
        {"010.001.000.255", false, "10.1.0.255"},
        {"256.0.0.1", false, ""},
        {"1.2.3.4.5", false, ""},
        {"1.2.3.", false, ""},
        {"1..2.3", false, ""},
        {" 1.2.3.4", false, ""},
        {"1234.1.1.1", false, ""},
        {"::", true, "0:0:0:0:0:0:0:0"},
        {"::1", true, "0:0:0:0:0:0:0:1"},
        {"2001:DB8::8:800:200C:417A", true, "2001:db8:0:0:8:800:200c:417a"},
        {"1:2:3:4:5:6:7:8", true, "1:2:3:4:5:6:7:8"},
        {"1:2:3:4:5:6:7::", true, "1:2:3:4:5:6:7:0"},
        {"1:2:3:4:5:6:7:8:9", true, ""},
        {"1::2::3", true, ""},
        {"12345::", true, ""},
        {"1:2:3:4:5:6:7", true, ""},
        {"g::", true, ""},
        {"1.2.3.4", true, ""},
        {":1:2:3:4:5:6:7", true, ""},
        {"", true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // Value-initialised before each read. After a refused read, parts is not looked at.
        IpParts parts{};
        const bool read = ReadIp(c.text, c.v6, parts);
        EXPECT_EQ(read ? IpText(parts, c.v6) : "", c.written) << c.text;
    }
}

// ---- What a client may hold ----------------------------------------------------

TEST(ServerMenuCommands, EveryTextIsBoundedInLength)
{
    // The T in each line becomes a run of "t" of kMaxTextLength, then one more. The first is
    // accepted and the second refused, both as a ring's only string and as its middle one.
    const char* lines[] = {
        "menu_add_item {} new ring R -strings {T}",
        "menu_add_item {} new ring R -strings {a\tT\tb}",
    };
    for (const char* line : lines) {
        for (const size_t length : {kMaxTextLength, kMaxTextLength + 1}) {
            Demo s;
            std::string said = line;
            // The first capital T is the placeholder in both lines; no other capital T comes
            // before it.
            said.replace(said.find('T'), 1, std::string(length, 't'));
            const Lines replies = s.Say(s.client, said);
            if (length <= kMaxTextLength) {
                EXPECT_EQ(replies, Lines{"success"}) << line;
            } else {
                ASSERT_EQ(replies.size(), 1u) << line;
                EXPECT_EQ(replies[0].rfind("huh? ", 0), 0u) << line;
            }
        }
    }
}

// ---- The Screens list among many screens ---------------------------------------

// Takes every line and keeps none: a sink that costs no allocation.
class QuietSink : public Sink {
public:
    // Drops every line and hangup, so the allocations counted are the server's own.
    void Send(int, std::string_view) override {}
    void Hangup(int) override {}
};

// With the Screens list open over many clients' screens, a line that changes
// no screen costs nothing: the list is not built anew for it.
TEST(ServerMenuScreens, ALineThatChangesNoScreenCostsNoAllocation)
{
    // The server is used directly here, without a Session, so no renderer or recording sink adds
    // allocations to the count.
    QuietSink sink;
    Server server(Display(), sink);
    int talker = 0;
    // Sixteen clients with sixteen long-named screens each give the Screens list 256 screens to
    // rebuild if anything made it.
    for (int c = 0; c < 16; ++c) {
        talker = server.Connect();
        server.Line(talker, "hello");
        for (int i = 0; i < 16; ++i) {
            const std::string id = "screen" + std::to_string(i);
            server.Line(talker, "screen_add " + id);
            server.Line(talker, "screen_set " + id + " -name {Screen " + std::to_string(i) + " with a long name}");
        }
    }
    // A line that does add a screen must raise the count, so a zero below is not a dead counter.
    const long counted = test::AllocationCount();
    server.Line(talker, "screen_add one_more");
    ASSERT_GT(test::AllocationCount(), counted) << "allocations are counted";
    server.Tick();
    // No client has menu items, so Escape, Enter opens Screens, and Down moves one entry in it.
    for (const char* key : {"Escape", "Enter", "Down"}) server.Key(key);  // in Screens
    ASSERT_EQ(server.Shown().widgets.at(0).text, "Screens");
    // The tick comes before counting, so only the lines below are measured.
    server.Tick();
    // An empty line, "noop" and a line of spaces change no screen, and each must allocate nothing
    // at all.
    for (const char* line : {"", "noop", "  "}) {
        const long before = test::AllocationCount();
        server.Line(talker, line);
        EXPECT_EQ(test::AllocationCount() - before, 0) << '"' << line << '"';
    }
}

// The list follows the screens that come, go, are renamed or change class,
// from the next frame on.
TEST(ServerMenuScreens, TheScreensListFollowsTheScreens)
{
    Session s;
    const int a = s.Join("A");
    s.Build(a, {"screen_add a1", "screen_add a2"});
    s.server.Tick();
    s.Press("Escape Enter");
    EXPECT_EQ(s.Frame(),
              (Lines{"== Screens =========", "▸a1                 ", " a2                 ", "                    "}));
    const struct {
        const char* line;
        Lines frame;
    } steps[] = {
        {"screen_add a3",
         {"== Screens =========", "▸a1                 ", " a2                 ", " a3                 "}},
        {"screen_set a1 -name One",
         {"== Screens =========", "▸One                ", " a2                 ", " a3                 "}},
        {"screen_del a2",
         {"== Screens =========", "▸One                ", " a3                 ", "                    "}},
        {"screen_set a3 -priority foreground",
         {"== Screens =========", "▸a3                 ", "                    ", "                    "}},
    };
    // A tick between each line and its frame, as the list follows from the next frame on. A
    // foreground screen leaves a3 the only one listed.
    for (const auto& step : steps) {
        s.Build(a, {step.line});
        s.server.Tick();
        EXPECT_EQ(s.Frame(), step.frame) << step.line;
    }
    // With A gone, the Screens list stays open and empty.
    s.server.Disconnect(a);
    s.server.Tick();
    EXPECT_EQ(s.Frame(),
              (Lines{"== Screens =========", "                    ", "                    ", "                    "}));
}

// ---- Running out of memory -----------------------------------------------------

// Keys pressed while memory runs out: the menu is open or closed, whole
// either way, and the next keys go on from there.
TEST(ServerMenuMemory, KeysLeaveTheMenuWhole)
{
    for (const char* keys :
         {"Escape", "Escape Enter", "Escape Enter Down Down Down Down Enter", "Escape Enter Up Enter"}) {
        // allowed is how many allocations succeed before failures begin. It grows by one until the
        // last key runs with none refused.
        for (long allowed = 0;; ++allowed) {
            Demo s;
            s.Build(s.client, {"screen_add s"});
            s.server.Tick();
            std::istringstream names(keys);
            std::vector<std::string> pressed;
            for (std::string key; names >> key;) pressed.push_back(key);
            // Every key but the last is pressed normally; only the last runs while allocations
            // fail.
            for (size_t i = 0; i + 1 < pressed.size(); ++i) s.server.Key(pressed[i]);
            test::FailAfter(allowed);
            s.server.Key(pressed.back());
            // Whether this key met a refused allocation decides whether a larger allowance is
            // tried next.
            const bool failed = test::AllocationRefused();
            test::StopFailing();
            // Whatever failed, s is still the only screen; the menu never counts as one.
            EXPECT_EQ(s.server.ScreenCount(), 1u) << keys << " failing after " << allowed;
            s.server.Tick();
            s.Frame();
            // Up to four Escapes close whatever menu or editor is left open. Then s must show, and
            // Escape must open the menu again.
            for (int i = 0; i < 4 && s.server.Shown().id == "_menu_"; ++i) s.server.Key("Escape");
            EXPECT_EQ(s.server.Shown().id, "s") << keys << " failing after " << allowed;
            s.Press("Escape");
            EXPECT_EQ(s.server.Shown().id, "_menu_") << keys << " failing after " << allowed;
            if (!failed) break;
        }
    }
}

// A client that goes while memory runs out goes whole, with the menu it was in.
TEST(ServerMenuMemory, AClientGoesWholeWithItsMenu)
{
    // Same growing allowance as above, this time failing during a client's disconnect.
    for (long allowed = 0;; ++allowed) {
        Session s;
        const int client = s.Join("Leaving");
        const int other = s.Join("Other");
        s.Build(client, {"menu_add_item {} a_menu_with_a_long_id menu Long",
                         "menu_add_item a_menu_with_a_long_id another_long_item_id action X"});
        s.Build(other, {"screen_add o"});
        s.server.Tick();
        // Escape, Enter into Leaving, listed first as Other has no items, then Enter into Long.
        s.Press("Escape Enter Enter");
        ASSERT_EQ(s.Frame()[0], "== Long ============");
        test::FailAfter(allowed);
        s.server.Disconnect(client);
        const bool failed = test::AllocationRefused();
        test::StopFailing();
        // Whatever failed, Leaving is gone and one client remains. After a tick, Other's o is
        // shown.
        EXPECT_EQ(s.server.ClientCount(), 1u) << allowed;
        s.server.Tick();
        EXPECT_EQ(s.server.Shown().id, "o") << allowed;
        if (!failed) break;
    }
}

// Each menu command, with each of its allocations failing in turn: refused
// with nothing changed, or done whole; said again, it does what it does.
TEST(ServerMenuMemory, AMenuCommandIsDoneWholeOrNotAtAll)
{
    // A text long enough that holding it in a std::string allocates, so each of these lines meets
    // failing allocations.
    const std::string longer = " {a text longer than fits in a string object}";
    const std::string lines[] = {
        "menu_add_item {} new action" + longer,
        "menu_add_item sub new ring" + longer + " -strings {first string\tsecond string} -value 1",
        "menu_set_item {} al -value ABCD -text" + longer,
        "menu_set_item {} rg -strings {first string\tsecond string}",
        "menu_del_item {} sub",
        "menu_goto sub",
        "menu_set_main sub",
        "client_set -name" + longer,
    };
    for (const std::string& line : lines) {
        // The reference Demo runs the line with no failure, and its replies and dump are what
        // every failing run is measured against.
        Demo reference;
        const Lines expected = reference.Say(reference.client, line);
        const Lines after = MenuDump(reference);
        for (long allowed = 0;; ++allowed) {
            Demo s;
            s.sink.Take(s.client);
            test::FailAfter(allowed);
            s.server.Line(s.client, line);
            const bool failed = test::AllocationRefused();
            test::StopFailing();
            const Lines replies = s.sink.Take(s.client);
            // Once a run meets no refused allocation, its replies must match the reference and the
            // allowance stops growing.
            if (!failed) {
                EXPECT_EQ(replies, expected) << line;
                break;
            }
            // A hangup means the server dropped the client, so no client may remain.
            if (!s.sink.hangups.empty()) {
                EXPECT_EQ(s.server.ClientCount(), 0u) << line << " failing after " << allowed;
                continue;
            }
            // Its answer went out; only a notice of the server's may be lost.
            if (!replies.empty() && replies[0] == expected[0]) {
                EXPECT_EQ(MenuDump(s), after) << line << " failing after " << allowed;
                continue;
            }
            // Otherwise the one reply is "huh? out of memory". Saying the line again without
            // failures must then give the reference's replies and menu, so nothing was left half
            // done.
            EXPECT_EQ(replies, Lines{"huh? out of memory"}) << line << " failing after " << allowed;
            EXPECT_EQ(s.Say(s.client, line), expected) << line << " again after failing after " << allowed;
            EXPECT_EQ(MenuDump(s), after) << line << " again after failing after " << allowed;
        }
    }
}

}  // namespace
}  // namespace lumora::server
