// The host's inner pieces that need no display: the settings file's text
// form, port names (both platforms' rules, on either) and the marquee's frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Marquee.h"
#include "PortName.h"
#include "SettingsFile.h"

namespace lumora::detail {
namespace {

TEST(SettingsFileText, ReadsNumbersAndQuotedText)
{
    SettingsFile file;
    std::string error;
    ASSERT_TRUE(
        file.Parse("# comment\n\nDebounceTime = 52\r\nMirageFont=\"Courier \\\"New\\\" \\\\ \\x01\"\n"
                   "  Negative =  -7  \n",
                   error))
        << error;
    EXPECT_EQ(file.GetInt("DebounceTime"), 52);
    EXPECT_EQ(file.GetInt("Negative"), -7);
    EXPECT_EQ(file.GetString("MirageFont"), std::string("Courier \"New\" \\ \x01"));
    EXPECT_EQ(file.GetString("DebounceTime"), std::nullopt);
    EXPECT_EQ(file.GetInt("MirageFont"), std::nullopt);
}

TEST(SettingsFileText, WritesWhatItReadsBack)
{
    SettingsFile file;
    file.Set("Text", std::string("quote \" backslash \\ bytes \x01\x7F\xFF end"));
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit int before it is
    // negated.
    file.Set("Number", -2147483647 - 1);
    file.Set("Empty", std::string());
    SettingsFile again;
    std::string error;
    ASSERT_TRUE(again.Parse(file.Format(), error)) << error << "\n" << file.Format();
    EXPECT_EQ(again.GetString("Text"), file.GetString("Text"));
    EXPECT_EQ(again.GetInt("Number"), -2147483647 - 1);
    EXPECT_EQ(again.GetString("Empty"), std::string());
}

TEST(SettingsFileText, RefusesDamagedText)
{
    const char* damaged[] = {
        "NoEquals\n",
        "= 5\n",
        "Name = \n",
        "Name = 12abc\n",
        "Name = 99999999999\n",
        "Name = \"unterminated\n",
        "Name = \"bad \\q escape\"\n",
        "Name = \"cut \\x4\"\n",
        "Name = \"inner \" quote\"\n",
        "Good = 1\nBad\n",
    };
    for (const char* text : damaged) {
        SettingsFile file;
        std::string error;
        EXPECT_FALSE(file.Parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(file.Size(), 0u) << "a damaged file gives no values at all: " << text;
    }
}

TEST(SettingsFileText, NamesAreCheckedBeforeTheyAreWritten)
{
    for (const char* bad : {"", "a=b", "quo\"te", " lead", "trail ", "#comment", "line\nbreak"})
        EXPECT_FALSE(SettingsFile::IsValidName(bad)) << bad;
    for (const char* good : {"DebounceTime", "Mirage Font", "x.y-z_1"}) EXPECT_TRUE(SettingsFile::IsValidName(good));
}

// A name that names a device: the device it names, on each platform.
struct Named {
    std::string name;
    std::string device;
};
// A name that cannot: what the reason says.
struct Refused {
    std::string name;
    const char* says;
};

using DevicePath = bool (*)(const std::string& name, std::string& path, std::string& error);

void ExpectNamed(DevicePath devicePath, const std::vector<Named>& cases)
{
    for (const auto& c : cases) {
        std::string path;
        std::string error;
        EXPECT_TRUE(devicePath(c.name, path, error)) << c.name << ": " << error;
        EXPECT_EQ(path, c.device);
    }
}

void ExpectRefused(DevicePath devicePath, const std::vector<Refused>& cases)
{
    for (const auto& c : cases) {
        std::string path;
        std::string error;
        EXPECT_FALSE(devicePath(c.name, path, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

// The longest name taken, and one byte more.
const std::string kLongestName = "serial/by-id/" + std::string(kLongestPortName - 13, 'x');
// kLongestName is "serial/by-id/" (13 bytes) padded with x's to exactly kLongestPortName bytes.
// This one is a byte longer.
const std::string kTooLongName = kLongestName + "x";

TEST(PortNames, MapToDevicesUnderDev)
{
    const std::vector<Named> named = {
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"pts/3", "/dev/pts/3"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0"},
        {"serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},
        {"COM1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"COM0", "/dev/COM0"},
        {"COMx", "/dev/COMx"},
        {"/dev/COM1", "/dev/COM1"},  // a full path is taken as it is
        {"a..b", "/dev/a..b"},
        {"/dev/./ttyS1", "/dev/./ttyS1"},
        {kLongestName, "/dev/" + kLongestName},
    };
    ExpectNamed(PosixDevicePath, named);
}

TEST(PortNames, ThatNameNoDeviceUnderDevAreRefused)
{
    const std::vector<Refused> refused = {
        {"", "is empty"},
        {"..", "may not leave /dev"},
        {"../etc", "may not leave /dev"},
        {"pts/../../x", "may not leave /dev"},
        {"a/..", "may not leave /dev"},
        {"/dev/../etc/passwd", "may not leave /dev"},
        {"/etc/passwd", "a device under /dev"},
        {"/devices/tty", "a device under /dev"},
        {"/dev", "a device under /dev"},
        {"/dev/", "names no device"},
        {"tty\x01", "control characters"},
        {"ttyUSB0\n", "control characters"},
        {"tty\x7F", "control characters"},
        {std::string("tty\0USB0", 8), "control characters"},
        {kTooLongName, "at most 255 bytes"},
    };
    ExpectRefused(PosixDevicePath, refused);
}

TEST(PortNames, OnWindowsAreCOMPortsInTheDeviceNamespace)
{
    const std::vector<Named> named = {
        {"COM1", "\\\\.\\COM1"},
        {"COM256", "\\\\.\\COM256"},
        {"\\\\.\\COM10", "\\\\.\\COM10"},
        {"capture", "\\\\.\\capture"},
    };
    ExpectNamed(Win32DevicePath, named);
    const std::vector<Refused> refused = {
        {"", "is empty"},
        {"\\\\.\\", "not a port name"},
        {"C:\\x", "not a port name"},
        {"ports/COM1", "not a port name"},
        {"\\\\.\\COM1\\x", "not a port name"},
        {"\\\\server\\COM1", "not a port name"},
        {"COM\t1", "control characters"},
        {std::string(kLongestPortName + 1, 'C'), "at most 255 bytes"},
    };
    ExpectRefused(Win32DevicePath, refused);
}

TEST(MarqueeFrames, GoRoundTheTextAndItsGap)
{
    const std::string text = "HELLO";
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
    EXPECT_EQ(MarqueeCircleLength(5, 8), 8);     // short text: one row wide
    EXPECT_EQ(MarqueeCircleLength(30, 20), 33);  // long text: the text and its gap
    const struct {
        int offset;
        const char* row;
    } cases[] = {{0, "HELLO   "}, {3, "LO   HEL"}, {8, "HELLO   "}, {12, "O   HELL"}};
    for (const auto& c : cases) {
        std::string row(8, '?');
        MarqueeFrame(t, 5, 8, c.offset, ' ', reinterpret_cast<unsigned char*>(row.data()));
        EXPECT_EQ(row, c.row) << "offset " << c.offset;
    }
}

}  // namespace
}  // namespace lumora::detail
