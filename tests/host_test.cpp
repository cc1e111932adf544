// The host's DisplayDevice base and its application interface, seen through a
// driver of the test's own that records what the host asks of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "support/TestSupport.h"

namespace lumora::test {
namespace {

// One recorded driver operation: its name in what, and for a write the row, column and bytes the
// host passed. A custom-character call puts its index in row, and fields an operation does not use
// keep their defaults of 0 and empty.
struct Call {
    Call(std::string w, int r = 0, int c = 0, Bytes t = {}) : what(std::move(w)), row(r), column(c), text(std::move(t))
    {
    }
    std::string what;
    int row;
    int column;
    Bytes text;
};

// A serial driver that records each operation, translates 'a' to 'b' through
// charMap, and reports each received byte as an event.
class RecordingDevice : public DisplayDevice {
public:
    RecordingDevice()
    {
        // Only 'a' is remapped, so the translation tests can see that text passes through charMap:
        // "a cat" reaches both the driver and the screen as "b cbt".
        charMap[static_cast<unsigned char>('a')] = 'b';
        std::strcpy(portName, "capture");
    }

    // Every operation in the order the host asked for it. Tests compare the names with Names(),
    // look at the last entry, or clear the list to watch only what follows.
    std::vector<Call> calls;
    // When false, DeviceOpen reports failure without trying the serial port.
    bool openSucceeds = true;
    // Makes DeviceClose call the host's Close again while the host is already closing.
    bool closeCallsClose = false;
    // Set on each DeviceSetCustomChar call: true when the host's customChars slot already held the
    // bitmap the driver was given.
    bool customCharWasStored = false;
    // The answer DeviceHasSetSize gives. In these tests SetSize succeeds only when it is true.
    bool sizeCanBeSet = false;

    unsigned char* Screen() { return screen; }
    // The host's marquee row, which is -1 once StopMarquee has run.
    int Running() const { return GetMarqueeRow(); }
    // The contract's portName field, as the driver reads and writes it.
    std::string PortNameField() const { return std::string(portName, strnlen(portName, sizeof portName)); }
    // Puts a name straight into the contract field, as a driver would from its own settings,
    // without SetPortName's checks. The field is zeroed first, and memcpy copies at most sizeof
    // portName bytes. A shorter name is therefore terminated, and PortNameField reads with strnlen
    // so that a full field is read correctly too.
    void NamePort(const std::string& name)
    {
        std::memset(portName, 0, sizeof portName);
        std::memcpy(portName, name.data(), std::min(name.size(), sizeof portName));
    }
    // Marks the port parallel, so SetPortName must fit the name into the field itself.
    void MakeParallel() { portType = DisplayPortParallel; }

protected:
    // Records the text as the host hands it over, already translated and clipped. A length of zero
    // or less records no bytes.
    void DeviceWrite(int32_t row, int32_t column, const unsigned char* text, int32_t length) override
    {
        calls.push_back({"write", row, column, Bytes(text, text + (length > 0 ? length : 0))});
    }
    // The comparison runs before the call is recorded, so a test can tell that the host stored the
    // bitmap before calling the driver. customChars[index] is read directly, which depends on the
    // host having refused indexes outside 0-7.
    void DeviceSetCustomChar(int32_t index, const unsigned char* bitmap) override
    {
        customCharWasStored = std::memcmp(customChars[index], bitmap, 8) == 0;
        calls.push_back({"char", index});
    }
    // The && keeps OpenSerial from running at all when openSucceeds is false. Otherwise success
    // depends on OpenSerial with serialOption.
    int32_t DeviceOpen() override
    {
        calls.push_back({"open"});
        return openSucceeds && OpenSerial(serialOption) ? 1 : 0;
    }
    // Recorded before the optional nested Close. A re-entry that reached the driver again would
    // therefore show up as a second "close".
    void DeviceClose() override
    {
        calls.push_back({"close"});
        if (closeCallsClose) Close();  // as a window that closes the device when it is destroyed
        // The serial port is released on every close, so the next open opens it afresh.
        CloseSerial();
    }
    void DeviceClear() override { calls.push_back({"clear"}); }
    int32_t DeviceHasSetSize() override { return sizeCanBeSet ? 1 : 0; }
    // Enables input on the serial layer. Received bytes then come back one at a time through
    // DeviceInput.
    int32_t DeviceEnableInput() override { return EnableSerialInput(); }
    void DeviceDisableInput() override { DisableSerialInput(); }
    // Each byte becomes a one-character event, terminated by the array's second element. A byte of
    // 0 would give an empty event, so the input test sends only 1 to 255.
    void DeviceInput(unsigned char key) override
    {
        const char event[2] = {static_cast<char>(key), 0};
        DisplaySendEvent(event);
    }
    // A missing RecordedNumber leaves number at its current value, since a failed GetSettingInt
    // does not touch the variable.
    void DeviceLoadSettings(HKEY key) override
    {
        calls.push_back({"load"});
        GetSettingInt(key, "RecordedNumber", number);
    }
    // Stores number under RecordedNumber, where LoadSettings on another instance finds it.
    void DeviceSaveSettings(HKEY key) override
    {
        calls.push_back({"save"});
        SetSettingInt(key, "RecordedNumber", number);
    }

public:
    // Defaults to 7. The settings test saves 99 and checks that a fresh device loads it.
    int number = 7;
};

// Reduces the recorded calls to their names, in order, so whole sequences can be compared at once.
std::vector<std::string> Names(const std::vector<Call>& calls)
{
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.what);
    return names;
}

// The screen is row-major with GetWidth() cells a row. On a 20-column display, row 1 is cells
// 20-39. GetScreen must not be null here, so the display must have been opened.
std::string Row(RecordingDevice& d, int row)
{
    return std::string(reinterpret_cast<const char*>(d.GetScreen()) + row * d.GetWidth(), d.GetWidth());
}

// Each test gets a fresh capture port for serial traffic and a new recording device. SetUp drains
// events left over from earlier tests, so a test sees only its own.
class Host : public testing::Test {
protected:
    void SetUp() override { TakeEvents(); }
    CapturePort port;
    RecordingDevice device;
};

// Open and Close do nothing when the device is already in that state. Three opens and three closes
// therefore reach the driver only four times.
TEST_F(Host, OpenAndCloseAlternateAndReachTheDriverOnce)
{
    EXPECT_FALSE(device.IsOpen());
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.Open());  // already open: the driver is not asked again
    device.Close();
    device.Close();  // already closed
    ASSERT_TRUE(device.Open());
    device.Close();
    EXPECT_EQ(Names(device.calls), (std::vector<std::string>{"open", "close", "open", "close"}));
    EXPECT_TRUE(port.Writes().empty());  // opening and closing send nothing of the host's own
}

