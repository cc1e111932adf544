// The display server on the simulated display's window (Windows): it draws
// its frames there, and a person closing the window ends the server with the
// display closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "loop/Serve.h"
#include "screens/ScreensFile.h"
#include "support/MirageSupport.h"
#include "support/TestSupport.h"

namespace lumora::test {
namespace {

constexpr COLORREF kText = RGB(0, 0, 0);

// The program's part of the loop, as a person at the window: the window's
// messages are served at every tick, and the window is closed once `done`
// says the person has seen enough (it is told the ticks so far).
class PersonAtTheWindow final : public server::DisplayUpkeep {
public:
    PersonAtTheWindow(HWND window, std::function<bool(int ticks)> done) : window_(window), done_(std::move(done)) {}
    void Tick() override
    {
        WaitMs(0);
        if (!closed_ && done_(++ticks_)) {
            PostMessageA(window_, WM_CLOSE, 0, 0);
            closed_ = true;
        }
    }
    void Refresh() override {}
    int StepMs(bool) const override { return 10; }

private:
    HWND window_;
    std::function<bool(int)> done_;
    int ticks_ = 0;
    bool closed_ = false;
};

// The simulated display opened in its window, on a profile of the test's own.
struct OpenWindow {
    explicit OpenWindow(const char* name) : profile(IsolatedProfile(name))
    {
        device = mirage.Create("lumora serve");
        if (!device->Open()) return;
        Pump();
        window = FindDisplayWindow();
    }
    std::string profile;  // set up before the driver is loaded
    LoadedDriver mirage{"mirage"};
    std::unique_ptr<DisplayDevice> device;
    HWND window = nullptr;
};

TEST(ServeWindow, DrawsInTheWindowAndEndsWhenItIsClosed)
{
    OpenWindow open("serve-window");
    ASSERT_NE(open.window, nullptr);
    const HWND window = open.window;
    server::Connections connections;
    std::string error;
    ASSERT_TRUE(connections.Listen("127.0.0.1", 0, error)) << error;

    // After some frames' worth of ticks, what the window shows is counted and it is closed.
    int textPixels = -1;
    PersonAtTheWindow person(window, [&](int ticks) {
        if (ticks < 40) return false;
        textPixels = Picture::Of(window).Count(kText, Picture::Of(window).Whole());
        return true;
    });
    server::StopRequests stop;
    const int status = server::Serve(*open.device, connections, server::ServeSettings{}, person, stop, stderr);
    EXPECT_EQ(status, 0);
    EXPECT_GT(textPixels, 0) << "the server's own screen was not drawn";
    EXPECT_FALSE(open.device->IsOpen());
    EXPECT_FALSE(IsWindow(window));
}

// The screens file's screens in the window: the machine's name as Windows
// gives it and a command's output (cmd.exe, with no console window) are
// drawn, and the window's close still ends the server.
TEST(ServeWindow, ShowsTheScreensFileWithTheMachinesValues)
{
    OpenWindow open("serve-window-screens");
    ASSERT_NE(open.window, nullptr);
    const HWND window = open.window;
    DisplayDevice* device = open.device.get();
    server::Connections connections;  // listening nowhere: the file alone

    char name[256] = {};
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameExA(ComputerNameDnsHostname, name, &size));
    const std::string path = "serve-window-screens.toml";
    const std::string text = "[[screen]]\nname = \"W\"\nrows = [\"{host:20}\", \"{exec \\\"echo from cmd\\\"}\"]\n";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    server::ServeSettings settings;
    settings.screensPath = path;
    std::string error;
    ASSERT_TRUE(server::screens::ReadScreensFile(path, settings.screens, error)) << error;

    // The first two rows as the display holds them, looked at until the
    // command's line shows (or half a minute has passed).
    std::string shown;
    PersonAtTheWindow person(window, [&](int ticks) {
        const unsigned char* screen = device->GetScreen();
        if (screen != nullptr)
            shown.assign(reinterpret_cast<const char*>(screen), static_cast<size_t>(device->GetWidth() * 2));
        return shown.find("from cmd") != std::string::npos || ticks == 3000;
    });
    server::StopRequests stop;
    const int status = server::Serve(*device, connections, settings, person, stop, stderr);
    std::remove(path.c_str());
    EXPECT_EQ(status, 0);
    const std::string host = std::string(name).substr(0, 20);
    EXPECT_EQ(shown.substr(0, host.size()), host) << shown;
    EXPECT_NE(shown.find("from cmd"), std::string::npos) << shown;
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace lumora::test
