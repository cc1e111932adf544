// The display server on the simulated display's window (Windows): it draws
// its frames there, and a person closing the window ends the server with the
// display closed.
#include <gtest/gtest.h>

#include <string>

#include "loop/Serve.h"
#include "support/MirageSupport.h"
#include "support/TestSupport.h"

namespace lumora::test {
namespace {

constexpr COLORREF kText = RGB(0, 0, 0);

// The program's part of the loop, as a person at the window: the window's
// messages are served at every tick, and after a few frames it is closed.
class ClosingUpkeep final : public server::DisplayUpkeep {
public:
    explicit ClosingUpkeep(HWND window) : window_(window) {}
    void Tick() override
    {
        WaitMs(0);
        if (++ticks_ == kCloseAfterTicks) {
            textPixels = Picture::Of(window_).Count(kText, Picture::Of(window_).Whole());
            PostMessageA(window_, WM_CLOSE, 0, 0);
        }
    }
    void Refresh() override {}
    int StepMs(bool) const override { return 10; }
    int textPixels = -1;

private:
    static constexpr int kCloseAfterTicks = 40;  // some frames' worth
    HWND window_;
    int ticks_ = 0;
};

TEST(ServeWindow, DrawsInTheWindowAndEndsWhenItIsClosed)
{
    IsolatedProfile("serve-window");
    LoadedDriver mirage("mirage");
    std::unique_ptr<DisplayDevice> device = mirage.Create("lumora serve");
    ASSERT_TRUE(device->Open());
    Pump();
    const HWND window = FindDisplayWindow();
    ASSERT_NE(window, nullptr);
    server::Connections connections;
    std::string error;
    ASSERT_TRUE(connections.Listen("127.0.0.1", 0, error)) << error;

    ClosingUpkeep upkeep(window);
    const int status = server::Serve(*device, connections, server::ServeSettings{}, upkeep, stderr);
    EXPECT_EQ(status, 0);
    EXPECT_GT(upkeep.textPixels, 0) << "the server's own screen was not drawn";
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace lumora::test