// With closeCallsClose set, DeviceClose calls Close while the host is still closing. That nested
// call must not reach the driver again, so only one "close" is recorded.
TEST_F(Host, ANestedCloseFromTheDriverIsHarmless)
{
    device.closeCallsClose = true;
    ASSERT_TRUE(device.Open());
    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(Names(device.calls), (std::vector<std::string>{"open", "close"}));
}

// After a failed open the host keeps an error message and refuses writes. Close then has no reason
// to call the driver.
TEST_F(Host, AFailedOpenLeavesTheDeviceClosed)
{
    device.openSucceeds = false;
    EXPECT_FALSE(device.Open());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_STRNE(device.GetLastError(), "");
    EXPECT_FALSE(device.WriteText(0, 0, "x", 1));
    device.Close();  // nothing to close
    EXPECT_EQ(Names(device.calls), std::vector<std::string>{"open"});
}

TEST_F(Host, AGeometryThatCannotBeShownIsNotOpened)
{
    // Each width is refused by the host before DeviceOpen, every time with the same message.
    for (int columns : {0, -1, 5000}) {
        DeviceAccess::SetWidth(device, columns);
        EXPECT_FALSE(device.Open()) << columns;
        EXPECT_STREQ(device.GetLastError(), "the display's geometry cannot be shown");
    }
    EXPECT_TRUE(device.calls.empty());  // the driver was never asked
}

TEST_F(Host, OpeningGivesABlankScreenOfTheGeometry)
{
    ASSERT_TRUE(device.Open());
    ASSERT_NE(device.GetScreen(), nullptr);
    // The default geometry is 20 x 4, and every row starts as 20 spaces.
    for (int row = 0; row < device.GetHeight(); ++row) EXPECT_EQ(Row(device, row), std::string(20, ' '));
}

