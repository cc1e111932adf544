// The screens file's screens on the display server: each row's template laid
// out with the values, sent to the server as a client's widgets, and drawn
// by the renderer as a person sees them; the file's commands in the server's
// menu; an edited file taken in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Server.h"
#include "Switchboard.h"
#include "render/Renderer.h"
#include "screens/ScreensClient.h"
#include "screens/ScreensFeed.h"
#include "support/ExampleScreens.h"
#include "support/PictureRows.h"
#include "support/RecordingSink.h"

namespace lumora::server::screens {
namespace {

using Rows = std::vector<std::string>;
using sources::Reading;

// Number and Text differ in the second flag and the percent; -1 means no percent was given.
// kUnknown is a default Reading, which these tests use for a value the machine cannot give.
Reading Number(const std::string& text, double percent = -1) { return {true, true, percent, text}; }
Reading Text(const std::string& text) { return {true, false, -1, text}; }
const Reading kUnknown{};

// Values from a table, by name and argument ("time %H:%M"); what is not in
// it is unknown.
class TableValues final : public ValueSource {
public:
    explicit TableValues(std::map<std::string, Reading>& table) : table_(table) {}
    // Each Use adds one key and returns its index, so two requests for the same value get two
    // separate handles.
    int Use(const sources::Request& request) override
    {
        // The key is "name arg", for example "time %H:%M:%S", which is how the table in kSystem is
        // keyed.
        keys_.push_back(request.arg.empty() ? request.name : request.name + " " + request.arg);
        return static_cast<int>(keys_.size() - 1);
    }
    // Get reads the map directly, so a change to values takes effect at the next frame without any
    // refresh.
    bool Update(int64_t) override { return true; }
    const Reading& Get(int handle) const override
    {
        // A name missing from the table gives kUnknown, which shows as dashes.
        const auto found = table_.find(keys_[static_cast<size_t>(handle)]);
        return found != table_.end() ? found->second : kUnknown;
    }
    // INT64_MAX: never asks for a timed update, so only the test's own Frame calls move anything.
    int64_t NextUpdateMs(int64_t) const override { return INT64_MAX; }

private:
    // A reference into Served::values, so the map must outlive this source.
    std::map<std::string, Reading>& table_;
    std::vector<std::string> keys_;
};

ScreensFile Parsed(const std::string& text)
{
    ScreensFile file;
    std::string error;
    EXPECT_TRUE(ParseScreensText(text, "screens.toml", file, error)) << error;
    return file;
}

// A server on a display of width x height whose one client is the screens
// file's; the sockets' sink records what would go to socket clients.
struct Served {
    // Members are built in declaration order, so values exists before client's factory can capture
    // it. board and server are built after the sockets sink they use.
    Served(int width, int height)
        : display{width, height, "test display", 0, -1, -1},
          board(sockets),
          server(display, board),
          client(server, board, display, {}, stderr,
                 [this](std::function<void()>) { return std::make_unique<TableValues>(values); }),
          renderer(width, height, DisplayTraits{})
    {
    }
    // One frame: the client pushes current values, the server picks the screen to show, and the
    // renderer turns it into trimmed text rows.
    Rows Frame()
    {
        client.Update(0);
        server.Tick();
        return test::TrimmedRows(renderer.Draw(server.Shown(), server.State()));
    }

