// The display's loop on its own thread, with a stand-in display: the newest
// frame shown and the ones a slow display cannot take skipped, the backlight
// switched by opening again (and the person's brightness kept), keys handed
// back, a window closed by a person.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/DisplayLoop.h"
#include "lumora/Host.h"

namespace lumora::test {
namespace {

using server::DisplayLoop;
using server::Frame;

// A 10 x 1 display with a backlight and a brightness that records what the
// loop does to it; its writes can be made slow.
class StandInDisplay : public DisplayDevice {
public:
    StandInDisplay()
    {
        width = 10;
        height = 1;
        brightness = 70;
    }

    std::atomic<int> writeDelayMs{0};
    std::atomic<int> writes{0};

    std::string Row() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return row_;
    }
    std::vector<int> BrightnessAtOpenings() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return openings_;
    }

protected:
    int32_t DeviceOpen() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        openings_.push_back(brightness);
        row_.assign(10, ' ');
        return 1;
    }
    void DeviceClose() override {}
    void DeviceClear() override {}
    void DeviceWrite(int32_t, int32_t column, const unsigned char* text, int32_t length) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(writeDelayMs));
        std::lock_guard<std::mutex> lock(mutex_);
        row_.replace(static_cast<size_t>(column), static_cast<size_t>(length), reinterpret_cast<const char*>(text),
                     static_cast<size_t>(length));
        ++writes;
    }
    void DeviceSetCustomChar(int32_t, const unsigned char*) override {}
    int32_t DeviceHasBrightness() override { return 1; }
    int32_t DeviceHasBacklight() override { return 1; }
    int32_t DeviceHasKeypad() override { return 1; }
    int32_t DeviceEnableInput() override { return 1; }

private:
    mutable std::mutex mutex_;
    std::string row_;
    std::vector<int> openings_;
};

// The program's part: each tick may do what a test wants (a key pressed, the
// window closed).
class Upkeep final : public server::DisplayUpkeep {
public:
    std::function<void(int tick)> onTick;
    void Tick() override
    {
        if (onTick) onTick(++ticks_);
    }
    int StepMs(bool) const override { return 5; }
    void Refresh() override {}

private:
    int ticks_ = 0;
};

Frame TextFrame(const std::string& text, server::DisplayWish wish = {})
{
    Frame frame;
    frame.picture.width = 10;
    frame.picture.height = 1;
    frame.picture.cells.assign(10, ' ');
    std::copy(text.begin(), text.end(), frame.picture.cells.begin());
    frame.wish = wish;
    return frame;
}

// Waits (a minute at most) until done holds.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// What the loop said on its error stream.
class Said {
public:
    Said() : file_(std::tmpfile()) {}
    ~Said() { std::fclose(file_); }
    std::FILE* File() { return file_; }
    std::string Text()
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* file_;
};

class DisplayLoopTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display.Open()); }

    // Runs the loop on this thread while play does the server's part on
    // another; play's end stops the loop.
    DisplayLoop::End RunWhile(const std::function<void()>& play)
    {
        std::thread server([&] {
            play();
            loop.Stop();
        });
        const DisplayLoop::End end = loop.Run();
        server.join();
        return end;
    }

    StandInDisplay display;
    Upkeep upkeep;
    Said said;
    std::atomic<int> keysArrived{0};
    DisplayLoop loop{display, server::DisplayTraits{}, upkeep, [this] { ++keysArrived; }, said.File()};
};

TEST_F(DisplayLoopTest, ASlowDisplaySkipsFramesAndShowsTheNewest)
{
    display.writeDelayMs = 20;
    constexpr int kFrames = 200;
    RunWhile([&] {
        for (int i = 0; i < kFrames; ++i) loop.Post(TextFrame("frame " + std::to_string(i)));
        EXPECT_TRUE(Eventually([&] { return display.Row() == "frame 199 "; })) << display.Row();
    });
    EXPECT_LT(display.writes, kFrames / 2) << "the frames were queued, not skipped";
    EXPECT_FALSE(display.IsOpen()) << "closed as the loop ends";
    EXPECT_EQ(said.Text(), "");
}

// The backlight is switched by opening the display again with a brightness
// of 0; once the loop ends, the brightness is the person's again, for the
// next opening and the settings saved.
TEST_F(DisplayLoopTest, ABacklightSwitchedOffOpensAgainDarkAndLeavesThePersonsBrightness)
{
    RunWhile([&] {
        loop.Post(TextFrame("dark", {.backlight = false}));
        EXPECT_TRUE(
            Eventually([&] { return display.BrightnessAtOpenings().size() == 2 && display.Row() == "dark      "; }));
    });
    EXPECT_EQ(display.BrightnessAtOpenings(), std::vector<int>({70, 0}));
    EXPECT_FALSE(display.IsOpen());
    EXPECT_EQ(display.GetBrightness(), 70);
}

TEST_F(DisplayLoopTest, KeysComeBackThroughTheQueue)
{
    upkeep.onTick = [](int tick) {
        if (tick == 3) DisplaySendEvent("A");  // as a driver hands the host a key
    };
    std::string key;
    RunWhile([&] {
        EXPECT_TRUE(Eventually([&] { return keysArrived > 0; }));
        EXPECT_TRUE(loop.NextKey(key));
    });
    EXPECT_EQ(key, "A");
    EXPECT_FALSE(loop.NextKey(key));
}

// A window that a person closes closes its display: that ends the loop,
// and is no loss.
TEST_F(DisplayLoopTest, AWindowClosedByAPersonEndsTheLoop)
{
    upkeep.onTick = [&](int tick) {
        if (tick == 5) display.Close();
    };
    loop.Post(TextFrame("window"));
    EXPECT_EQ(loop.Run(), DisplayLoop::End::WindowClosed);
    EXPECT_EQ(said.Text(), "");
}

}  // namespace
}  // namespace lumora::test