// Column 15 of a 20-column row leaves 5 columns. "a cat sat" is cut to "a cat" and translated to
// "b cbt". A length of -1 takes the whole text.
TEST_F(Host, TextIsTranslatedStoredAndClippedToItsRow)
{
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.WriteText(1, 15, "a cat sat", -1));
    // calls[0] is the open and calls[1] the single write.
    ASSERT_EQ(device.calls.size(), 2u);
    const Call& write = device.calls[1];
    EXPECT_EQ(write.row, 1);
    EXPECT_EQ(write.column, 15);
    EXPECT_EQ(std::string(write.text.begin(), write.text.end()), "b cbt");  // five columns were left
    EXPECT_EQ(Row(device, 1), std::string(15, ' ') + "b cbt");
    EXPECT_EQ(Row(device, 2), std::string(20, ' '));  // nothing ran over into the next row
}

TEST_F(Host, RequestsOutsideTheDisplayAreRefusedBeforeTheDriver)
{
    ASSERT_TRUE(device.Open());
    // The bitmap's contents do not matter, since every index used is out of range.
    const unsigned char bitmap[8] = {};
    // Each request runs while the array is being built. All of them have reached the host before
    // any result is checked.
    const struct {
        const char* what;
        bool accepted;
    } cases[] = {
        {"row -1", device.WriteText(-1, 0, "x", 1) != 0},
        {"row 4", device.WriteText(4, 0, "x", 1) != 0},
        {"column 20", device.WriteText(0, 20, "x", 1) != 0},
        {"column -1", device.WriteText(0, -1, "x", 1) != 0},
        {"char 8", device.DefineCustomChar(8, bitmap) != 0},
        {"char -1", device.DefineCustomChar(-1, bitmap) != 0},
        {"marquee row 4", device.StartMarquee(4, 1, 100, "x", 1) != 0},
        {"marquee shift 0", device.StartMarquee(0, 0, 100, "x", 1) != 0},
        {"gpo on a display without outputs", device.SetOutput(1, 1) != 0},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.accepted) << c.what;
    // Only the open reached the driver, so every refusal was made in the host.
    EXPECT_EQ(Names(device.calls), std::vector<std::string>{"open"});
}

// Contrast and brightness take 0 to 100, and a size needs a driver that can set one. These
// settings change only while the display is closed. A refused change keeps the old value, here
// contrast 0.
TEST_F(Host, ConfigurationIsCheckedAndWaitsForTheNextOpening)
{
    EXPECT_FALSE(device.SetSize(40, 4));  // the driver keeps the default: no size to set
    EXPECT_FALSE(device.SetPortName("/etc/passwd"));
    EXPECT_FALSE(device.SetPortName(""));
    EXPECT_FALSE(device.SetContrast(101));
    EXPECT_FALSE(device.SetBrightness(-1));
    EXPECT_TRUE(device.SetContrast(0));
    EXPECT_TRUE(device.SetBrightness(100));
    ASSERT_TRUE(device.Open());
    EXPECT_FALSE(device.SetContrast(10));  // not while open
    EXPECT_EQ(device.GetContrast(), 0);
}

// A reader that trusts GetWidth() x GetHeight() never reads past the screen,
// whatever size was chosen while the display was closed.
TEST_F(Host, TheScreenNeverLagsBehindASizeChangedWhileClosed)
{
    // SetSize is allowed only because this driver says so. The test then makes the closed display
    // 40 x 4.
    device.sizeCanBeSet = true;
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.WriteText(0, 0, "kept", 4));
    device.Close();
    // Closing leaves the old screen readable.
    EXPECT_EQ(Row(device, 0).substr(0, 4), "kept");  // the closed display's last contents
    ASSERT_TRUE(device.SetSize(40, 4));
    // After a size change made while closed, GetScreen must return null until the next Open. A
    // buffer still offered here would hold 20 x 4 cells, and reading 40 x 4 from it would go past
    // its end under ASan.
    if (const unsigned char* screen = device.GetScreen()) {
        const std::string cells(reinterpret_cast<const char*>(screen), 40 * 4);  // read whole, under ASan
        ADD_FAILURE() << "a screen of the old size is still offered: " << cells.size();
    }
    ASSERT_TRUE(device.Open());
    // Opening provides a blank screen of the new size, so row 3 is 40 spaces.
    EXPECT_EQ(Row(device, 3), std::string(40, ' '));
}

TEST_F(Host, ClearingBlanksTheScreenFirst)
{
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.WriteText(0, 0, "hello", 5));
    ASSERT_TRUE(device.ClearText());
    EXPECT_EQ(device.calls.back().what, "clear");
    EXPECT_EQ(Row(device, 0), std::string(20, ' '));
}