    DisplayInfo display;
    test::RecordingSink sockets;
    Switchboard board;
    Server server;
    std::map<std::string, Reading> values;
    ScreensClient client;
    Renderer renderer;
};

const std::map<std::string, Reading> kSystem = {
    {"host", Text("myhost")}, {"time %H:%M:%S", Text("12:34:56")}, {"cpu", Number("45", 45)}, {"mem", Number("62", 62)},
    {"load", Number("0.52")}, {"uptime", Text("3d 04:12")},
};

TEST(ScreensClient, RowsShowTheirValuesAsTheDisplayDrawsThem)
{
    struct Case {
        const char* what;
        int width, height;
        std::string file;
        std::map<std::string, Reading> values;
        Rows rows;
    };
    // Each case loads a file into a fresh server and draws one frame. In the first case, "CPU  45%
    // " takes 9 cells, leaving an 11-cell bar of 55 pixels; 45% of that is 24.75, rounded to 25
    // pixels, which is five full blocks.
    const Case cases[] = {
        {"the System screen on 20x4: a bar fills what the row leaves, to the pixel (45% of 55 is 25, 62% is 34)",
         20,
         4,
         test::kExampleScreens,
         kSystem,
         {"myhost      12:34:56", "CPU  45% █████", "Mem  62% ██████▌", "Load 0.52 Up 3d 04:1"}},
        {"on 16x2 the rows are cut and the rest are not shown",
         16,
         2,
         test::kExampleScreens,
         kSystem,
         {"myhost      12:3", "CPU  45% ███▏"}},
        {"on 40x4 the bars are longer",
         40,
         4,
         test::kExampleScreens,
         kSystem,
         {"myhost      12:34:56", "CPU  45% ██████████████", "Mem  62% ███████████████████▏", "Load 0.52 Up 3d 04:12"}},
        {"values the machine cannot give show dashes, the bar's across its cells",
         20,
         4,
         test::kExampleScreens,
         {{"host", Text("myhost")}},
         {"myhost      --", "CPU ---% -----------", "Mem ---% -----------", "Load -- Up --"}},
        {"a title row is the screen's title",
         20,
         2,
         R"([[screen]]
name = "Network"
rows = ["{title Network}", "In  {net.rx}/s"]
)",
         {{"net.rx", Number("12.3k")}},
         {"== Network =========", "In  12.3k/s"}},
        {"big digits side by side on one row, centred",
         20,
         1,
         R"([[screen]]
name = "Clock"
rows = ["{big time %H:%M}"]
)",
         {{"time %H:%M", Text("12:34")}},
         {"       12:34"}},
    };
    for (const Case& c : cases) {
        Served served(c.width, c.height);
        served.values = c.values;
        served.client.Load(Parsed(c.file));
        EXPECT_EQ(served.Frame(), c.rows) << c.what;
    }
}

TEST(ScreensClient, AChangedValueChangesOnlyWhatShowsIt)
{
    // After one frame sends everything, only cpu changes. Its row redraws with 80% of 55 = 44
    // pixels, which is eight blocks and a part block.
    Served served(20, 4);
    served.values = kSystem;
    served.client.Load(Parsed(test::kExampleScreens));
    served.Frame();
    served.values["cpu"] = Number("80", 80);
    EXPECT_EQ(served.Frame(),
              (Rows{"myhost      12:34:56", "CPU  80% ████████▌", "Mem  62% ██████▌", "Load 0.52 Up 3d 04:1"}));
    // A second Update with nothing changed returns false, which is taken to mean nothing was sent.
    EXPECT_FALSE(served.client.Update(0)) << "nothing changed, nothing is sent";
}

TEST(ScreensClient, TheFilesScreensAreNotCountedAsAClient)
{
    // A file of commands alone has no screen: the server's own shows, and it
    // counts no client.
    Served served(20, 4);
    // A file of one command and no screen: the server shows its own screen, and that screen counts
    // zero clients.
    served.client.Load(Parsed("[[command]]\nname = \"Hello\"\nexec = \"true\"\n"));
    EXPECT_EQ(served.Frame(), (Rows{"== lumora ==========", "Clients: 0", "Screens: 0", ""}));
}

TEST(ScreensClient, ItsScreensTakeTurnsWithASocketClientsScreens)
{
    Served served(20, 2);
    served.values = kSystem;
    served.client.Load(Parsed(R"([[screen]]
name = "File"
duration = 1
rows = ["from the file"]
)"));
    // A socket client adds a screen of 8-second duration through protocol lines; the file's screen
    // lasts 1 second.
    const int other = served.server.Connect();
    for (const char* line : {"hello", "screen_add a", "screen_set a -duration 8 -heartbeat off",
                             "widget_add a w string", "widget_set a w 1 1 {from a client}"})
        served.server.Line(other, line);
    Rows seen;
    // Across 24 frames only the changes of the first row are recorded, so the two screens show
    // alternating: file, client, file.
    for (int frame = 0; frame < 24; ++frame) {
        const Rows rows = served.Frame();
        if (!rows.empty() && (seen.empty() || seen.back() != rows[0])) seen.push_back(rows[0]);
    }
    EXPECT_EQ(seen, (Rows{"from the file", "from a client", "from the file"}));
}

}  // namespace
}  // namespace lumora::server::screens