TEST_F(Host, ACustomCharacterIsStoredBeforeTheDriverSeesIt)
{
    ASSERT_TRUE(device.Open());
    const unsigned char bitmap[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(device.DefineCustomChar(5, bitmap));
    EXPECT_TRUE(device.customCharWasStored);
    EXPECT_EQ(std::memcmp(device.GetCustomChar(5), bitmap, 8), 0);
}

TEST_F(Host, TheSimulatedMarqueeStepsThroughItsRow)
{
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.StartMarquee(2, 2, 100, "abcdefghijklmnopqrstuvwxyz", -1));
    EXPECT_EQ(device.Running(), 2);
    // The first frame shows at once, translated through charMap.
    EXPECT_EQ(Row(device, 2), "bbcdefghijklmnopqrst");
    device.calls.clear();

    // The first ServiceAt only notes the time. Steps are due every 100 ms after it, so 1099 is too
    // early and 1100 brings the first step, moving the offset by the shift of 2.
    device.ServiceAt(1000);  // the clock starts
    device.ServiceAt(1099);
    EXPECT_TRUE(device.calls.empty());
    device.ServiceAt(1100);
    EXPECT_EQ(Row(device, 2), "cdefghijklmnopqrstuv");
    device.ServiceAt(1200);
    EXPECT_EQ(Row(device, 2), "efghijklmnopqrstuvwx");
    // Round the circle: the text, then three blanks, then the text again.
    for (int t = 1300; t <= 2200; t += 100) device.ServiceAt(t);
    EXPECT_EQ(Row(device, 2), "yz   bbcdefghijklmno");
    ASSERT_FALSE(device.calls.empty());
    // Each step rewrites all of row 2: 20 bytes.
    EXPECT_EQ(device.calls.back().row, 2);
    EXPECT_EQ(device.calls.back().text.size(), 20u);

    ASSERT_TRUE(device.StopMarquee());
    EXPECT_EQ(device.Running(), -1);
    device.calls.clear();
    // With the marquee stopped, later ticks write nothing.
    device.ServiceAt(5000);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(Host, AMarqueeThatFallsBehindTakesOneStep)
{
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.StartMarquee(0, 1, 100, "0123456789", -1));
    device.ServiceAt(0);
    device.calls.clear();
    device.ServiceAt(10000);
    EXPECT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(Row(device, 0), "123456789          0");
}

TEST_F(Host, AnotherMarqueeReplacesTheRunningOne)
{
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.StartMarquee(0, 1, 100, "first", -1));
    ASSERT_TRUE(device.StartMarquee(1, 1, 100, "second", -1));
    EXPECT_EQ(device.Running(), 1);
    EXPECT_EQ(Row(device, 1), "second" + std::string(14, ' '));
    device.ServiceAt(0);
    device.ServiceAt(100);
    EXPECT_EQ(Row(device, 0), "first" + std::string(15, ' '));  // the first stopped where it was
    EXPECT_EQ(Row(device, 1), "econd" + std::string(14, ' ') + "s");
}

TEST_F(Host, EveryReceivedByteBecomesOneEvent)
{
    ASSERT_TRUE(device.Open());
    port.Receive({'z'});  // arrived before input was enabled: not a key pressed now
    ASSERT_TRUE(device.StartInput());
    Bytes keys;
    for (int b = 1; b < 256; ++b) keys.push_back(static_cast<unsigned char>(b));
    port.Receive(keys);
    device.Service();
    const std::vector<std::string> events = TakeEvents();
    ASSERT_EQ(events.size(), 255u);
    for (int b = 1; b < 256; ++b) EXPECT_EQ(events[b - 1], std::string(1, static_cast<char>(b)));

    // Once input is stopped, received bytes give no events.
    ASSERT_TRUE(device.StopInput());
    port.Receive({'q'});
    device.Service();
    EXPECT_TRUE(TakeEvents().empty());
}

// ---- Port names ------------------------------------------------------------

// A name on every platform, longer than the contract's portName field holds,
// of no device.
const std::string kLongPort = "lumora-no-such-port-by-a-long-name";

// The driver sees a stand-in in its 8-byte field, the program the name as
// given, and the driver's opening reaches the device of the long name.
TEST_F(Host, ALongPortNameIsKeptByTheHostAndOpenedForTheDriver)
{
    // The host keeps the long name while the 8-byte field holds "<long>". Opening then fails with
    // an error that names the long port.
    ASSERT_TRUE(device.SetPortName(kLongPort.c_str())) << device.GetLastError();
    EXPECT_EQ(device.GetPortName(), kLongPort);
    EXPECT_EQ(device.PortNameField(), "<long>");
    EXPECT_FALSE(device.Open());
    EXPECT_NE(std::string(device.GetLastError()).find("cannot open port " + kLongPort), std::string::npos)
        << device.GetLastError();

    // A short name again: the field holds it, the long one is forgotten.
    ASSERT_TRUE(device.SetPortName(port.Name().c_str()));
    // A short name fits the field, so both views agree and the port opens.
    EXPECT_EQ(device.GetPortName(), port.Name());
    EXPECT_EQ(device.PortNameField(), port.Name());
    EXPECT_TRUE(device.Open()) << device.GetLastError();
}

// A driver that puts a port of its own choosing in the field (from its
// settings, say) opens that one, not the long name the stand-in replaced.
TEST_F(Host, APortTheDriverNamesItselfWinsOverTheLongName)
{
    ASSERT_TRUE(device.SetPortName(kLongPort.c_str()));
    // Once the driver writes its own name into the field, GetPortName reports that name and Open
    // uses it in place of the host's long one.
    device.NamePort(port.Name());
    EXPECT_EQ(device.GetPortName(), port.Name());
    EXPECT_TRUE(device.Open()) << device.GetLastError();
}

TEST_F(Host, ARefusedPortNameSaysWhyAndLeavesTheChosenOne)
{
    ASSERT_TRUE(device.SetPortName(kLongPort.c_str()));
    // The refused names: empty, a path outside /dev, a climb upward, a control character, and 256
    // bytes, one past the 255-byte limit.
    const std::string refused[] = {"", "/etc/passwd", "../x", "tty\x01", std::string(256, 'x')};
    for (const std::string& name : refused) {
        EXPECT_FALSE(device.SetPortName(name.c_str())) << name;
        EXPECT_STRNE(device.GetLastError(), "") << name;
        EXPECT_EQ(device.GetPortName(), kLongPort) << name;
        // Neither the host's long name nor the field's "<long>" changes when a name is refused.
        EXPECT_EQ(device.PortNameField(), "<long>") << name;
    }
    EXPECT_FALSE(device.SetPortName(nullptr));
    EXPECT_EQ(device.GetPortName(), kLongPort);
}

// A parallel driver reads the field itself (LPT1, or an address): no name
// that the field cannot hold is taken for it.
TEST_F(Host, AParallelPortNameMustFitTheField)
{
    // For a parallel port the host refuses any name of more than 7 characters, which leaves room
    // for the field's terminator, and copies shorter names into the field as given.
    device.MakeParallel();
    EXPECT_FALSE(device.SetPortName(kLongPort.c_str()));
    EXPECT_NE(std::string(device.GetLastError()).find("at most 7 characters"), std::string::npos)
        << device.GetLastError();
    for (const char* name : {"LPT2", "0x378", "2BC"}) {
        EXPECT_TRUE(device.SetPortName(name)) << name << ": " << device.GetLastError();
        EXPECT_EQ(device.PortNameField(), name);
    }
}

TEST(Events, AreCopiedAndCutToTheReadersBuffer)
{
    TakeEvents();
    char text[] = "key";
    EXPECT_TRUE(DisplaySendEvent(text));
    text[0] = 'X';  // the queue holds its own copy
    EXPECT_TRUE(DisplaySendEvent(""));
    EXPECT_FALSE(DisplaySendEvent(nullptr));
    char small[3];
    ASSERT_TRUE(NextEvent(small, sizeof small));
    EXPECT_STREQ(small, "ke");
    ASSERT_TRUE(NextEvent(small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(NextEvent(small, sizeof small));
}

class Settings : public testing::Test {
protected:
    // Each test runs under a profile that IsolatedProfile makes from the test's own name.
    void SetUp() override { profile = IsolatedProfile(testing::UnitTest::GetInstance()->current_test_info()->name()); }
    std::string profile;
};

TEST_F(Settings, ValuesRoundTripThroughTheStore)
{
    HKEY key = DisplayDevice::GetSettingsKey();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(DisplayDevice::SetSettingInt(key, "Number", -12345));
    EXPECT_TRUE(DisplayDevice::SetSettingBool(key, "Flag", 5));
    EXPECT_TRUE(DisplayDevice::SetSettingString(key, "Text", "Courier New \"bold\" \\ \x01\xFF"));
    DisplayDevice::CloseSettingsKey(key);

    key = DisplayDevice::GetSettingsKey();  // a new key sees what the last one stored
    int number = 0;
    int flag = 0;
    char text[64] = {};
    EXPECT_TRUE(DisplayDevice::GetSettingInt(key, "Number", number));
    EXPECT_TRUE(DisplayDevice::GetSettingBool(key, "Flag", flag));
    EXPECT_TRUE(DisplayDevice::GetSettingString(key, "Text", text, sizeof text));
    DisplayDevice::CloseSettingsKey(key);
    EXPECT_EQ(number, -12345);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(text, "Courier New \"bold\" \\ \x01\xFF");
}

TEST_F(Settings, AnAbsentOrMismatchedValueLeavesTheVariable)
{
    HKEY key = DisplayDevice::GetSettingsKey();
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(DisplayDevice::SetSettingString(key, "Word", "text"));
    ASSERT_TRUE(DisplayDevice::SetSettingInt(key, "Count", 3));
    int number = 52;
    int flag = 1;
    char text[8] = "default";
    EXPECT_FALSE(DisplayDevice::GetSettingInt(key, "Missing", number));
    EXPECT_FALSE(DisplayDevice::GetSettingBool(key, "Missing", flag));
    EXPECT_FALSE(DisplayDevice::GetSettingString(key, "Missing", text, sizeof text));
    EXPECT_FALSE(DisplayDevice::GetSettingInt(key, "Word", number));  // a string is not a number
    EXPECT_FALSE(DisplayDevice::GetSettingString(key, "Count", text, sizeof text));
    DisplayDevice::CloseSettingsKey(key);
    EXPECT_EQ(number, 52);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(text, "default");
}

TEST_F(Settings, ALongStringIsCutAndAlwaysTerminated)
{
    HKEY key = DisplayDevice::GetSettingsKey();
    ASSERT_NE(key, nullptr);
    const std::string longText(300, 'w');
    ASSERT_TRUE(DisplayDevice::SetSettingString(key, "Long", longText.c_str()));
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_TRUE(DisplayDevice::GetSettingString(key, "Long", buffer, 10));
    DisplayDevice::CloseSettingsKey(key);
    EXPECT_EQ(std::string(buffer), std::string(9, 'w'));
    EXPECT_EQ(buffer[10], 'X');  // nothing written past the size given
}

TEST_F(Settings, TheDriverLoadsAndSavesThroughTheProfile)
{
    RecordingDevice device;
    device.number = 99;
    ASSERT_TRUE(device.SaveSettings());
    RecordingDevice fresh;
    ASSERT_TRUE(fresh.LoadSettings());
    EXPECT_EQ(fresh.number, 99);
    EXPECT_EQ(Names(fresh.calls), std::vector<std::string>{"load"});
}

TEST(Profiles, NamesThatCannotBeAFileOrKeyAreRefused)
{
    // Empty names, path separators, a leading dot and spaces are refused. "heron-2.lab_1", with
    // '-', '.' and '_', is taken.
    for (const char* bad : {"", "../up", "a/b", "a\\b", ".hidden", "with space"})
        EXPECT_FALSE(SetSettingsProfile(bad)) << bad;
    EXPECT_TRUE(SetSettingsProfile("heron-2.lab_1"));
}

TEST(Plugins, LoadingFailuresSayWhatIsWrong)
{
#if defined(_WIN32)
    const std::string library = "lumora.dll";  // a library, but not a driver
    const std::string text = "not-a-driver.dll";
#else
    const std::string library = "./liblumora.so";
    const std::string text = "./not-a-driver.so";
#endif
    // Creates the file that is not a library. It is removed at the end.
    std::ofstream(text) << "this is a text file, not a driver\n";
    const struct {
        std::string given;
        std::string says;
    } cases[] = {
        {"no-such-driver", "unknown driver 'no-such-driver'"},
        {library, library + " is not a lumora driver: it has no CreateDisplayDevice"},
        {text, "cannot load driver " + text + ": "},
    };
    for (const auto& c : cases) {
        // Zeroed so that find reads a terminated string even if LoadPlugin writes nothing.
        char error[512] = {};
        EXPECT_EQ(LoadPlugin(c.given.c_str(), error, sizeof error), nullptr) << c.given;
        EXPECT_NE(std::string(error).find(c.says), std::string::npos) << "said: " << error << "\nexpected: " << c.says;
    }
    std::remove(text.c_str());
}

}  // namespace
}  // namespace lumora::test
